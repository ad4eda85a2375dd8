// The evidence for a pair of sites: the 95 % interval of its r, the rule
// that calls a pair similar, and a block's cells read as pairs.

#include "sites/evidence.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "matrices/triangle.hpp"

namespace {

constexpr double kNaN = sites::kNA;

TEST(SitesEvidence, IntervalOfR) {
  struct Case {
    double r;
    std::int64_t n, c;
    double low, high;  // NaN: no interval
  };
  // Worked out to 40 digits apart from the program (Python's decimal:
  // z = ln((1 + r) / (1 - r)) / 2, tanh by exponentials).
  const Case cases[] = {
      {0.5, 13, 1, -0.070383706557042, 0.823987472575875},   // n - 3c = 10
      {0.0, 4, 1, -0.961089830863614, 0.961089830863614},    // n - 3c = 1, the least with an interval
      {0.9, 103, 1, 0.855474393305569, 0.931315889886635},   // se = 0.1
      {-0.3, 60, 3, -0.525548176030963, -0.035050343717718},  // three pooled comparisons
      {0.95, 7, 0, 0.797232072476158, 0.988412701035034},    // no location comparison counted
      {0.5, 3, 1, kNaN, kNaN},                               // n - 3c = 0
      {0.5, 5, 2, kNaN, kNaN},                               // n - 3c < 0
      {1.0, 100, 1, kNaN, kNaN},                             // |r| = 1
      {-1.0, 100, 1, kNaN, kNaN},
      {1.2, 100, 1, kNaN, kNaN},  // beyond a correlation
      {kNaN, 100, 1, kNaN, kNaN},
      // Counts as large as a cell holds: n - 3c is taken without wrapping.
      {0.5, 2147483647, 715827882, -0.887641385293020, 0.986859510734587},  // n - 3c = 1
      {0.5, 2147483647, 715827883, kNaN, kNaN},                              // n - 3c = -2
  };
  for (const Case& c : cases) {
    const sites::Interval got = sites::interval95(c.r, c.n, c.c);
    SCOPED_TRACE(testing::Message() << "r " << c.r << " n " << c.n << " c " << c.c);
    if (std::isnan(c.low)) {
      EXPECT_TRUE(std::isnan(got.low));
      EXPECT_TRUE(std::isnan(got.high));
    } else {
      EXPECT_NEAR(got.low, c.low, 1e-14);
      EXPECT_NEAR(got.high, c.high, 1e-14);
    }
  }
}

TEST(SitesEvidence, SimilarPairsOfCorrelations) {
  struct Case {
    const char* what;
    double low;
    std::int32_t y;
    double loo;
    bool cumulative;
    double threshold;
    bool similar;
  };
  const Case cases[] = {
      {"every part of the rule met", 0.85, 2, 0.81, true, 0.8, true},
      {"low at the threshold", 0.8, 3, 0.8, true, 0.8, true},
      {"low below the threshold", 0.79, 5, 0.95, true, 0.8, false},
      {"one year of comparisons", 0.95, 1, 0.95, true, 0.8, false},
      {"one year carries the pair", 0.95, 4, 0.79, true, 0.8, false},
      {"no leave-one-out in a cumulative file", 0.95, 2, kNaN, true, 0.8, false},
      {"leave-one-out not asked where the file is not cumulative", 0.95, 2, 0.5, false, 0.8, true},
      {"nor when it is unknown", 0.95, 2, kNaN, false, 0.8, true},
      {"no interval", kNaN, 5, 0.95, true, 0.8, false},
      {"another threshold", 0.6, 2, 0.55, true, 0.5, true},
      {"another threshold, not met", 0.6, 2, 0.45, true, 0.5, false},
  };
  for (const Case& c : cases) {
    sites::PairEvidence e;
    e.interval = {c.low, 0.99};
    e.y = c.y;
    e.loo_min_r = c.loo;
    e.cumulative = c.cumulative;
    EXPECT_EQ(sites::similar_r(e, c.threshold), c.similar) << c.what;
  }
}

TEST(SitesEvidence, SimilarPairsOfSeds) {
  struct Case {
    double sed;
    std::int32_t y;
    double max_sed;
    bool similar;
  };
  const Case cases[] = {
      {1.0, 2, 1.0, true},  {0.2, 7, 1.0, true},  {1.01, 2, 1.0, false},
      {0.5, 1, 1.0, false}, {kNaN, 3, 1.0, false}, {0.5, 3, kNaN, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(sites::similar_sed(c.sed, c.y, c.max_sed), c.similar) << c.sed << " " << c.y << " " << c.max_sed;
}

// A block of three locations: (2, 1) filled, (3, 1) without year
// comparisons, (3, 2) filled with r beyond what has an interval.
TEST(SitesEvidence, CellsOfABlockAsPairs) {
  const std::vector<double> r{1.0, 0.5, 1.0, 0.7, 1.0, 1.0};
  // Cells (1,1) (2,1) (2,2) (3,1) (3,2) (3,3).
  const std::vector<std::int32_t> n{0, 13, 0, 40, 8, 0}, c{0, 1, 0, 2, 3, 0}, y{0, 2, 0, 0, 1, 0};
  const std::vector<double> year_r{kNaN, 0.4, kNaN, kNaN, 0.9, kNaN}, loo{kNaN, 0.45, kNaN, kNaN, kNaN, kNaN};
  sites::BlockCells block{3, r, n, c, y, year_r, loo, true, {}};

  const sites::PairEvidence a = block.pair(1, 2), b = block.pair(2, 1);
  EXPECT_EQ(a.r, 0.5);
  EXPECT_EQ(b.r, 0.5);
  EXPECT_NEAR(a.interval.low, -0.070383706557042, 1e-14);
  EXPECT_EQ(a.n, 13);
  EXPECT_EQ(a.c, 1);
  EXPECT_EQ(a.y, 2);
  EXPECT_EQ(a.year_r, 0.4);
  EXPECT_EQ(a.loo_min_r, 0.45);
  EXPECT_TRUE(a.cumulative);

  // An empty cell has counts but no value, and no evidence from the years.
  const sites::PairEvidence e = block.pair(3, 1);
  EXPECT_TRUE(std::isnan(e.r));
  EXPECT_TRUE(std::isnan(e.interval.low));
  EXPECT_EQ(e.n, 40);
  EXPECT_TRUE(std::isnan(e.year_r));
  EXPECT_FALSE(block.filled(matrices::cell(3, 1)));

  const sites::PairEvidence f = block.pair(matrices::cell(3, 2));
  EXPECT_EQ(f.r, 1.0);
  EXPECT_TRUE(std::isnan(f.interval.low));
  EXPECT_EQ(f.year_r, 0.9);

  // Without the years' values (a file not cumulative) they are NaN.
  block.year_r = {};
  block.loo_min_r = {};
  block.cumulative = false;
  EXPECT_TRUE(std::isnan(block.pair(2, 1).year_r));
  EXPECT_TRUE(std::isnan(block.pair(2, 1).loo_min_r));
  EXPECT_FALSE(block.pair(2, 1).cumulative);
}

}  // namespace
