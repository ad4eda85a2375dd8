// The quantile of the SED threshold and the rule for pairs of locations that
// stay close across years, on the evidence of the years behind each cell.

#include "sites/close_pairs.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "synthetic_years.hpp"

namespace {

TEST(SitesQuantile, LinearBetweenOrderStatistics) {
  struct Case {
    std::vector<double> values;
    double p, expected;
  };
  // Worked out as h = p (n - 1), x[floor h] + frac(h) (x[floor h + 1] - x[floor h]).
  const Case cases[] = {
      {{5.0}, 0.1, 5.0},
      {{1, 2, 3, 4}, 0.1, 1.3},
      {{4, 1, 3, 2}, 0.1, 1.3},  // order of the input does not matter
      {{1, 2, 3, 4}, 0.5, 2.5},
      {{1, 2, 3, 4}, 0.0, 1.0},
      {{1, 2, 3, 4}, 1.0, 4.0},
      {{2, 7, 2, 2}, 0.9, 5.5},
      {{10, 0, 20, 30, 40, 50, 60, 70, 80, 90, 100}, 0.1, 10.0},  // h = 1 exactly
  };
  for (const Case& c : cases) {
    std::vector<double> v = c.values;
    EXPECT_NEAR(sites::quantile(v, c.p), c.expected, 1e-12) << c.p;
  }
  std::vector<double> none;
  EXPECT_TRUE(std::isnan(sites::quantile(none, 0.1)));
}

// One state of the pair (1, 2) in a block of three locations whose other
// cells are at r 0.2.
struct PairBlock {
  double r;
  std::int32_t n_years;   // 0: an empty cell
  bool both_retained = true;
};

std::vector<sites::ClosePair> close_pairs_of(const std::vector<PairBlock>& blocks) {
  sites::ClosePairs close(3, false);
  std::int32_t k = 0;
  for (const PairBlock& b : blocks) {
    synthetic::Year y(3, ++k);
    for (int i = 1; i <= 3; ++i) y.set(i, i, 1.0);
    y.set(3, 1, 0.2, false, k), y.set(3, 2, 0.2, false, k);
    y.set(2, 1, b.r, b.n_years == 0, b.n_years);
    if (!b.both_retained) y.status[1] = 0;
    EXPECT_EQ(close.add(y.view()), 0.9);
  }
  return close.pairs();
}

TEST(SitesClosePairs, CountYearsByTheirComparisonsNeverByBlocks) {
  struct Case {
    const char* what;
    std::vector<PairBlock> blocks;
    bool listed;
    std::int32_t years, judged;
    double mean;
  };
  const Case cases[] = {
      {"two blocks repeat one year's cell", {{0.95, 1}, {0.95, 1}}, false, 0, 0, 0},
      {"close on two years' evidence", {{0.95, 1}, {0.93, 2}}, true, 2, 2, 0.94},
      {"one block whose cell holds two years", {{0.95, 2}}, true, 2, 1, 0.95},
      {"exactly at the threshold in both years", {{0.9, 1}, {0.9, 2}}, true, 2, 2, 0.9},
      {"not close when the second year comes in", {{0.95, 1}, {0.85, 2}}, false, 0, 0, 0},
      {"a repeated count is not judged again, whatever its value", {{0.95, 1}, {0.93, 2}, {0.5, 2}}, true, 2, 2, 0.94},
      {"a block without both retained is no evidence", {{0.95, 1}, {0.5, 2, false}, {0.93, 3}}, true, 3, 2, 0.94},
      {"an empty cell is no evidence", {{0.95, 1}, {0.0, 0}}, false, 0, 0, 0},
      {"three years, close in each", {{0.95, 1}, {0.95, 1}, {0.92, 2}, {0.91, 3}}, true, 3, 3, (0.95 + 0.92 + 0.91) / 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<sites::ClosePair> found = close_pairs_of(c.blocks);
    if (!c.listed) {
      EXPECT_TRUE(found.empty());
      continue;
    }
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].loc1, 1);
    EXPECT_EQ(found[0].loc2, 2);
    EXPECT_EQ(found[0].years, c.years);
    EXPECT_EQ(found[0].judged, c.judged);
    EXPECT_NEAR(found[0].mean, c.mean, 1e-12);
  }
}

