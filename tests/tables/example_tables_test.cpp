// The bundled example job run with --tables (and --report) as a user runs
// it: both tables equal the fixtures byte for byte, and the ELM, EMA and MAE
// files stay those of a run without the options.
//
// The fixtures tests/fixtures/example/trial.{pairs,locations}.csv were
// written by tests/fixtures/example/make_tables.py, which reads the example
// PRX and NAQ files and redoes the job in Python without any of the
// program's code. What they show, checked by hand against the ELM and MAE
// fixtures:
//
// - measure "sed" throughout (PRXTYP R); every value is sum / EII (weighted),
//   then (e^2z - 1)/(e^2z + 1), then Pii + Pjj - 2 Pij below the diagonal:
//   1994 Wagga-Narrabri 0.6810471124135566, the 0.68104711E+00 of the ELM
//   listing; diagonals stay correlations (0.999...).
// - 1994: Rosewort (5) has no comparisons: all its cells NA with counts 0,
//   status no_comparisons, marginals 0, no partners. Esperanc (6) is taken
//   first by the empty-cell screening: order 1 with 3 empty cells (against
//   Narrabri, Moree and Horsham; Rosewort does not count, having no
//   comparisons), marginals 0 0 0 after screening as in the MAE file, and
//   one partner, Wagga, at SED 0.8150197199017855; in_reduced 0 for its
//   cells, so the reduced cells are those of locations 1 to 4.
// - 1994 marginals after screening: Wagga 14 3 3, Narrabri 10 3 3, Moree
//   14 3 3, Horsham 12 3 3, the ELM's "Locations present" list.
// - 1995 and 1996: all six retained, every in_reduced 1, five partners each;
//   nearest is the lowest SED (1995 Narrabri: Esperanc at 0.8467...).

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
    EXPECT_EQ(r.err, "proxscreen: trial.NAQ:10: warning: location 5 \"Roseworthy\" has 10 letters; only the first 8 count: "
                     "\"Rosewort\"\n");
    for (const char* table : {"pairs.csv", "locations.csv"}) {
      SCOPED_TRACE(table);
      const std::string want = slurp(fixtures + "trial." + table);
      ASSERT_FALSE(want.empty());
      const std::string got = dir.read(std::string("trial.") + table);
      EXPECT_TRUE(got == want) << first_line_difference(got, want);
    }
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
