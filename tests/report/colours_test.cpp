// The heatmap colour scales: ends, midpoint and the colour between anchors,
// worked out by hand from the ColorBrewer anchors.

#include "report/colours.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

std::string hex(report::Rgb c) {
  std::string s;
  report::append_hex(s, c);
  return s;
}

TEST(ReportColours, DivergingScaleForR) {
  struct Case {
    double r;
    const char* expected;
  };
  const Case cases[] = {
      {-1.0, "#053061"},  // darkest blue
      {0.0, "#f7f7f7"},   // near white at the midpoint
      {1.0, "#67001f"},   // darkest red
      {-2.0, "#053061"},  // outside: the ends
      {1.5, "#67001f"},
      {0.2, "#fddbc7"},   // an anchor: (0.2 + 1) / 2 * 10 = 6
      // halfway between anchors 5 (f7f7f7) and 6 (fddbc7): (247+253)/2 = 250,
      // (247+219)/2 = 233, (247+199)/2 = 223
      {0.1, "#fae9df"},
      // a quarter of the way from anchor 1 (2166ac) to 2 (4393c3) at r = -0.75:
      // 0x21 + 0.25 * 0x22 = 41.5 -> 42 (2a), 0x66 + 0.25 * 0x2d = 113.25 -> 113 (71),
      // 0xac + 0.25 * 0x17 = 177.75 -> 178 (b2)
      {-0.75, "#2a71b2"},
  };
  for (const Case& c : cases) EXPECT_EQ(hex(report::diverging(c.r)), c.expected) << c.r;
  EXPECT_EQ(hex(report::diverging(std::nan(""))), "#053061");
}

TEST(ReportColours, SequentialScaleForSed) {
  struct Case {
    double t;
    const char* expected;
  };
  const Case cases[] = {
      {0.0, "#ffffd9"}, {1.0, "#081d58"}, {0.5, "#41b6c4"}, {-0.1, "#ffffd9"}, {3.0, "#081d58"},
      // halfway between anchors 0 (ffffd9) and 1 (edf8b1): 246 (f6), 251.5 -> 252 (fc), 197 (c5)
      {1.0 / 16, "#f6fcc5"},
  };
  for (const Case& c : cases) EXPECT_EQ(hex(report::sequential(c.t)), c.expected) << c.t;
}

TEST(ReportColours, MissingIsAGreyOffBothScales) {
  for (int k = 0; k <= 100; ++k) {
    EXPECT_NE(report::diverging(-1.0 + k / 50.0), report::kMissing);
    EXPECT_NE(report::sequential(k / 100.0), report::kMissing);
  }
  EXPECT_EQ(report::kMissing.r, report::kMissing.g);
  EXPECT_EQ(report::kMissing.g, report::kMissing.b);
}

}  // namespace
