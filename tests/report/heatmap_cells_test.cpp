// A value as the viewer holds it: float32 with 15 bits of mantissa, so
// that its lowest byte is zero and it keeps 4 significant digits or better.

#include "report/heatmap_cells.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace {

std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

TEST(ReportViewerValue, RoundsTheMantissaAtItsEighthBit) {
  struct Case {
    double in;
    std::uint32_t expected;  // the float32's bits
  };
  const Case cases[] = {
      {1.0, 0x3f800000u},
      {-2.5, 0xc0200000u},
      {0.0, 0x00000000u},
      // 1 + 2^-16 lies half way between 1 and the next value with 15 bits,
      // 1 + 2^-15: it rounds away from zero.
      {1.0 + std::ldexp(1.0, -16), 0x3f800100u},
      {1.0 + std::ldexp(1.0, -17), 0x3f800000u},  // below half way: down
      {-(1.0 + std::ldexp(1.0, -16)), 0xbf800100u},
      // Just below 2: the carry runs into the exponent, giving 2.
      {2.0 - std::ldexp(1.0, -20), 0x40000000u},
      // The largest float32 cannot round up: its mantissa is cut instead.
      {static_cast<double>(std::numeric_limits<float>::max()), 0x7f7fff00u},
      {1e39, 0x7f800000u},   // beyond float32: infinity of its sign
      {-1e39, 0xff800000u},
  };
  for (const Case& c : cases) EXPECT_EQ(bits(report::viewer_value(c.in)), c.expected) << c.in;
  EXPECT_TRUE(std::isnan(report::viewer_value(std::numeric_limits<double>::quiet_NaN())));
  EXPECT_EQ(report::viewer_value(std::numeric_limits<double>::infinity()), std::numeric_limits<float>::infinity());
}

TEST(ReportViewerValue, FourSignificantDigitsOrBetterAndALowByteOfZero) {
  std::mt19937_64 rng(20);
  std::uniform_real_distribution<double> mantissa(1.0, 10.0);
  std::uniform_int_distribution<int> exponent(-8, 8);
  for (int k = 0; k < 100000; ++k) {
    const double v = (k % 2 ? -1 : 1) * mantissa(rng) * std::pow(10.0, exponent(rng));
    const float f = report::viewer_value(v);
    ASSERT_EQ(bits(f) & 0xFFu, 0u) << v;
    // Half a unit of the 4th significant digit is at least 5e-5 of the
    // value; the error stays below 2^-16 of it, and 2^-24 more for the
    // rounding to float32 first.
    ASSERT_LE(std::abs(f - v), std::ldexp(std::abs(v), -16) + std::ldexp(std::abs(v), -24)) << v;
  }
}

}  // namespace
