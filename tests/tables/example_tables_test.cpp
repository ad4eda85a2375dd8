// The bundled example job run with --tables (and --report) as a user runs
// it: both tables and the three matrix files equal the fixtures byte for
// byte, and the ELM, EMA and MAE files stay those of a run without the
// options.
//
// The fixtures tests/fixtures/example/trial.{pairs,locations,matrix-*}.csv
// were written by tests/fixtures/example/make_tables.py, which reads the
// example PRX and NAQ files and redoes the job in Python without any of the
// program's code. What they show, checked by hand against the ELM, EMA and
// MAE fixtures:
//
// - measure "sed" throughout (PRXTYP R); every value is sum / EII (weighted),
//   then (e^2z - 1)/(e^2z + 1), then Pii + Pjj - 2 Pij below the diagonal:
//   1994 Wagga-Narrabri 0.6810471124135566, the 0.68104711E+00 of the ELM
//   listing. The diagonals stay correlations and are each location's own_r
//   in the locations table (0.999...), not rows of the pairs table.
// - year is the name (1994), year_index the index the block was read with,
//   block its place in the PRX file: 1, 2, 3 here.
// - 1994: Rosewort (5) has no comparisons: all its cells NA with counts 0,
//   status no_comparisons, marginals 0, own_r NA, no partners, no group.
//   Esperanc (6) is taken first by the empty-cell screening: order 1 with 3
//   empty cells (against Narrabri, Moree and Horsham), decided by the
//   marginals of the ELM listing's line (g_com 2, l_com 1, y_com 1), the
//   fewest year comparisons among the five candidates, below the 4 other
//   retained; marginals 0 0 0 after screening as in the MAE file, and one
//   partner, Wagga, at SED 0.8150197199017855; in_reduced 0 for its cells.
// - 1994 marginals after screening: Wagga 14 3 3, Narrabri 10 3 3, Moree
//   14 3 3, Horsham 12 3 3, the ELM's "Locations present" list.
// - Groups: the SED threshold of 1994 is the 10th percentile of its six
//   SEDs, 0.2654 + 0.5 (0.3786 - 0.2654) = 0.322; Narrabri and Horsham
//   (0.2654) join, nothing else does. In 1995 and 1996 Moree and Esperanc
//   (0.2695) form the one group of two.
// - The matrix files: the EMA matrix of each block made square, labelled by
//   the names, 0 on the diagonal.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/support.hpp"

namespace {

using testing_support::first_difference;
using testing_support::slurp;
using testing_support::TempDir;

// CSV lines are LF-ended; first_difference speaks of CR LF records, so the
// tables are compared line by line here.
std::string first_line_difference(const std::string& got, const std::string& want) {
  std::size_t line = 1, a = 0, b = 0;
  while (a < got.size() || b < want.size()) {
    const std::size_t ea = got.find('\n', a), eb = want.find('\n', b);
    const std::string g = got.substr(a, ea == std::string::npos ? std::string::npos : ea - a);
    const std::string w = want.substr(b, eb == std::string::npos ? std::string::npos : eb - b);
    if (g != w || (ea == std::string::npos) != (eb == std::string::npos))
      return "line " + std::to_string(line) + ":\n  got:  " + g + "\n  want: " + w;
    if (ea == std::string::npos) break;
    a = ea + 1;
    b = eb + 1;
    ++line;
  }
  return "identical";
}

TEST(ExampleTables, EqualTheIndependentlyComputedFixtures) {
  const std::string examples = std::string(PROXSCREEN_SOURCE_DIR) + "/examples/";
  const std::string fixtures = std::string(PROXSCREEN_SOURCE_DIR) + "/tests/fixtures/example/";
  struct Case {
    const char* what;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"tables alone", {"--tables"}},
      {"tables and report", {"--tables", "--report"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("trial.PRX", slurp(examples + "trial.PRX"));
    dir.write("trial.NAQ", slurp(examples + "trial.NAQ"));
    testing_support::RunOptions o;
    o.args = c.args;
    const testing_support::RunResult r = testing_support::run_program(dir.path(), "Y\ntrial\n", o);
    EXPECT_EQ(r.status, 0) << r.err;
    // The example's one warning: a location name longer than a name holds.
    EXPECT_EQ(r.err, "proxscreen: trial.NAQ:10: warning: location 5 \"Roseworthy\" has 10 characters; it is cut to "
                     "\"Rosewort\"\n");
    for (const char* table : {"pairs.csv", "locations.csv", "matrix-1.csv", "matrix-2.csv", "matrix-3.csv"}) {
      SCOPED_TRACE(table);
      const std::string want = slurp(fixtures + "trial." + table);
      ASSERT_FALSE(want.empty());
      const std::string got = dir.read(std::string("trial.") + table);
      EXPECT_TRUE(got == want) << first_line_difference(got, want);
    }
    EXPECT_FALSE(dir.exists("trial.matrix-4.csv"));
    EXPECT_FALSE(dir.exists("trial.matrix-0.csv"));
    // The specified files do not change with the options.
    for (const char* ext : {"ELM", "EMA", "MAE"}) {
      SCOPED_TRACE(ext);
      const std::string want = slurp(fixtures + "trial." + ext);
      const std::string got = dir.read(std::string("trial.") + ext);
      EXPECT_TRUE(got == want) << first_difference(got, want);
    }
  }
}

}  // namespace
