// Groups of similar sites: average linkage over compared pairs up to the
// similar threshold (SciPy's fcluster where no cell is empty), numbered by
// their first site with a site alone in none; and how the last block's groups stood in
// the earlier blocks.

#include "sites/groups.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "matrices/triangle.hpp"
#include "report/report_support.hpp"
#include "support/support.hpp"
#include "synthetic_years.hpp"

namespace {

using Labels = std::vector<std::int32_t>;

// The groups of one block as the outputs are handed them: the block taken
// into the evidence first, as the pipeline does.
sites::BlockGroups groups_of(const synthetic::Year& y, bool sed, sites::EvidenceSettings settings = {}) {
  synthetic::Job job;
  job.sed = sed;
  job.L = static_cast<std::int32_t>(y.status.size());
  job.locations.assign(static_cast<std::size_t>(job.L), synthetic::name8("L"));
  const job::JobFacts facts = job.facts();
  sites::BlockEvidence evidence(facts, settings);
  const job::Snapshot snapshot = y.view(sed);
  evidence.add(snapshot);
  sites::Grouper grouper;
  return grouper.group(snapshot, evidence, sed);
}

// Six locations: 1, 2, 3 at r 0.95 with each other, 4 and 5 at 0.92, every
// other cell 0.2; 6 eliminated although close to 1. Groups merge up to
// 1 - r = 0.2 (r 0.8 on average); a site alone has no group.
TEST(SitesGroups, GroupsOfABlock) {
  synthetic::Year y(6, 1);
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= i; ++j) y.set(i, j, i == j ? 1.0 : 0.2);
  y.set(2, 1, 0.95), y.set(3, 1, 0.95), y.set(3, 2, 0.95), y.set(5, 4, 0.92), y.set(6, 1, 0.99);
  y.status[5] = 0;
  const sites::BlockGroups g = groups_of(y, false);
  EXPECT_EQ(g.locations, (Labels{1, 2, 3, 4, 5}));
  EXPECT_EQ(g.group, (Labels{1, 1, 1, 2, 2}));
  EXPECT_EQ(g.count, 2);
  // A stricter threshold, r 0.93: 4 and 5 stay apart.
  EXPECT_EQ(groups_of(y, false, {0.93, std::nullopt}).group, (Labels{1, 1, 1, 0, 0}));
  // The same correlations converted to SEDs 2 - 2r group on r all the same.
  synthetic::Year s = y;
  for (double& v : s.values) v = 2 - 2 * v;
  const sites::BlockGroups gs = groups_of(s, true);
  EXPECT_EQ(gs.group, (Labels{1, 1, 1, 2, 2}));
}

