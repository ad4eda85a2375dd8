// The bundled example job run with --tables (and --report) as a user runs
// it: the tables and the three matrix files equal the fixtures, and the
// ELM, EMA and MAE files stay those of a run without the options.
//
// The fixtures tests/fixtures/example/trial.{pairs,locations,similar,
// drop-order,matrix-*}.csv were written by
// tests/fixtures/example/make_tables.py, which reads the example PRX and NAQ
// files and redoes the job in Python without any of the program's code. The
// tables equal them byte for byte, except an interval's ends, which Python
// works out as tanh(atanh(r) -+ 1.96 / sqrt(n - 3c)) and the program in
// another order of operations: those agree to 1e-12. What they show,
// checked by hand against the ELM, EMA and MAE fixtures:
//
// - measure "sed" throughout (PRXTYP R); every value is sum / EII (weighted),
//   then (e^2z - 1)/(e^2z + 1), then Pii + Pjj - 2 Pij below the diagonal:
//   1994 Wagga-Narrabri 0.6810471124135566, the 0.68104711E+00 of the ELM
//   listing; r is the correlation before that conversion, 0.6584764438808997.
//   The diagonals stay correlations and are each location's own_r in the
//   locations table (0.999...), not rows of the pairs table.
// - year is the name (1994), year_index the index the block was read with,
//   block its place in the PRX file: 1, 2, 3 here.
// - 1994: Rosewort (5) has no comparisons: all its cells NA with counts 0,
//   status no_comparisons, marginals 0, own_r NA, no partners, no label, no
//   group. Esperanc (6) is taken first by the empty-cell screening: order 1
//   with 3 empty cells (against Narrabri, Moree and Horsham), decided by the
//   marginals of the ELM listing's line (g_com 2, l_com 1, y_com 1), the
//   fewest year comparisons among the five candidates, below the 4 other
//   retained; marginals 0 0 0 after screening as in the MAE file, and one
//   partner, Wagga, at SED 0.8150197199017855; in_reduced 0 for its cells.
// - 1994 marginals after screening: Wagga 14 3 3, Narrabri 10 3 3, Moree
//   14 3 3, Horsham 12 3 3, the ELM's "Locations present" list.
// - Groups: Narrabri and Horsham in 1994 (r 0.866), Moree and Esperanc in
//   1995 and 1996 (r 0.864): the one group of each block. No pair is
//   similar: Moree and Esperanc rest on one year and 7 genotypes.
// - The drop order of 1996 drops Moree first (covered by Esperanc at 0.864),
//   then Rosewort, Horsham, Narrabri and Wagga, none of them similar to the
//   site that covers it.
// - The matrix files: the EMA matrix of each block made square, labelled by
//   the names, 0 on the diagonal.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/support.hpp"
#include "tables/table_compare.hpp"

namespace tables_test {
namespace {

using testing_support::first_difference;
using testing_support::slurp;
using testing_support::TempDir;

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
    EXPECT_EQ(r.err, "proxscreen: trial.NAQ:10: warning: location 5 \"Roseworthy\" has 10 letters; only the first 8 count: "
                     "\"Rosewort\"\n");
    for (const char* table : {"pairs.csv", "locations.csv", "similar.csv", "drop-order.csv", "matrix-1.csv",
                              "matrix-2.csv", "matrix-3.csv"}) {
      SCOPED_TRACE(table);
      const std::string want = slurp(fixtures + "trial." + table);
      ASSERT_FALSE(want.empty());
      expect_table(dir.read(std::string("trial.") + table), want);
    }
    EXPECT_FALSE(dir.exists("trial.keep.csv"));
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
}  // namespace tables_test
