// The groups and the drop order of a block of 3,000 sites: what must hold
// of every step, checked against the kept set at a few of them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "matrices/triangle.hpp"
#include "sites/drop_order.hpp"
#include "sites/similar_groups.hpp"

namespace {

constexpr std::int32_t kSites = 3000;
// Sites 1 .. kTwins each have a twin kTwins later.
constexpr std::int32_t kTwins = 40;

// A block of sites in 30 regions (r about 0.6 within one, 0.2 between), a
// twentieth of its cells empty, and twins at r 0.98 compared wherever the
// first of the pair is.
struct LargeBlock {
  std::vector<double> r;
  std::vector<std::int32_t> n, c, y, retained, g_com;

  LargeBlock() {
    const std::size_t cells = matrices::row_start(kSites + 1);
    r.assign(cells, 1.0), n.assign(cells, 0), c.assign(cells, 0), y.assign(cells, 0);
    std::mt19937 gen(3);
    std::uniform_real_distribution<double> noise(-0.2, 0.2);
    std::uniform_int_distribution<int> empty(0, 19);
    const auto first_of = [](std::int32_t l) { return l > kTwins && l <= 2 * kTwins ? l - kTwins : l; };
    for (std::int32_t i = 2; i <= kSites; ++i)
      for (std::int32_t j = 1; j < i; ++j) {
        const std::size_t k = matrices::cell(i, j);
        const std::int32_t a = first_of(i), b = first_of(j);
        if (a == b) {
          r[k] = 0.98, n[k] = 300, c[k] = 3, y[k] = 3;
        } else if (empty(gen) != 0) {
          r[k] = (a % 30 == b % 30 ? 0.6 : 0.2) + noise(gen), n[k] = 100, c[k] = 3, y[k] = 3;
        }
      }
    for (std::int32_t l = 1; l <= kSites; ++l) retained.push_back(l), g_com.push_back(1000 + l % 7);
  }
  sites::BlockCells cells() const { return {kSites, r, n, c, y, {}, {}, false, {}}; }
};

// The coverage and smallest cover of a kept set worked out from every cell.
std::pair<double, double> covers_of(const LargeBlock& b, const std::vector<std::uint8_t>& kept) {
  double total = 0.0, least = 1.0;
  for (std::int32_t s = 1; s <= kSites; ++s) {
    double cover = -1.0;
    if (kept[static_cast<std::size_t>(s)] != 0) cover = 1.0;
    for (std::int32_t k = 1; k <= kSites && cover < 1.0; ++k) {
      const std::size_t cell = matrices::cell(std::max(s, k), std::min(s, k));
      if (k != s && kept[static_cast<std::size_t>(k)] != 0 && b.y[cell] != 0) cover = std::max(cover, b.r[cell]);
    }
    total += cover;
    least = std::min(least, cover);
  }
  return {total / kSites, least};
}

TEST(SitesAtScale, DropOrderOfThreeThousandSites) {
  const LargeBlock b;
  const std::vector<sites::CoverRow> steps = sites::drop_order(b.cells(), b.retained, b.g_com);
  ASSERT_EQ(steps.size(), static_cast<std::size_t>(kSites - 1));
  // One of each twin pair goes first, each at r 0.98 to the other.
  for (std::int32_t k = 0; k < kTwins; ++k) {
    const sites::CoverRow& s = steps[static_cast<std::size_t>(k)];
    EXPECT_LE(s.site, 2 * kTwins) << "step " << k + 1;
    EXPECT_EQ(std::abs(s.site - s.nearest), kTwins) << "step " << k + 1;
    EXPECT_EQ(s.evidence.r, 0.98);
    EXPECT_TRUE(s.similar);
  }
  // Every site is dropped once at most, and a drop never raises the coverage.
  std::vector<std::uint8_t> kept(kSites + 1, 1);
  kept[0] = 0;
  for (std::size_t k = 0; k < steps.size(); ++k) {
    ASSERT_EQ(kept[static_cast<std::size_t>(steps[k].site)], 1) << "step " << k + 1;
    kept[static_cast<std::size_t>(steps[k].site)] = 0;
    if (k > 0) {
      EXPECT_LE(steps[k].coverage, steps[k - 1].coverage + 1e-12) << "step " << k + 1;
    }
    if (k == 0 || k == 1500 || k == 2990) {
      const auto [coverage, least] = covers_of(b, kept);
      EXPECT_NEAR(steps[k].coverage, coverage, 1e-12) << "step " << k + 1;
      EXPECT_EQ(steps[k].smallest_cover, least) << "step " << k + 1;
    }
  }
}

TEST(SitesAtScale, GroupsOfThreeThousandSites) {
  const LargeBlock b;
  const std::vector<std::int32_t> groups = sites::similar_groups(b.cells(), b.retained);
  ASSERT_EQ(groups.size(), static_cast<std::size_t>(kSites));
  // Twins form the groups, numbered by their first site; no other pair is
  // near enough.
  for (std::int32_t l = 1; l <= kSites; ++l) {
    const std::int32_t want = l <= kTwins ? l : l <= 2 * kTwins ? l - kTwins : 0;
    ASSERT_EQ(groups[static_cast<std::size_t>(l - 1)], want) << "site " << l;
  }
}

}  // namespace
