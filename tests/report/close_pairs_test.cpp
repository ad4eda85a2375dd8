// The quantile of the SED threshold and the rule for pairs of locations that
// stay close across years.

#include "report/close_pairs.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "synthetic_years.hpp"

namespace {

TEST(ReportQuantile, LinearBetweenOrderStatistics) {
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
    EXPECT_NEAR(report::quantile(v, c.p), c.expected, 1e-12) << c.p;
  }
  std::vector<double> none;
  EXPECT_TRUE(std::isnan(report::quantile(none, 0.1)));
}

// Locations 1..5 over three years of r values.
std::vector<synthetic::Year> r_years() {
  std::vector<synthetic::Year> ys;
  for (int k = 1; k <= 3; ++k) {
    synthetic::Year y(5, k);
    for (int i = 1; i <= 5; ++i) y.set(i, i, 1.0);
    for (int i = 2; i <= 5; ++i)
      for (int j = 1; j < i; ++j) y.set(i, j, 0.2);
    ys.push_back(y);
  }
  synthetic::Year &y1 = ys[0], &y2 = ys[1], &y3 = ys[2];
  // Year 1: everyone retained.
  y1.set(2, 1, 0.95), y1.set(3, 1, 0.92), y1.set(4, 3, 0.97), y1.set(4, 1, 0.91), y1.set(5, 1, 0.96);
  // Year 2: 4 eliminated; (1, 3) not close; (1, 5) an empty cell.
  y2.status[3] = 0;
  y2.set(2, 1, 0.93), y2.set(3, 1, 0.85), y2.set(4, 3, 0.99), y2.set(4, 1, 0.99), y2.set(5, 1, 0.99, true);
  // Year 3: 3 without comparisons; (1, 2) exactly at the threshold.
  y3.status[2] = -1;
  y3.set(2, 1, 0.90), y3.set(4, 1, 0.95), y3.set(5, 1, 0.97), y3.set(4, 3, 0.99), y3.set(3, 1, 0.99);
  return ys;
}

TEST(ReportClosePairs, CloseInEveryYearTogetherAndAtLeastTwoYears) {
  const std::vector<synthetic::Year> ys = r_years();
  report::ClosePairs close(5, false);
  for (const synthetic::Year& y : ys) EXPECT_EQ(close.add(y.view()), 0.9);
  const std::vector<report::ClosePair> found = close.pairs();
  // (1, 2): three years together, 0.95, 0.93, 0.90.
  // (1, 4): together in years 1 and 3 only (4 eliminated in year 2), 0.91 and 0.95.
  // Not listed: (3, 4) together only in year 1; (1, 3) not close in year 2;
  // (1, 5) an empty cell in year 2; every other pair at 0.2.
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].loc1, 1);
  EXPECT_EQ(found[0].loc2, 2);
  EXPECT_EQ(found[0].years, 3);
  EXPECT_NEAR(found[0].mean, (0.95 + 0.93 + 0.90) / 3, 1e-12);
  EXPECT_EQ(found[1].loc1, 1);
  EXPECT_EQ(found[1].loc2, 4);
  EXPECT_EQ(found[1].years, 2);
  EXPECT_NEAR(found[1].mean, 0.93, 1e-12);
}

TEST(ReportClosePairs, SedThresholdIsTheYearsTenthPercentileOfRetainedCells) {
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
  y2.set(2, 1, 1.1), y2.set(3, 1, 1.3), y2.set(3, 2, 3.0), y2.set(4, 1, 4.0), y2.set(4, 2, 5.0), y2.set(4, 3, 6.0);
  for (int j = 1; j <= 4; ++j) y2.set(5, j, 9.0);

  report::ClosePairs close(5, true);
  EXPECT_NEAR(close.add(y1.view()), 1.4, 1e-12);
  EXPECT_NEAR(close.add(y2.view()), 1.28, 1e-12);
  const std::vector<report::ClosePair> found = close.pairs();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].loc1, 1);
  EXPECT_EQ(found[0].loc2, 2);
  EXPECT_EQ(found[0].years, 2);
  EXPECT_NEAR(found[0].mean, 1.05, 1e-12);
}

TEST(ReportClosePairs, YearWithoutSedsClosesNothing) {
  synthetic::Year y(3, 1);
  for (int i = 1; i <= 3; ++i) y.set(i, i, 0.0);
  for (int i = 2; i <= 3; ++i)
    for (int j = 1; j < i; ++j) y.set(i, j, 0.0, true);
  report::ClosePairs close(3, true);
  EXPECT_TRUE(std::isnan(close.add(y.view())));
  EXPECT_TRUE(std::isnan(close.add(y.view())));
  EXPECT_TRUE(close.pairs().empty());
}

}  // namespace
