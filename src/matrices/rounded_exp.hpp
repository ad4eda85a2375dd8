#pragma once
// e^x to the nearest 64-bit real, computed by this program on every system
// alike: the C libraries round some results of exp differently (glibc, the
// web page's musl, with or without fused multiply-add), and the z values
// transformed back to correlations would then differ in their last bit
// between the builds.

namespace matrices {

// e^x rounded to the nearest 64-bit real (ties cannot occur); +inf above
// the largest finite result, 0 below the smallest subnormal one, NaN for
// NaN. Subnormal results are rounded twice.
double rounded_exp(double x);

}  // namespace matrices
