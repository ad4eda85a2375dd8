// Average-linkage clustering of the heatmap order: a case worked by hand,
// missing distances, and SciPy's linkage on generated years.

#include "sites/clustering.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <map>
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "report/report_support.hpp"
#include "synthetic_years.hpp"
#include "support/support.hpp"

namespace {

using sites::Dendrogram;


// Distances between points on a line.
std::vector<double> on_a_line(const std::vector<double>& x) {
  const auto n = static_cast<std::int64_t>(x.size());
  std::vector<double> d(static_cast<std::size_t>(n * (n - 1) / 2));
  for (std::int64_t i = 1; i < n; ++i)
    for (std::int64_t j = 0; j < i; ++j) d[matrices::strict_cell(i, j)] = std::abs(x[static_cast<std::size_t>(i)] - x[static_cast<std::size_t>(j)]);
  return d;
}

TEST(SitesClustering, SmallCasesWorkedByHand) {
  struct Case {
    std::vector<double> x;
    std::vector<sites::Merge> merges;
    std::vector<std::int32_t> leaves;
  };
  const Case cases[] = {
      // 0, 1, 3, 7: {0,1} at 1; with 2 at (3 + 2) / 2 = 2.5; with 3 at
      // (7 + 6 + 4) / 3.
      {{0, 1, 3, 7}, {{0, 1, 1.0, 2}, {2, 4, 2.5, 3}, {3, 5, 17.0 / 3, 4}}, {3, 2, 0, 1}},
      // Two pairs: {2,3} at 1 first, then {0,1} at 2, then the two pairs at
      // the mean of 10, 11, 8, 9.
      {{0, 2, 10, 11}, {{2, 3, 1.0, 2}, {0, 1, 2.0, 2}, {4, 5, 9.5, 4}}, {2, 3, 0, 1}},
      {{5, 5.5}, {{0, 1, 0.5, 2}}, {0, 1}},
      {{3}, {}, {0}},
  };
  for (const Case& c : cases) {
    const auto n = static_cast<std::int32_t>(c.x.size());
    const Dendrogram t = sites::average_linkage(n, on_a_line(c.x));
    ASSERT_EQ(t.merges.size(), c.merges.size());
    for (std::size_t k = 0; k < c.merges.size(); ++k) {
      EXPECT_EQ(t.merges[k].a, c.merges[k].a) << k;
      EXPECT_EQ(t.merges[k].b, c.merges[k].b) << k;
      EXPECT_NEAR(t.merges[k].height, c.merges[k].height, 1e-12) << k;
      EXPECT_EQ(t.merges[k].size, c.merges[k].size) << k;
    }
    EXPECT_EQ(t.leaves, c.leaves);
    EXPECT_EQ(t.filled, 0);
  }
}

TEST(SitesClustering, MissingDistanceCountsAsTheLargestPresent) {
  // d(1,0) = 1, d(2,0) missing, d(2,1) = 2: the missing one becomes 2, so
  // {0,1} at 1 and then 2 at (2 + 2) / 2.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Dendrogram t = sites::average_linkage(3, std::vector<double>{1.0, nan, 2.0});
  ASSERT_EQ(t.merges.size(), 2u);
  EXPECT_EQ(t.filled, 1);
  EXPECT_DOUBLE_EQ(t.merges[0].height, 1.0);
  EXPECT_DOUBLE_EQ(t.merges[1].height, 2.0);
  EXPECT_EQ(t.merges[1].size, 3);
  // Every distance missing: all at 0, no crash, every point a leaf.
  const Dendrogram all = sites::average_linkage(4, std::vector<double>(6, nan));
  EXPECT_EQ(all.filled, 6);
  ASSERT_EQ(all.merges.size(), 3u);
  std::vector<std::int32_t> sorted = all.leaves;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<std::int32_t>{0, 1, 2, 3}));
}

