// The drop order of the last block's sites, its ties, and the what-if of a
// kept set, on blocks small enough to work out by hand.

#include "sites/drop_order.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "matrices/triangle.hpp"

namespace {

struct Pair {
  std::int32_t i, j;
  double r;
};

// A block of L locations, every location retained, with only the given
// pairs filled; each filled cell of 200 genotype comparisons over one
// location comparison, three years, and an r left out of 0.85.
struct Block {
  std::int32_t L;
  std::vector<double> r, loo;
  std::vector<std::int32_t> n, c, y, retained;

  Block(std::int32_t locations, const std::vector<Pair>& pairs)
      : L(locations),
        r(matrices::row_start(L + 1), 0.0),
        loo(r.size(), 0.85),
        n(r.size(), 0),
        c(r.size(), 0),
        y(r.size(), 0) {
    for (const Pair& p : pairs) {
      const std::size_t k = matrices::cell(std::max(p.i, p.j), std::min(p.i, p.j));
      r[k] = p.r, n[k] = 200, c[k] = 1, y[k] = 3;
    }
    for (std::int32_t l = 1; l <= L; ++l) retained.push_back(l);
  }
  sites::BlockCells cells() const { return {L, r, n, c, y, {}, loo, true, {}}; }
};

std::vector<std::int32_t> dropped(const std::vector<sites::CoverRow>& steps) {
  std::vector<std::int32_t> out;
  for (const sites::CoverRow& s : steps) out.push_back(s.site);
  return out;
}

TEST(SitesDropOrder, StepsWorkedOutByHand) {
  // Dropping 1 or 2 leaves (0.9 + 1 + 1) / 3, dropping 3 (1 + 1 + 0.5) / 3:
  // 1 and 2 tie and of equal g_com the higher number goes. Then of {1, 3},
  // dropping 3 leaves (1 + 0.9 + 0.5) / 3, dropping 1 (0.5 + 0.4 + 1) / 3.
  const Block b(3, {{1, 2, 0.9}, {1, 3, 0.5}, {2, 3, 0.4}});
  const std::vector<std::int32_t> g_com{100, 100, 100};
  const std::vector<sites::CoverRow> steps = sites::drop_order(b.cells(), b.retained, g_com);
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0].step, 1);
  EXPECT_EQ(steps[0].site, 2);
  EXPECT_EQ(steps[0].nearest, 1);
  EXPECT_EQ(steps[0].evidence.r, 0.9);
  EXPECT_EQ(steps[0].evidence.n, 200);
  EXPECT_EQ(steps[0].evidence.y, 3);
  // r 0.9 over 197 degrees of freedom: low 0.86988 (worked out apart).
  EXPECT_NEAR(steps[0].evidence.interval.low, 0.8698773367352147, 1e-14);
  EXPECT_TRUE(steps[0].similar);
  EXPECT_NEAR(steps[0].coverage, 2.9 / 3, 1e-15);
  EXPECT_EQ(steps[0].smallest_cover, 0.9);

  EXPECT_EQ(steps[1].step, 2);
  EXPECT_EQ(steps[1].site, 3);
  EXPECT_EQ(steps[1].nearest, 1);
  EXPECT_EQ(steps[1].evidence.r, 0.5);
  EXPECT_FALSE(steps[1].similar);
  EXPECT_NEAR(steps[1].coverage, 2.4 / 3, 1e-15);
  EXPECT_EQ(steps[1].smallest_cover, 0.5);

  // With 1 of the smaller g_com, 1 goes first; then of {2, 3} dropping 3
  // leaves (0.9 + 1 + 0.4) / 3, dropping 2 (0.5 + 0.4 + 1) / 3.
  const std::vector<sites::CoverRow> by_g =
      sites::drop_order(b.cells(), b.retained, std::vector<std::int32_t>{90, 100, 100});
  EXPECT_EQ(dropped(by_g), (std::vector<std::int32_t>{1, 3}));
  EXPECT_EQ(by_g[1].nearest, 2);
  EXPECT_NEAR(by_g[1].coverage, 2.3 / 3, 1e-15);
}