// Pairs are listed by most years of evidence, then the closest.
TEST(SitesClosePairs, MostYearsFirstThenTheClosest) {
  sites::ClosePairs close(4, false);
  for (std::int32_t k = 1; k <= 3; ++k) {
    synthetic::Year y(4, k);
    for (int i = 1; i <= 4; ++i)
      for (int j = 1; j <= i; ++j) y.set(i, j, i == j ? 1.0 : 0.2, false, k);
    y.set(2, 1, 0.91, false, std::min(k, 2));  // two years
    y.set(4, 3, 0.99, false, std::min(k, 2));  // two years, closer
    y.set(3, 1, 0.92, false, k);               // three years
    close.add(y.view());
  }
  const std::vector<sites::ClosePair> found = close.pairs();
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(std::make_pair(found[0].loc1, found[0].loc2), std::make_pair(1, 3));
  EXPECT_EQ(found[0].years, 3);
  EXPECT_EQ(std::make_pair(found[1].loc1, found[1].loc2), std::make_pair(3, 4));
  EXPECT_EQ(std::make_pair(found[2].loc1, found[2].loc2), std::make_pair(1, 2));
  EXPECT_EQ(found[2].judged, 2);
}

TEST(SitesClosePairs, SedThresholdIsTheBlocksTenthPercentileOfRetainedCells) {
  std::vector<synthetic::Year> ys;
  for (int k = 1; k <= 2; ++k) {
    synthetic::Year y(5, k);
    for (int i = 1; i <= 5; ++i) y.set(i, i, 0.0);
    ys.push_back(y);
  }
  // Year 1: SEDs 1 to 5 and an empty cell (4, 3); location 5 without
  // comparisons and with SEDs of 0 that must not count: threshold
  // 1 + 0.4 (2 - 1) = 1.4.
  synthetic::Year& y1 = ys[0];
  y1.set(2, 1, 1.0), y1.set(3, 1, 2.0), y1.set(3, 2, 3.0), y1.set(4, 1, 4.0), y1.set(4, 2, 5.0), y1.set(4, 3, 6.0, true);
  y1.status[4] = -1;
  for (int j = 1; j <= 4; ++j) y1.set(5, j, 0.0);
  // Year 2: location 5 retained, at 9 from the others: ten SEDs 1.1, 1.3,
  // 3, 4, 5, 6, 9, 9, 9, 9; h = 0.1 * 9 = 0.9, threshold
  // 1.1 + 0.9 (1.3 - 1.1) = 1.28; (1, 2) close again, (1, 3) at 1.3 not.
  synthetic::Year& y2 = ys[1];
  y2.set(2, 1, 1.1, false, 2), y2.set(3, 1, 1.3), y2.set(3, 2, 3.0), y2.set(4, 1, 4.0), y2.set(4, 2, 5.0), y2.set(4, 3, 6.0);
  for (int j = 1; j <= 4; ++j) y2.set(5, j, 9.0);

  sites::ClosePairs close(5, true);
  EXPECT_NEAR(close.add(y1.view()), 1.4, 1e-12);
  EXPECT_NEAR(close.add(y2.view()), 1.28, 1e-12);
  const std::vector<sites::ClosePair> found = close.pairs();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].loc1, 1);
  EXPECT_EQ(found[0].loc2, 2);
  EXPECT_EQ(found[0].years, 2);
  EXPECT_NEAR(found[0].mean, 1.05, 1e-12);
}

TEST(SitesClosePairs, BlockWithoutSedsClosesNothing) {
  synthetic::Year y(3, 1);
  for (int i = 1; i <= 3; ++i) y.set(i, i, 0.0);
  for (int i = 2; i <= 3; ++i)
    for (int j = 1; j < i; ++j) y.set(i, j, 0.0, true);
  sites::ClosePairs close(3, true);
  EXPECT_TRUE(std::isnan(close.add(y.view())));
  EXPECT_TRUE(std::isnan(close.add(y.view())));
  EXPECT_TRUE(close.pairs().empty());
}

}  // namespace
