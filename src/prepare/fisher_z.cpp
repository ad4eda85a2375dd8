#include "prepare/fisher_z.hpp"

#include <cmath>

// CMakeLists.txt builds the prepare sources with -ffp-contract=off; a
// compiler that contracts by default (clang) is told so here as well, for
// builds of these sources outside this project's CMake.
#if defined(__clang__)
#pragma STDC FP_CONTRACT OFF
#endif

namespace prepare {

namespace {

// atanh(s) = s + s^3/3 + s^5/5 + ... for |s| below 0.172, where s^2 is
// below 0.0296: twelve terms after s leave less than a part in 2^-60.
double atanh_series(double s) {
  const double s2 = s * s;
  double sum = 1.0 / 25;
  for (int k = 11; k >= 1; --k) sum = 1.0 / (2 * k + 1) + s2 * sum;
  return s + s * s2 * sum;
}

// ln 2 in two parts: the first with its last 11 bits zero, so that its
// product with any exponent of a double is exact.
constexpr double kLn2Hi = 0x1.62e42fefa3800p-1;
constexpr double kLn2Lo = 0x1.ef35793c76730p-45;

// ln q for a finite q > 0: q = m 2^k with m in [sqrt(1/2), sqrt(2)), and
// ln m = 2 atanh((m - 1) / (m + 1)), where m - 1 is exact.
double natural_log(double q) {
  int k = 0;
  double m = std::frexp(q, &k);
  if (m < 0.70710678118654752) {
    m *= 2;
    --k;
  }
  const double ln_m = 2 * atanh_series((m - 1) / (m + 1));
  return k * kLn2Hi + (k * kLn2Lo + ln_m);
}

}  // namespace

double fisher_z(double r) {
  const double a = std::fabs(r);
  // Near 0 the series itself, so that a small r keeps its relative
  // precision; beyond, atanh a = ln((1 + a) / (1 - a)) / 2, at least 0.17,
  // where the rounding of the quotient costs a few units of the last place.
  const double z = a < 0.171875 ? atanh_series(a) : 0.5 * natural_log((1 + a) / (1 - a));
  return std::copysign(z, r);
}

}  // namespace prepare
