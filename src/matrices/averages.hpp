#pragma once
// Averages of the summed proximities and the two optional transforms, each
// one pass over the triangle in place.

#include "matrices/triangle.hpp"

namespace matrices {

// Divides each sum by its count in `divisor` (EII for weighted averages,
// ZII otherwise); a count of 0 leaves the sum.
void AVERAG(Reals PII, Ints divisor, std::int32_t NTM, std::int32_t MAXL);
// Averaged Fisher z values back to correlations, where ZII is not 0.
void ZTOR(Reals PII, Ints ZII, std::int32_t NTM, std::int32_t MAXL);
// Correlations to SEDs below the diagonal, where ZII is not 0.
void CORSED(Reals PII, Ints ZII, std::int32_t NTM, std::int32_t MAXL);

}  // namespace matrices
