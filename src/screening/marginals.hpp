#pragma once
// Marginal frequencies: each location's sum of its cells with all other
// locations, the diagonal left out, and their listing.

#include "matrices/triangle.hpp"

namespace screening {

using matrices::Ints;
using matrices::Names;

// The off-diagonal rule over the three count triangles. Sums wrap around as
// 32-bit two's-complement integers.
void off_diagonal_sums(Ints EII, Ints g_com, Ints ZII, Ints l_com, Ints KII, Ints y_com, std::int32_t MAXL);

void MARGFR(Ints EII, Ints g_com, Ints ZII, Ints l_com, Ints KII, Ints y_com, std::int32_t NTM,
            std::int32_t MAXL);

void WRMARG(Ints LFLAG, Ints g_com, Ints l_com, Ints y_com, Names locations, std::int32_t MAXL);

// 32-bit sums with defined wrap-around.
inline std::int32_t wrap_add(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
inline std::int32_t wrap_sub(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

}  // namespace screening
