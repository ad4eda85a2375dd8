#pragma once
// The PRX header (MAXY, MAXL, MAXG, IYS, IYF, as read) and the counts that
// follow from it (NYA = IYF - IYS + 1, NTM = the cells of a triangle),
// computed wide enough that nothing wraps.

#include <cstdint>

namespace matrices {

struct Dimensions {
  std::int32_t maxy = 0, maxl = 0, maxg = 0, iys = 0, iyf = 0;
  std::int64_t nya = 0, ntm = 0;
};

// The header with its derived counts.
constexpr Dimensions dimensions(std::int32_t maxy, std::int32_t maxl, std::int32_t maxg, std::int32_t iys,
                                std::int32_t iyf) {
  return {maxy, maxl, maxg, iys, iyf, std::int64_t{iyf} - iys + 1,
          std::int64_t{maxl} * (std::int64_t{maxl} + 1) / 2};
}

}  // namespace matrices