TEST(SitesDropOrder, TiesAndNearTies) {
  struct Case {
    const char* what;
    double delta;  // how much more 2 and 4 cover than 1
    std::vector<std::int32_t> g_com;
    std::int32_t first;
  };
  // 1 covers 0.9 when dropped, 2 and 4 each 0.9 + delta (their own pair), 3
  // covers 0.85: dropping 2 or 4 leaves delta / 4 more coverage than 1.
  const Case cases[] = {
      {"1, 2 and 4 tie exactly: the smallest g_com", 0.0, {50, 60, 70, 40}, 4},
      {"the same, another smallest", 0.0, {30, 60, 70, 40}, 1},
      {"equal g_com: the higher number", 0.0, {50, 50, 50, 50}, 4},
      {"within 1e-12 of the largest is a tie", 3e-13, {30, 60, 70, 40}, 1},
      {"beyond it the larger coverage", 3e-10, {30, 60, 70, 40}, 4},
      {"beyond it, and of 2 and 4 the smaller g_com", 3e-10, {30, 40, 70, 60}, 2},
  };
  for (const Case& c : cases) {
    const Block b(4, {{1, 2, 0.9}, {2, 4, 0.9 + c.delta}, {1, 3, 0.2}, {1, 4, 0.2}, {2, 3, 0.2}, {3, 4, 0.85}});
    const std::vector<sites::CoverRow> steps = sites::drop_order(b.cells(), b.retained, c.g_com);
    ASSERT_EQ(steps.size(), 3u) << c.what;
    EXPECT_EQ(steps[0].site, c.first) << c.what;
  }
}

TEST(SitesDropOrder, ASiteWithoutPartners) {
  // 3 has no filled cell: it covers -1 once dropped, and has no nearest.
  const Block b(3, {{1, 2, 0.9}});
  const std::vector<sites::CoverRow> steps =
      sites::drop_order(b.cells(), b.retained, std::vector<std::int32_t>{1, 1, 1});
  EXPECT_EQ(dropped(steps), (std::vector<std::int32_t>{2, 3}));
  EXPECT_EQ(steps[1].nearest, 0);
  EXPECT_TRUE(std::isnan(steps[1].evidence.r));
  EXPECT_FALSE(steps[1].similar);
  EXPECT_NEAR(steps[1].coverage, 0.9 / 3, 1e-15);
  EXPECT_EQ(steps[1].smallest_cover, -1.0);
  // One site or none: nothing to drop.
  const Block one(1, {});
  EXPECT_TRUE(sites::drop_order(one.cells(), one.retained, std::vector<std::int32_t>{5}).empty());
  EXPECT_TRUE(sites::drop_order(one.cells(), {}, std::vector<std::int32_t>{5}).empty());
}

