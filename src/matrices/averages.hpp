#pragma once
// Averages of the summed proximities and the two optional transforms, each
// one pass over the proximity triangle in place.

#include <cstdint>
#include <span>

#include "matrices/triangle.hpp"

namespace matrices {

// Divides each sum by its count (the genotype comparisons for weighted
// averages, the location comparisons otherwise); a count of 0 leaves the sum
//.
void average_sums(Reals sums, std::span<const std::int32_t> counts);
// Turns averaged Fisher z values back into correlations where the location
// count is not 0.
void z_to_correlation(Reals proximity, std::span<const std::int32_t> location_counts);
// Converts correlations to SEDs below the diagonal where the location count
// is not 0.
void correlation_to_sed(Reals proximity, std::span<const std::int32_t> location_counts, std::int32_t maxl);

}  // namespace matrices