// A job whose values are SEDs as read has no r: its sites group by average
// linkage on the SEDs up to --similar-sed, and without that threshold not at
// all. SEDs: 1-2 0.1, 1-3 0.15, 2-3 0.12, 4-5 0.3, every other pair 1.
TEST(SitesGroups, SedsAsReadGroupUpToTheirThreshold) {
  synthetic::Year y(5, 1);
  for (int i = 1; i <= 5; ++i)
    for (int j = 1; j <= i; ++j) y.set(i, j, i == j ? 0.0 : 1.0);
  y.set(2, 1, 0.1), y.set(3, 1, 0.15), y.set(3, 2, 0.12), y.set(5, 4, 0.3);
  synthetic::Job job;
  job.L = 5;
  job.locations.assign(5, synthetic::name8("L"));
  job::JobFacts facts = job.facts();
  facts.options = {'W', 'S', 'C', 'N'};
  struct Case {
    std::optional<double> similar_sed;
    Labels groups;
  };
  // {1, 2} at 0.1, then 3 at the mean of 0.15 and 0.12, 0.135; {4, 5} at 0.3.
  const Case cases[] = {{0.2, {1, 1, 1, 0, 0}}, {0.3, {1, 1, 1, 2, 2}}, {0.1, {1, 1, 0, 0, 0}}, {std::nullopt, {0, 0, 0, 0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.similar_sed ? std::to_string(*c.similar_sed) : "no threshold");
    sites::BlockEvidence evidence(facts, {0.8, c.similar_sed});
    const job::Snapshot snapshot = y.view(true);
    evidence.add(snapshot);
    sites::Grouper grouper;
    const sites::BlockGroups& g = grouper.group(snapshot, evidence, true);
    EXPECT_EQ(g.group, c.groups);
    EXPECT_EQ(g.count, *std::max_element(c.groups.begin(), c.groups.end()));
  }
}

// SciPy's fcluster(linkage(1 - r, 'average'), 1 - T, 'distance') on generated
// blocks without empty cells between their retained sites, its groups of two
// or more numbered by first appearance and its sites alone 0, equals the
// groups; r as the job turned it back from the sums.
TEST(SitesGroups, AgreeWithScipyFclusterOnGeneratedYears) {
  if (report_support::kNoClients != nullptr) GTEST_SKIP() << report_support::kNoClients;
  if (!report_support::python_has("scipy.cluster.hierarchy"))
    GTEST_SKIP() << "scipy cannot be imported by " << report_support::kPython << " (Debian python3-scipy)";
  testing_support::TempDir dir;
  dir.write("cut.py",
            "import sys\n"
            "from collections import Counter\n"
            "import numpy as np\n"
            "from scipy.cluster.hierarchy import linkage, fcluster\n"
            "t = float(sys.argv[2])\n"
            "d = np.atleast_1d(np.loadtxt(sys.argv[1]))\n"
            "labels = fcluster(linkage(d, 'average'), t, 'distance')\n"
            "size = Counter(labels)\n"
            "first = {}\n"
            "print(' '.join(str(first.setdefault(l, len(first) + 1)) if size[l] > 1 else '0' for l in labels))\n");
  std::int32_t groups_seen = 0;
  for (bool sed : {false, true}) {
    for (unsigned seed : {3u, 11u}) {
      const synthetic::Job job = synthetic::make_job(70, 3, sed, seed);
      const job::JobFacts facts = job.facts();
      sites::BlockEvidence evidence(facts, {});
      sites::Grouper grouper;
      for (const synthetic::Year& y : job.years) {
        SCOPED_TRACE(std::string(sed ? "SED" : "r") + " seed " + std::to_string(seed) + " year " +
                     std::to_string(y.year));
        const job::Snapshot snapshot = y.view(sed);
        evidence.add(snapshot);
        const sites::BlockGroups& g = grouper.group(snapshot, evidence, sed);
        const auto n = static_cast<std::int32_t>(g.locations.size());
        {
          std::ofstream out(dir.file("d.txt"));
          out.precision(17);
          for (std::int32_t i = 0; i < n; ++i) {
            for (std::int32_t j = i + 1; j < n; ++j) {
              const std::size_t c = matrices::cell(g.locations[static_cast<std::size_t>(j)],
                                                   g.locations[static_cast<std::size_t>(i)]);
              ASSERT_TRUE(evidence.cells().filled(c));
              out << 1 - evidence.cells().r[c] << '\n';
            }
          }
        }
        ASSERT_EQ(report_support::shell(std::string(report_support::kPython) + " " + dir.file("cut.py") + " " +
                                        dir.file("d.txt") + " 0.2 > " + dir.file("out.txt")),
                  0);
        std::istringstream got(dir.read("out.txt"));
        Labels scipy;
        for (std::int32_t l; got >> l;) scipy.push_back(l);
        EXPECT_EQ(g.group, scipy);
        groups_seen += g.count > 0 ? 1 : 0;
      }
    }
  }
  EXPECT_GT(groups_seen, 0);  // some years have groups of two or more
}

// The last block's groups of two or more, with each site's nearest
// neighbour and the counts behind it, and how the group stood before.
TEST(SitesGroups, HistoryOfTheLastBlocksGroups) {
  using sites::Standing;
  auto block = [](std::int32_t k) {
    synthetic::Year y(4, k);
    for (int i = 1; i <= 4; ++i)
      for (int j = 1; j <= i; ++j) y.set(i, j, i == j ? 1.0 : 0.2, false, k);
    return y;
  };
  std::vector<synthetic::Year> ys;
  ys.push_back(block(1));
  ys.back().set(2, 1, 0.95);  // 1 and 2 alone together
  ys.push_back(block(2));
  ys.back().set(2, 1, 0.95), ys.back().set(3, 1, 0.95), ys.back().set(3, 2, 0.95);  // with 3
  ys.push_back(block(3));  // apart
  ys.push_back(block(4));
  ys.back().set(2, 1, 0.95), ys.back().status[1] = -1;  // 2 without comparisons
  ys.push_back(block(5));
  ys.back().set(2, 1, 0.97, false, 4), ys.back().set(4, 3, 0.5);

  sites::GroupHistory history(4, false);
  EXPECT_TRUE(history.last_groups().empty());
  for (const synthetic::Year& y : ys) history.add(y.view(), groups_of(y, false));
  EXPECT_EQ(history.blocks(), 5);
  const std::vector<sites::SiteGroup> groups = history.last_groups();
  ASSERT_EQ(groups.size(), 1u);
  const sites::SiteGroup& g = groups[0];
  ASSERT_EQ(g.sites.size(), 2u);
  EXPECT_EQ(g.sites[0].location, 1);
  EXPECT_EQ(g.sites[0].nearest.location, 2);
  EXPECT_EQ(g.sites[0].nearest.value, 0.97);
  // The fixture's counts: genotypes 20 + (2*7 + 1*3) % 40, locations 1 + 3 % 5.
  EXPECT_EQ(g.sites[0].nearest.n_genotypes, 37);
  EXPECT_EQ(g.sites[0].nearest.n_locations, 4);
  EXPECT_EQ(g.sites[0].nearest.n_years, 4);
  EXPECT_EQ(g.sites[1].location, 2);
  EXPECT_EQ(g.sites[1].nearest.location, 1);
  EXPECT_EQ(g.earlier, (std::vector<Standing>{Standing::Same, Standing::Within, Standing::Split, Standing::Absent}));
  EXPECT_EQ(g.earlier_blocks, (Labels{1, 2, 3, 4}));
  EXPECT_EQ(g.count(Standing::Split), 1);
}

}  // namespace
