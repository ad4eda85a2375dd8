// The history of the last block's groups as the report shows it, with
// groups numbered as the similar-sites rule numbers them (0 for a site
// alone): how each group stood in the earlier blocks, and the evidence it
// rests on in the last.

#include "sites/groups.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "synthetic_years.hpp"

namespace {

using sites::Standing;

// The groups of one block as given: each location's group, 0 alone, -1 not
// retained.
sites::BlockGroups given(const std::vector<std::int32_t>& labels) {
  sites::BlockGroups g;
  for (std::size_t k = 0; k < labels.size(); ++k) {
    if (labels[k] < 0) continue;
    g.locations.push_back(static_cast<std::int32_t>(k + 1));
    g.group.push_back(labels[k]);
  }
  for (const std::int32_t l : g.group) g.count = std::max(g.count, l);
  return g;
}

synthetic::Year block_with(std::int32_t k, const std::vector<std::int32_t>& labels) {
  synthetic::Year y(4, k);
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= i; ++j) y.set(i, j, i == j ? 1.0 : 0.2);
  for (std::size_t a = 0; a < labels.size(); ++a) y.status[a] = labels[a] < 0 ? -1 : 1;
  return y;
}

TEST(SitesGroupHistory, ASiteAloneIsInNoGroupWithTheOthers) {
  const std::vector<std::vector<std::int32_t>> blocks = {
      {0, 0, 1, 1},   // 1 and 2 each alone; 3 and 4 by themselves
      {1, 1, 1, 0},   // 1 and 2 with 3; 4 alone
      {0, -1, 0, 0},  // 2 not retained
      {1, 1, 0, 0},   // 1 and 2 by themselves
      {1, 1, 2, 2},   // the last block: two groups
  };
  sites::GroupHistory history(4, false);
  for (std::size_t k = 0; k < blocks.size(); ++k) {
    const synthetic::Year y = block_with(static_cast<std::int32_t>(k + 1), blocks[k]);
    history.add(y.view(), given(blocks[k]));
  }
  const std::vector<sites::SiteGroup> groups = history.last_groups();
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].sites.size(), 2u);
  EXPECT_EQ(groups[0].earlier, (std::vector<Standing>{Standing::Split, Standing::Within, Standing::Absent, Standing::Same}));
  EXPECT_EQ(groups[1].sites[0].location, 3);
  EXPECT_EQ(groups[1].earlier, (std::vector<Standing>{Standing::Same, Standing::Split, Standing::Split, Standing::Split}));
  // A last block of sites all alone has no group to show.
  history.add(block_with(6, {0, 0, 0, 0}).view(), given({0, 0, 0, 0}));
  EXPECT_TRUE(history.last_groups().empty());
}

// A group of 1, 2 and 3 in a block whose cells the fixture sets: (1, 2) at
// r 0.95 over 3 years (37 genotype and 4 location comparisons), (1, 3) at
// 0.9 in one year (44 and 5), (2, 3) as the case has it.
TEST(SitesGroupHistory, TheEvidenceAGroupRestsOn) {
  struct Case {
    const char* what;
    bool compared;       // (2, 3) has a value
    std::int32_t genotypes;  // of (2, 3): 3 with 1 location comparison leave no interval
    std::int32_t loc1, loc2;
    std::int32_t compared_pairs, fewest, most;
  };
  const Case cases[] = {
      // tanh(atanh 0.9 - 1.96 / sqrt 29) = 0.803 below tanh(atanh 0.95 - 1.96 / 5) = 0.894.
      {"the pair of the lowest interval", false, 0, 1, 3, 2, 1, 3},
      {"a pair without an interval is weaker than any with one", true, 3, 2, 3, 3, 1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    synthetic::Year y = block_with(1, {1, 1, 1, 0});
    y.set(2, 1, 0.95, false, 3);
    y.set(3, 1, 0.9, false, 1);
    y.set(3, 2, 0.6, !c.compared, 2);
    if (c.compared) {
      y.g[synthetic::cell(3, 2)] = c.genotypes;
      y.l[synthetic::cell(3, 2)] = 1;
    }
    synthetic::Job job;
    job.L = 4;
    job.locations.assign(4, synthetic::name8("S"));
    job.years.push_back(y);
    job.year_names.push_back(y.name);
    const job::JobFacts facts = job.facts();
    sites::BlockEvidence evidence(facts, {});
    const job::Snapshot s = y.view();
    evidence.add(s);
    sites::GroupHistory history(4, false);
    history.add(s, given({1, 1, 1, 0}), evidence);
    const std::vector<sites::SiteGroup> groups = history.last_groups();
    ASSERT_EQ(groups.size(), 1u);
    const sites::GroupEvidence& e = groups[0].evidence;
    EXPECT_EQ(e.pairs, 3);
    EXPECT_EQ(e.compared, c.compared_pairs);
    EXPECT_EQ(std::make_pair(e.fewest_years, e.most_years), std::make_pair(c.fewest, c.most));
    EXPECT_EQ(std::make_pair(e.loc1, e.loc2), std::make_pair(c.loc1, c.loc2));
    EXPECT_FALSE(e.one_year());
    if (!c.compared) {
      EXPECT_NEAR(e.weakest.interval.low, std::tanh(std::atanh(0.9) - 1.96 / std::sqrt(29.0)), 1e-12);
    }
    // Each site's nearest by r: 1 and 2 each other's, 3's 1.
    EXPECT_EQ(groups[0].sites[2].nearest.location, 1);
    EXPECT_NEAR(groups[0].sites[2].nearest.value, 0.9, 1e-12);
  }
  // A group compared in one year only rests on it.
  sites::GroupEvidence one;
  one.compared = 1;
  one.most_years = 1;
  EXPECT_TRUE(one.one_year());
}

}  // namespace
