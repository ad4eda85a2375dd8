// Groups of similar sites: average linkage where an empty cell has no
// distance, cut at 1 - T, against cases worked out by hand and against
// SciPy's fcluster on blocks without empty cells.

#include "sites/similar_groups.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "matrices/triangle.hpp"
#include "report/report_support.hpp"
#include "support/support.hpp"

namespace {

using Labels = std::vector<std::int32_t>;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Distances of n points given by their pairs (i, j, d), all others missing.
struct Pair {
  std::int32_t i, j;
  double d;
};
std::vector<double> distances(std::int32_t n, const std::vector<Pair>& pairs) {
  std::vector<double> d(n > 1 ? matrices::strict_cell(n, 0) : 0, kNaN);
  for (const Pair& p : pairs) d[p.i > p.j ? matrices::strict_cell(p.i, p.j) : matrices::strict_cell(p.j, p.i)] = p.d;
  return d;
}

TEST(SitesSimilarGroups, MeanOverComparedPairs) {
  struct Case {
    const char* what;
    std::int32_t n;
    std::vector<Pair> pairs;
    double cut;
    Labels labels;
  };
  const Case cases[] = {
      {"two pairs joined by the one compared pair between them", 4,
       {{0, 1, 0.1}, {2, 3, 0.1}, {1, 2, 0.15}}, 0.2, {1, 1, 1, 1}},
      {"two pairs never compared with each other never merge", 4, {{0, 1, 0.1}, {2, 3, 0.1}}, 0.2, {1, 1, 2, 2}},
      {"a site compared with none stays alone", 3, {{0, 1, 0.1}}, 0.2, {1, 1, 0}},
      // {0, 1} to 2 over the one compared pair: 0.15, not a mean with a
      // missing distance counted as the largest or as 0.
      {"the mean leaves out the empty cell", 4, {{0, 1, 0.05}, {0, 2, 0.15}, {1, 3, 1.5}}, 0.2, {1, 1, 1, 0}},
      // {0, 1} and {2, 3} merge at 0.05; then 4 is at (0.1 + 0.1 + 0.4) / 3
      // over the three compared pairs, not (2 0.1 + 2 0.4) / 4 by sites.
      {"a merged cluster's mean weighs its compared pairs", 5,
       {{0, 1, 0.01}, {2, 3, 0.01}, {0, 2, 0.05}, {0, 3, 0.05}, {1, 2, 0.05}, {1, 3, 0.05}, {0, 4, 0.1}, {1, 4, 0.1},
        {2, 4, 0.4}},
       0.22, {1, 1, 1, 1, 1}},
      {"both pairs compared: their mean", 3, {{0, 1, 0.05}, {0, 2, 0.15}, {1, 2, 0.3}}, 0.2, {1, 1, 0}},
      {"a merge at the cut is made", 2, {{0, 1, 1.0 - 0.8}}, 1.0 - 0.8, {1, 1}},
      {"one just above it is not", 2, {{0, 1, 0.2000001}}, 1.0 - 0.8, {0, 0}},
      {"groups numbered by their first site", 5, {{1, 4, 0.1}, {0, 3, 0.1}, {2, 4, 0.9}}, 0.2, {1, 2, 0, 1, 2}},
      {"no points", 0, {}, 0.2, {}},
      {"one point", 1, {}, 0.2, {0}},
      {"nothing compared", 4, {}, 0.2, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(sites::linkage_groups(c.n, distances(c.n, c.pairs), c.cut), c.labels) << c.what;
}

// A block of five locations: 2 is not retained, (5, 1) is empty.
TEST(SitesSimilarGroups, RetainedLocationsOfABlock) {
  const std::int32_t L = 5;
  const std::size_t cells = matrices::row_start(L + 1);
  std::vector<double> r(cells, 0.0);
  std::vector<std::int32_t> n(cells, 30), c(cells, 1), y(cells, 2);
  auto set = [&](std::int32_t i, std::int32_t j, double v) { r[matrices::cell(i, j)] = v; };
  set(2, 1, 0.99), set(3, 2, 0.99);  // through 2 alone, 1 and 3 would join
  set(3, 1, 0.1), set(4, 1, 0.1), set(4, 3, 0.95), set(5, 3, 0.9), set(5, 4, 0.88), set(4, 2, 0.1), set(5, 2, 0.1);
  y[matrices::cell(5, 1)] = 0;
  set(5, 1, 0.99);  // an empty cell's value counts for nothing
  const sites::BlockCells block{L, r, n, c, y, {}, {}, true, {}};
  const std::vector<std::int32_t> retained{1, 3, 4, 5};
  // {3, 4} at 0.05, then 5 at (0.1 + 0.12) / 2 = 0.11; 1 at (0.9 + 0.9) / 2
  // over the two compared pairs.
  EXPECT_EQ(sites::similar_groups(block, retained, 0.8), (Labels{0, 0, 1, 1, 1}));
  // At T = 0.9 the cut is 0.1: {3, 4} only.
  EXPECT_EQ(sites::similar_groups(block, retained, 0.9), (Labels{0, 0, 1, 1, 0}));
}

// SciPy's flat clusters of the same distances (condensed, upper triangle by
// rows) cut at `cut`, renumbered as the program numbers groups: those of two
// or more by their first point, 0 for a point alone.
Labels scipy_groups(std::int32_t n, const std::vector<double>& d, double threshold) {
  testing_support::TempDir dir;
  {
    std::ofstream in(dir.file("d.txt"));
    in.precision(17);
    for (std::int32_t i = 0; i < n; ++i)
      for (std::int32_t j = i + 1; j < n; ++j) in << d[matrices::strict_cell(j, i)] << '\n';
  }
  std::ostringstream t;
  t.precision(17);
  t << threshold;
  dir.write("groups.py",
            "import sys\n"
            "import numpy as np\n"
            "from scipy.cluster.hierarchy import linkage, fcluster\n"
            "d = np.loadtxt(sys.argv[1])\n"
            "f = fcluster(linkage(d, method='average'), 1 - float(sys.argv[2]), 'distance')\n"
            "sizes = {c: int((f == c).sum()) for c in set(f.tolist())}\n"
            "number, out = {}, []\n"
            "for c in f.tolist():\n"
            "    if sizes[c] < 2:\n"
            "        out.append(0)\n"
            "        continue\n"
            "    number.setdefault(c, len(number) + 1)\n"
            "    out.append(number[c])\n"
            "print(' '.join(map(str, out)))\n");
  const int st = report_support::shell(std::string(report_support::kPython) + " " + dir.file("groups.py") + " " +
                                       dir.file("d.txt") + " " + t.str() + " > " + dir.file("out.txt"));
  EXPECT_EQ(st, 0);
  Labels out;
  std::istringstream read(dir.read("out.txt"));
  for (std::int32_t v = 0; read >> v;) out.push_back(v);
  return out;
}

// Distances 1 - r of n sites in regions: r is higher within a region, except
// for every ninth site, which resembles none; with `grid` the r are
// multiples of 1/16, so that many distances are equal.
std::vector<double> regional(std::int32_t n, std::uint32_t seed, bool grid) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> noise(-0.15, 0.15);
  std::vector<double> d(matrices::strict_cell(n, 0));
  for (std::int32_t i = 1; i < n; ++i)
    for (std::int32_t j = 0; j < i; ++j) {
      const bool region = i % 7 == j % 7 && i % 9 != 8 && j % 9 != 8;
      double r = (region ? 0.85 : 0.3) + noise(gen);
      if (grid) r = std::round(r * 16.0) / 16.0;
      d[matrices::strict_cell(i, j)] = 1.0 - r;
    }
  return d;
}

TEST(SitesSimilarGroups, AgreeWithScipyWithoutEmptyCells) {
  if (report_support::kNoClients != nullptr) GTEST_SKIP() << report_support::kNoClients;
  if (!report_support::python_has("scipy.cluster.hierarchy"))
    GTEST_SKIP() << "scipy cannot be imported by " << report_support::kPython << " (Debian python3-scipy)";
  struct Case {
    const char* what;
    std::int32_t n;
    bool grid;
    double threshold;
  };
  const Case cases[] = {
      {"regions", 80, false, 0.8},
      {"regions, many equal distances", 70, true, 0.8},
      {"equal distances, another cut", 70, true, 0.75},
      {"many sites", 700, false, 0.8},
      {"many sites and equal distances", 600, true, 0.8125},
  };
  std::uint32_t seed = 11;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<double> d = regional(c.n, ++seed, c.grid);
    const Labels got = sites::linkage_groups(c.n, d, 1.0 - c.threshold);
    EXPECT_EQ(got, scipy_groups(c.n, d, c.threshold));
    // The case has groups to agree on, and sites alone.
    EXPECT_GT(*std::max_element(got.begin(), got.end()), 1);
    EXPECT_NE(std::find(got.begin(), got.end(), 0), got.end());
  }
}

}  // namespace
