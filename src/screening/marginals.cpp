#include "screening/marginals.hpp"

#include <algorithm>

#include "record/units.hpp"

namespace screening {

namespace {

using record::Layout;

const Layout TITLE{R"(" Locations present and their marginal frequencies")"};
const Layout CAPTIONS{R"("  NLN  OLN LocName   G-Com     L_Com    Y_Com")"};
const Layout LISTING{"I5, I5, 1X, A8, 1X, 3(I6, 4X)"};

// Adds each off-diagonal cell of T to the marginals of both its locations.
void sweep(Ints T, Ints m, std::int32_t MAXL) {
  const std::size_t L = static_cast<std::size_t>(MAXL);
  std::fill_n(m.begin(), L, 0);
  // Unsigned sums wrap like the 32-bit sums they stand for.
  auto* mu = reinterpret_cast<std::uint32_t*>(m.data());
  const auto* t = reinterpret_cast<const std::uint32_t*>(T.data());
  for (std::size_t i = 2; i <= L; ++i) {
    const std::uint32_t* row = t + matrices::row_start(static_cast<std::int64_t>(i));
    std::uint32_t row_sum = 0;
    for (std::size_t j = 0; j + 1 < i; ++j) {
      row_sum += row[j];
      mu[j] += row[j];
    }
    mu[i - 1] += row_sum;
  }
}

}  // namespace

void off_diagonal_sums(Ints EII, Ints g_com, Ints ZII, Ints l_com, Ints KII, Ints y_com, std::int32_t MAXL) {
  sweep(EII, g_com, MAXL);
  sweep(ZII, l_com, MAXL);
  sweep(KII, y_com, MAXL);
}

void MARGFR(Ints EII, Ints g_com, Ints ZII, Ints l_com, Ints KII, Ints y_com, std::int32_t /*NTM*/,
            std::int32_t MAXL) {
  off_diagonal_sums(EII, g_com, ZII, l_com, KII, y_com, MAXL);
}

void WRMARG(Ints LFLAG, Ints g_com, Ints l_com, Ints y_com, Names locations, std::int32_t MAXL) {
  auto& elm = record::units().elm;
  elm.write(TITLE);
  elm.write(CAPTIONS);
  std::int32_t NLN = 0;
  for (std::int32_t I = 0; I < MAXL; ++I) {
    if (LFLAG[I] > 0) {
      ++NLN;
      elm.write(LISTING, {NLN, I + 1, locations[I], g_com[I], l_com[I], y_com[I]});
    }
  }
}

}  // namespace screening