// SciPy's linkage(method='average') and leaves_list of the same distances,
// given to it in its condensed order (upper triangle by rows).
struct Scipy {
  std::vector<sites::Merge> merges;
  std::vector<std::int32_t> leaves;
};

Scipy scipy_linkage(std::int32_t n, const std::vector<double>& d) {
  testing_support::TempDir dir;
  {
    std::ofstream in(dir.file("d.txt"));
    in.precision(17);
    for (std::int32_t i = 0; i < n; ++i)
      for (std::int32_t j = i + 1; j < n; ++j) in << d[matrices::strict_cell(j, i)] << '\n';
  }
  dir.write("link.py",
            "import sys\n"
            "import numpy as np\n"
            "from scipy.cluster.hierarchy import linkage, leaves_list\n"
            "d = np.loadtxt(sys.argv[1])\n"
            "Z = linkage(d, method='average')\n"
            "for a, b, h, s in Z: print(int(a), int(b), repr(float(h)), int(s))\n"
            "print(' '.join(str(int(x)) for x in leaves_list(Z)))\n");
  const int st = report_support::shell(std::string(report_support::kPython) + " " + dir.file("link.py") + " " +
                                       dir.file("d.txt") + " > " + dir.file("out.txt"));
  EXPECT_EQ(st, 0);
  Scipy s;
  std::istringstream out(dir.read("out.txt"));
  for (std::int32_t k = 0; k + 1 < n; ++k) {
    sites::Merge m;
    out >> m.a >> m.b >> m.height >> m.size;
    s.merges.push_back(m);
  }
  for (std::int32_t k = 0; k < n; ++k) {
    std::int32_t leaf = -1;
    out >> leaf;
    s.leaves.push_back(leaf);
  }
  EXPECT_TRUE(static_cast<bool>(out));
  return s;
}

void expect_same_as_scipy(std::int32_t n, const std::vector<double>& d) {
  const Dendrogram t = sites::average_linkage(n, d);
  const Scipy s = scipy_linkage(n, d);
  ASSERT_EQ(t.merges.size(), s.merges.size());
  for (std::size_t k = 0; k < s.merges.size(); ++k) {
    EXPECT_EQ(t.merges[k].a, s.merges[k].a) << "merge " << k;
    EXPECT_EQ(t.merges[k].b, s.merges[k].b) << "merge " << k;
    EXPECT_NEAR(t.merges[k].height, s.merges[k].height, 1e-12 * std::max(1.0, s.merges[k].height)) << "merge " << k;
    EXPECT_EQ(t.merges[k].size, s.merges[k].size) << "merge " << k;
  }
  EXPECT_EQ(t.leaves, s.leaves);
}

TEST(SitesClustering, AgreesWithScipyOnGeneratedYears) {
  if (report_support::kNoClients != nullptr) GTEST_SKIP() << report_support::kNoClients;
  if (!report_support::python_has("scipy.cluster.hierarchy"))
    GTEST_SKIP() << "scipy cannot be imported by " << report_support::kPython << " (Debian python3-scipy)";
  // A 60-location year of r values (distance 1 - r) and one of SEDs.
  for (bool sed : {false, true}) {
    const synthetic::Job job = synthetic::make_job(60, 1, sed, 7);
    std::vector<double> d(matrices::strict_cell(60, 0));
    for (std::int32_t i = 1; i < 60; ++i)
      for (std::int32_t j = 0; j < i; ++j) {
        const double v = job.years[0].values[synthetic::cell(i + 1, j + 1)];
        d[matrices::strict_cell(i, j)] = sed ? v : 1.0 - v;
      }
    SCOPED_TRACE(sed ? "SED" : "1 - r");
    expect_same_as_scipy(60, d);
  }
  // Points on a line with many equal distances: the ties are broken as SciPy
  // breaks them.
  std::vector<double> x;
  for (int k = 0; k < 24; ++k) x.push_back(static_cast<double>((k * 7) % 12));
  SCOPED_TRACE("ties");
  expect_same_as_scipy(24, on_a_line(x));
}

