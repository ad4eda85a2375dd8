#include "matrices/workspace_needs.hpp"

namespace matrices {

namespace {

// The largest count in [0, 2^31) that `fits`, which holds up to some count
// and not beyond it; -1 when not even 0 fits.
template <class Fits>
std::int64_t largest(Fits fits) {
  if (!fits(0)) return -1;
  std::int64_t lo = 0, hi = std::int64_t{1} << 31;  // fits(lo), and nothing from hi on counts
  while (hi - lo > 1) {
    const std::int64_t mid = lo + (hi - lo) / 2;
    (fits(mid) ? lo : hi) = mid;
  }
  return lo;
}

}  // namespace

Needs needs(const Dimensions& d) {
  const std::int64_t L = d.maxl;
  const std::int64_t ntm = L * (L + 1) / 2;
  return {ntm + 1, 1, 3 * ntm + 4 * L + 1, std::int64_t{d.maxy} + 2 * L + d.maxg + 1};
}

bool fits(const Needs& n, const Capacities& caps) {
  return n.dz <= caps.dz && n.z <= caps.z && n.mz <= caps.mz && n.az <= caps.az;
}

std::int64_t largest_location_count(const Capacities& caps, std::int64_t years, std::int64_t genotypes) {
  return largest([&](std::int64_t l) {
    return fits(needs(dimensions(static_cast<std::int32_t>(years), static_cast<std::int32_t>(l),
                                 static_cast<std::int32_t>(genotypes), 0, 0)),
                caps);
  });
}

}  // namespace matrices