// Dropping 1 takes the best partner of 2 and 3, so both fall to their second
// best; then 2 is the one 3 falls back on, so its third best is needed too.
TEST(SitesDropOrder, PartnersFallBackOneByOne) {
  const Block b(5, {{1, 2, 0.95}, {1, 3, 0.94}, {1, 4, 0.5}, {1, 5, 0.5}, {2, 3, 0.9}, {2, 4, 0.3}, {2, 5, 0.3},
                    {3, 4, 0.2}, {3, 5, 0.6}, {4, 5, 0.1}});
  const std::vector<sites::CoverRow> steps = sites::drop_order(b.cells(), b.retained, std::vector<std::int32_t>(5, 1));
  // Step 1: dropping 1 loses 0.05, 2 0.05, 3 0.06: 2 (the higher of 1 and 2).
  // Step 2 of {1, 3, 4, 5}: 1 loses 0.06 + (0.95 - 0.9) = 0.11, 3 loses 0.06,
  // 4 0.5, 5 0.4: 3. Step 3 of {1, 4, 5}: dropping 1 leaves 2 at 0.3, 3 at
  // 0.6, 1 at 0.5; dropping 4 or 5 leaves it at 0.5 and the others as they
  // were: a tie, and the higher number goes.
  ASSERT_EQ(steps.size(), 4u);
  EXPECT_EQ(steps[0].site, 2);
  EXPECT_EQ(steps[1].site, 3);
  EXPECT_NEAR(steps[1].coverage, (1 + 0.95 + 0.94 + 1 + 1) / 5, 1e-15);
  EXPECT_EQ(steps[2].site, 5);
  EXPECT_EQ(steps[2].nearest, 1);
  EXPECT_NEAR(steps[2].coverage, (1 + 0.95 + 0.94 + 1 + 0.5) / 5, 1e-15);
  // Of {1, 4}: dropping 1 leaves 1 at 0.5, 2 at 0.3, 3 at 0.2, 5 at 0.1;
  // dropping 4 leaves 4 at 0.5 beside 2, 3, 5 as they were.
  EXPECT_EQ(steps[3].site, 4);
  EXPECT_NEAR(steps[3].coverage, (1 + 0.95 + 0.94 + 0.5 + 0.5) / 5, 1e-15);
  EXPECT_EQ(steps[3].smallest_cover, 0.5);
}

// Every site's best partner is at 0.95, so the first three steps go by the
// tie to the higher number: 5, 3, 2. Of {1, 4} at last, dropping 4 leaves
// 1, 0.95, 0.95, 0.8, 0.7 and dropping 1 only 0.8, 0.1, 0.9, 1, 0.95: 4 goes,
// which a site's second partner left as it was when dropped would not show.
TEST(SitesDropOrder, SecondPartnersFollowTheDrops) {
  const Block b(5, {{2, 1, 0.95}, {3, 1, 0.95}, {3, 2, 0.5}, {4, 1, 0.8}, {4, 2, 0.1}, {4, 3, 0.9}, {5, 1, 0.7},
                    {5, 2, 0.95}, {5, 3, 0.5}, {5, 4, 0.95}});
  const std::vector<sites::CoverRow> steps = sites::drop_order(b.cells(), b.retained, std::vector<std::int32_t>(5, 1));
  EXPECT_EQ(dropped(steps), (std::vector<std::int32_t>{5, 3, 2, 4}));
  EXPECT_NEAR(steps[3].coverage, (1 + 0.95 + 0.95 + 0.8 + 0.7) / 5, 1e-15);
  EXPECT_EQ(steps[3].smallest_cover, 0.7);
}

TEST(SitesDropOrder, RowsOfAKeptSet) {
  const Block b(5, {{1, 2, 0.7}, {2, 4, 0.7}, {1, 3, 0.6}, {3, 4, 0.8}, {1, 5, 0.3}});
  // 6 is not retained: it counts for nothing. 2 is as near 1 as 4: 1.
  const std::vector<sites::CoverRow> rows = sites::keep_rows(b.cells(), b.retained, std::vector<std::int32_t>{4, 1, 6});
  ASSERT_EQ(rows.size(), 3u);
  const double coverage = (1 + 0.7 + 0.8 + 1 + 0.3) / 5;
  struct Want {
    std::int32_t site, nearest;
    double r;
  };
  const Want want[] = {{2, 1, 0.7}, {3, 4, 0.8}, {5, 1, 0.3}};
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(rows[k].step, 0);
    EXPECT_EQ(rows[k].site, want[k].site);
    EXPECT_EQ(rows[k].nearest, want[k].nearest);
    EXPECT_EQ(rows[k].evidence.r, want[k].r);
    EXPECT_NEAR(rows[k].coverage, coverage, 1e-15);
    EXPECT_EQ(rows[k].smallest_cover, 0.3);
  }
  // r 0.8 over 197 degrees of freedom has a low end of 0.744: not similar.
  EXPECT_FALSE(rows[1].similar);
}

}  // namespace