// The example job end to end: each year's reduced matrix as the fixture
// tables (worked out apart from the program) give it, clustered here and by
// SciPy on the same distances (the measure is SED there), and the heatmap of
// the program's own report in SciPy's leaf order.
TEST(SitesClustering, AgreesWithScipyOnTheExampleJob) {
  if (!report_support::python_has("scipy.cluster.hierarchy"))
    GTEST_SKIP() << "scipy cannot be imported by " << report_support::kPython << " (Debian python3-scipy)";
  const std::string source = PROXSCREEN_SOURCE_DIR;
  // block -> (loc2, loc1) -> value of the reduced cells; names by location.
  std::map<int, std::map<std::pair<int, int>, double>> reduced;
  std::map<int, std::string> names;
  std::istringstream table(testing_support::slurp(source + "/tests/fixtures/example/trial.pairs.csv"));
  std::string line;
  std::getline(table, line);
  ASSERT_EQ(line.rfind("year,year_index,block,loc1,", 0), 0u);
  while (std::getline(table, line)) {
    std::vector<std::string> f;
    std::istringstream row(line);
    for (std::string x; std::getline(row, x, ',');) f.push_back(x);
    ASSERT_EQ(f.size(), 19u) << line;
    ASSERT_EQ(f[7], "sed");
    names[std::stoi(f[3])] = f[4];
    names[std::stoi(f[5])] = f[6];
    if (f[12] == "1") reduced[std::stoi(f[2])][{std::stoi(f[5]), std::stoi(f[3])}] = std::stod(f[8]);
  }
  ASSERT_EQ(reduced.size(), 3u);

  testing_support::TempDir dir;
  dir.write("trial.PRX", testing_support::slurp(source + "/examples/trial.PRX"));
  dir.write("trial.NAQ", testing_support::slurp(source + "/examples/trial.NAQ"));
  testing_support::RunOptions o;
  o.args = {"--report"};
  ASSERT_EQ(testing_support::run_program(dir.path(), "Y\ntrial\n", o).status, 0);
  const std::string page = dir.read("trial.html");
  const auto maps = report_support::elements(page, "<svg class=\"heatmap\"", "</svg>");
  ASSERT_EQ(maps.size(), 3u);

  for (const auto& [year, cells] : reduced) {
    SCOPED_TRACE("year " + std::to_string(year));
    std::vector<int> kept;  // retained locations, ascending
    for (const auto& [ij, v] : cells)
      for (const int loc : {ij.first, ij.second})
        if (std::find(kept.begin(), kept.end(), loc) == kept.end()) kept.push_back(loc);
    std::sort(kept.begin(), kept.end());
    const auto m = static_cast<std::int32_t>(kept.size());
    ASSERT_EQ(cells.size(), static_cast<std::size_t>(m * (m - 1) / 2));
    std::vector<double> d(matrices::strict_cell(m, 0));
    for (std::int32_t a = 1; a < m; ++a)
      for (std::int32_t b = 0; b < a; ++b)
        d[matrices::strict_cell(a, b)] = cells.at({kept[static_cast<std::size_t>(a)], kept[static_cast<std::size_t>(b)]});
    expect_same_as_scipy(m, d);

    // The page's diagonal labels, top to bottom, are SciPy's leaves.
    const Scipy s = scipy_linkage(m, d);
    std::string want, got;
    for (const std::int32_t leaf : s.leaves) want += names[kept[static_cast<std::size_t>(leaf)]] + " ";
    const std::string_view map = maps[static_cast<std::size_t>(year - 1)];
    for (const std::string_view label : report_support::elements(map, "dominant-baseline=\"central\">", "</text>")) {
      const std::string_view name = label.substr(label.find('>') + 1, label.size() - label.find('>') - 1 - 7);
      if (std::find_if(names.begin(), names.end(), [&](const auto& n) { return n.second == name; }) != names.end())
        got += std::string(name) + " ";
    }
    EXPECT_EQ(got, want);
  }
}

}  // namespace
