/*
 * Walks the triangle once, tracking each value's row and column, and tallies non-finite and
 * out-of-range cells separately.
 */
#include "matrices/domain.hpp"

#include <cmath>

namespace matrices {

namespace {

void note(OutOfDomain& found, std::int32_t i, std::int32_t j, double v) {
  // Later hits only raise the count, so the first cell's position and value stay.
  if (found.cells++ > 0) return;
  found.i = i;
  found.j = j;
  found.value = v;
}

}  // namespace

DomainFindings check_domain(std::span<const double> values, std::span<const std::int32_t> counts, Domain domain) {
  DomainFindings found;
  const bool sed = domain == Domain::Sed;
  // The triangle by rows, (i, j) following the storage order.
  std::int32_t i = 1, j = 1;
  for (std::size_t p = 0; p < values.size() && p < counts.size(); ++p) {
    if (counts[p] != 0 && !(sed && i == j)) {
      const double v = values[p];
      // Tested first: a NaN makes the range comparisons below false and would go uncounted.
      if (!std::isfinite(v)) {
        note(found.not_finite, i, j, v);
      } else if (sed ? v < 0.0 : (v < -1.0 || v > 1.0)) {
        note(found.outside, i, j, v);
      }
    }
    // Row i ends at its diagonal: after (2, 2) comes (3, 1).
    if (j++ == i) {
      ++i;
      j = 1;
    }
  }
  return found;
}

}  // namespace matrices
