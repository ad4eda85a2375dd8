// e^x to the nearest 64-bit real: literal values worked out apart from the
// code, the limits of the range, and many random arguments against the
// long double exp of this machine (64-bit mantissa), which decides the rounding wherever
// the exact value is not within a hair of a half-way point.

#include "matrices/rounded_exp.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

namespace {

TEST(RoundedExp, LiteralValues) {
  struct Case {
    double x, expected;
  };
  const Case cases[] = {
      {0.0, 1.0},
      {1.0, 0x1.5bf0a8b145769p+1},    // e = 2.718281828459045...
      {-1.0, 0x1.78b56362cef38p-2},   // 1/e = 0.36787944117144233...
      {0.5, 0x1.a61298e1e069cp+0},    // sqrt(e) = 1.6487212707001282...
      {0x1.62e42fefa39efp-1, 2.0},  // the double below ln 2: 2 - 0.21 ulp
      {1e-300, 1.0},
      {-1e-300, 1.0},
      {710.0, std::numeric_limits<double>::infinity()},
      {-746.0, 0.0},
  };
  for (const Case& c : cases) EXPECT_EQ(matrices::rounded_exp(c.x), c.expected) << std::hexfloat << c.x;
  EXPECT_TRUE(std::isnan(matrices::rounded_exp(std::numeric_limits<double>::quiet_NaN())));
  EXPECT_TRUE(std::isfinite(matrices::rounded_exp(709.78)));
}

TEST(RoundedExp, NearestAgainstTheLongDoubleExp) {
  std::mt19937_64 rng(2718);
  std::uniform_real_distribution<double> wide(-700.0, 700.0), z(-20.0, 20.0);
  int undecided = 0;
  for (int k = 0; k < 400000; ++k) {
    const double x = k % 2 ? wide(rng) : z(rng);
    const long double exact = std::exp(static_cast<long double>(x));
    const double nearest = static_cast<double>(exact);
    const double got = matrices::rounded_exp(x);
    if (got == nearest) continue;
    // Only where the long double exp itself cannot tell: the half-way point
    // between the two neighbours within 2^-10 of an ulp of the 64-bit real,
    // about what the long double's own last bit weighs.
    const double other = got < nearest ? std::nextafter(nearest, 0.0) : std::nextafter(nearest, HUGE_VAL);
    const long double half = (static_cast<long double>(nearest) + other) / 2;
    const long double ulp = std::fabs(static_cast<long double>(other) - nearest);
    ASSERT_EQ(got, other) << std::hexfloat << x << " gives " << got << ", long double " << nearest;
    ASSERT_LT(std::fabs(exact - half), ulp / 1024) << std::hexfloat << x;
    ++undecided;
  }
  std::printf("%d of 400000 arguments within 2^-10 ulp of a half-way point\n", undecided);
}

}  // namespace
