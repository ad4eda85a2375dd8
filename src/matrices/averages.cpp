#include "matrices/averages.hpp"

#include <cmath>

#include "matrices/rounded_exp.hpp"

namespace matrices {

void average_sums(Reals sums, std::span<const std::int32_t> counts) {
  for (std::size_t k = 0; k < sums.size(); ++k)
    if (counts[k] != 0) sums[k] /= static_cast<double>(counts[k]);
}

void z_to_correlation(Reals proximity, std::span<const std::int32_t> location_counts) {
  // Every cell, diagonal included: the triangle in storage order.
  for (std::size_t p = 0; p < proximity.size(); ++p) {
    if (location_counts[p] == 0) continue;
    const double e = rounded_exp(2.0 * proximity[p]);
    // Beyond the range of a 64-bit real the correlation is 1.
    proximity[p] = std::isinf(e) ? 1.0 : (e - 1.0) / (e + 1.0);
  }
}

void correlation_to_sed(Reals proximity, std::span<const std::int32_t> location_counts, std::int32_t maxl) {
  for (std::int64_t i = 2; i <= maxl; ++i) {
    const double pii = proximity[cell(i, i)];
    for (std::int64_t j = 1; j < i; ++j) {
      const std::size_t p = cell(i, j);
      if (location_counts[p] != 0) proximity[p] = pii + proximity[cell(j, j)] - 2.0 * proximity[p];
    }
  }
}

}  // namespace matrices
