#include "matrices/rounded_exp.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

// Only IEEE operations (+, -, *, /) on 64-bit reals, never fused: a
// contracted a*b+c would break the exact products below and give other
// digits on another system (CMakeLists.txt builds this file with
// -ffp-contract=off).

namespace matrices {

namespace {

// A double-double: hi + lo with |lo| at most half an ulp of hi, about 106
// bits.
struct DD {
  double hi, lo;
};

constexpr DD fast_two_sum(double a, double b) {  // |a| >= |b|
  const double s = a + b;
  return {s, b - (s - a)};
}

constexpr DD two_sum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

// a*b exactly, by Dekker's splitting into 26-bit halves.
constexpr DD two_prod(double a, double b) {
  constexpr double kSplit = 134217729.0;  // 2^27 + 1
  const double p = a * b;
  const double ta = kSplit * a, tb = kSplit * b;
  const double ah = ta - (ta - a), al = a - ah;
  const double bh = tb - (tb - b), bl = b - bh;
  return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

constexpr DD add(DD a, DD b) {
  const DD s = two_sum(a.hi, b.hi);
  return fast_two_sum(s.hi, s.lo + a.lo + b.lo);
}

constexpr DD mul(DD a, DD b) {
  const DD p = two_prod(a.hi, b.hi);
  return fast_two_sum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

// ln 2 / 64 in three parts: the first of 36 bits, so that its product with
// any N of this function is exact.
constexpr double kLn2By64Hi = 0x1.62e42fefa0000p-7;
constexpr double kLn2By64Mid = 0x1.cf79abc9e3b3ap-46;
constexpr double kLn2By64Lo = -0x1.ff0342542fc33p-100;
constexpr double k64ByLn2 = 0x1.71547652b82fep+6;

// e^r for a double-double |r| below 0.011, to about 2^-100: its Taylor
// series to r^13/13!, in double-double.
constexpr DD exp_small(DD r) {
  DD sum{1.0, 0.0};
  for (int n = 13; n >= 1; --n) {
    // sum = 1 + r/n * sum
    DD t = mul(r, sum);
    const double q = t.hi / n;
    const DD back = two_prod(q, static_cast<double>(n));
    const double ql = ((t.hi - back.hi) - back.lo + t.lo) / n;
    sum = add({1.0, 0.0}, fast_two_sum(q, ql));
  }
  return sum;
}

// 2^(j/64) for j = 0 to 63 in double-double, from e^(ln 2 / 64) by repeated
// products, worked out when the program is compiled (the compiler's
// arithmetic on 64-bit reals is IEEE arithmetic, the same on every build).
constexpr std::array<DD, 64> kPowers = [] {
  std::array<DD, 64> t{};
  const DD step = exp_small(fast_two_sum(kLn2By64Hi, kLn2By64Mid));
  t[0] = {1.0, 0.0};
  for (std::size_t j = 1; j < 64; ++j) t[j] = mul(t[j - 1], step);
  return t;
}();

// The nearest integer to v, |v| below 2^51, in the default rounding: adding
// and taking away 1.5 * 2^52 leaves no fraction bits (IEEE arithmetic, which
// the compiler may not reassociate).
double nearest_integer(double v) {
  constexpr double kShifter = 0x1.8p52;
  return (v + kShifter) - kShifter;
}

// x - N ln2/64 in double-double.
DD reduce(double x, double n) {
  const double t = x - n * kLn2By64Hi;  // exact: the two are close
  const DD p = two_prod(n, kLn2By64Mid);
  const DD r = two_sum(t, -p.hi);
  return two_sum(r.hi, r.lo - p.lo - n * kLn2By64Lo);
}

// y 2^k: one product with the power of two where that is a normal number.
double scale(double y, int k) {
  if (k <= -1022 || k >= 1024) return std::ldexp(y, k);
  const std::uint64_t bits = static_cast<std::uint64_t>(k + 1023) << 52;
  double power;
  std::memcpy(&power, &bits, sizeof power);
  return y * power;
}

}  // namespace

double rounded_exp(double x) {
  if (std::isnan(x)) return x;
  if (x > 709.782712893384) return std::numeric_limits<double>::infinity();
  if (x < -745.1332191019412) return 0.0;
  if (std::fabs(x) < 0x1p-54) return 1.0 + x;

  // x = (64 k + j) ln2/64 + r, |r| <= ln2/128: e^x = 2^k 2^(j/64) e^r.
  const double n = nearest_integer(x * k64ByLn2);
  const auto ni = static_cast<std::int32_t>(n);
  const int j = ni & 63;
  const int k = (ni - j) / 64;
  const DD r = reduce(x, n);
  const DD t = kPowers[static_cast<std::size_t>(j)];

  // The fast path: e^r = 1 + r + q, q = r^2/2 + ... + r^7/5040 from the
  // high part alone (|q| < 1.6e-5, so its own rounding is far below the
  // result's last bit); then t (1 + r + q) with the leading product exact.
  const double h = r.hi;
  const double q =
      h * h * (0.5 + h * (1.0 / 6 + h * (1.0 / 24 + h * (1.0 / 120 + h * (1.0 / 720 + h * (1.0 / 5040))))));
  const double w = r.lo + q;
  const DD p = two_prod(t.hi, h);
  const DD s = fast_two_sum(t.hi, p.hi);
  const double low = s.lo + p.lo + t.hi * w + t.lo * (1.0 + h);
  // The error is below 2^-62 of the result: when both ends of that interval
  // round alike, so does the exact value.
  const double bound = s.hi * 0x1p-62;
  const double y = s.hi + low;
  if (s.hi + (low + bound) == y && s.hi + (low - bound) == y) return scale(y, k);

  // The rare value near a rounding boundary: e^r to about 2^-100.
  const DD e = mul(t, exp_small(r));
  return scale(e.hi + e.lo, k);
}

}  // namespace matrices
