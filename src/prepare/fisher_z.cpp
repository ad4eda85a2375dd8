#include "prepare/fisher_z.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

// CMakeLists.txt builds the prepare sources with -ffp-contract=off; a
// compiler that contracts by default (clang) is told so here as well, for
// builds of these sources outside this project's CMake.
#if defined(__clang__)
#pragma STDC FP_CONTRACT OFF
#endif

namespace prepare {

namespace {

// 1/3, 1/5, ... 1/25, each the nearest 64-bit real, worked out when the
// program is compiled.
constexpr std::array<double, 12> kOddReciprocals = [] {
  std::array<double, 12> c{};
  for (std::size_t k = 0; k < c.size(); ++k) c[k] = 1.0 / static_cast<double>(2 * k + 3);
  return c;
}();

// atanh(s) = s + s^3/3 + s^5/5 + ... for |s| below 0.172, where s^2 is
// below 0.0296: twelve terms after s leave less than a part in 2^-60. The
// polynomial in u = s^2 is summed in pairs, then pairs of pairs (Estrin's
// scheme), so that its products do not wait on one another.
double atanh_series(double s) {
  const std::array<double, 12>& c = kOddReciprocals;
  const double u = s * s;
  const double u2 = u * u;
  const double u4 = u2 * u2;
  const double p0 = c[0] + c[1] * u, p1 = c[2] + c[3] * u, p2 = c[4] + c[5] * u;
  const double p3 = c[6] + c[7] * u, p4 = c[8] + c[9] * u, p5 = c[10] + c[11] * u;
  const double q0 = p0 + p1 * u2, q1 = p2 + p3 * u2, q2 = p4 + p5 * u2;
  const double sum = (q0 + q1 * u4) + q2 * (u4 * u4);
  return s + s * u * sum;
}

// ln 2 in two parts: the first with its last 11 bits zero, so that its
// product with any exponent of a double is exact.
constexpr double kLn2Hi = 0x1.62e42fefa3800p-1;
constexpr double kLn2Lo = 0x1.ef35793c76730p-45;

// ln q for a normal q > 0: q = m 2^k with m in [sqrt(1/2), sqrt(2)), and
// ln m = 2 atanh((m - 1) / (m + 1)), where m - 1 is exact. The exponent is
// taken from the bits, an exact step.
double natural_log(double q) {
  constexpr std::uint64_t kMantissa = (std::uint64_t{1} << 52) - 1;
  constexpr std::uint64_t kOne = std::uint64_t{1023} << 52;
  std::uint64_t bits = 0;
  std::memcpy(&bits, &q, sizeof bits);
  int k = static_cast<int>(bits >> 52) - 1023;
  bits = (bits & kMantissa) | kOne;
  double m = 0;
  std::memcpy(&m, &bits, sizeof m);  // in [1, 2)
  if (m >= 1.4142135623730951) {
    m *= 0.5;
    ++k;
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
