// The bundled example job, run as a user runs it, against its expected
// output files in tests/fixtures/example.
//
// What the expected files show (they were checked by hand against the record
// layouts and by an independent computation of every averaged, transformed
// and converted value with exact decimal rounding):
//
// - The job: MAXY 3, MAXL 6, MAXG 12, years 1 to 3; options W (weighted
//   averages, divided by EII), R (correlations converted to SEDs), C, Z (z
//   values transformed back). So every PII cell is sum / EII, then
//   r = (e^(2z)-1)/(e^(2z)+1), then below the diagonal Pii + Pjj - 2 Pij. For example year 1994: diagonal (1,1) is
//   34.201811 / 9 = 3.80020 -> 0.99900000; (2,1) is 2.370357 / 3 = 0.790119
//   -> 0.658476 -> 0.99900000 + 0.99900000 - 2 x 0.658476 = 0.68104711E+00.
// - Year 1994: location 5 (Roseworthy, listed as "Rosewort") has y_com 0: it
//   is listed under "no comparisions", gets status -1, KII diagonal 0, and is
//   not counted, so NLC starts at 5. Location 6 (Esperanc, y_com 1, g_com 2)
//   is below NLCT 4 and is eliminated, listed with 2, 1, 1; its row and
//   column are cleared in all four matrices (zeros in the MAE file, status 0).
//   The next pass holds location 2 with y_com 3, which is not below NLCT 3:
//   NLC ends at 4. The marginals are recomputed without location 6 (Wagga:
//   g_com 3 + 6 + 5 = 14), the EMA status record is 1 1 1 1 -1 0, and the
//   reduced matrices hold old locations 1 to 4.
// - Years 1995 and 1996: every y_com is either above MAXL + 1 = 7 (never
//   taken) or not below NLCT 5, so nothing is eliminated; all six locations
//   are retained and the reduced matrices equal the full ones; the listed
//   marginals are the recomputed off-diagonal sums.
// - Layouts: the names of each list in records of ten (genotypes take two),
//   year labels "     1    1994    ", MAE count records in I4, EMA ones in I6,
//   the KII diagonal of every retained location written as 1.

#include <gtest/gtest.h>

#include <string>

#include "support/support.hpp"

namespace {

using testing_support::first_difference;
using testing_support::RunResult;
using testing_support::slurp;
using testing_support::TempDir;

TEST(ExampleJob, OutputFilesEqualTheCheckedFixtures) {
  const std::string examples = std::string(PROXSCREEN_SOURCE_DIR) + "/examples/";
  const std::string fixtures = std::string(PROXSCREEN_SOURCE_DIR) + "/tests/fixtures/example/";
  TempDir dir;
  dir.write("trial.PRX", slurp(examples + "trial.PRX"));
  dir.write("trial.NAQ", slurp(examples + "trial.NAQ"));
  ASSERT_FALSE(dir.read("trial.PRX").empty());

  const RunResult r = testing_support::run_program(dir.path(), "Y\ntrial\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.signal, 0);
  // Screening leaves no empty cell between retained locations here; the one
  // warning is for location 5 (record 10: title, counts, 3 years), whose
  // name is longer than 8 characters.
  EXPECT_EQ(r.err,
            "proxscreen: trial.NAQ:10: warning: location 5 \"Roseworthy\" has 10 letters; only the first 8 count: "
            "\"Rosewort\"\n");

  for (const char* ext : {"ELM", "EMA", "MAE"}) {
    SCOPED_TRACE(ext);
    const std::string want = slurp(fixtures + "trial." + ext);
    ASSERT_FALSE(want.empty());
    const std::string got = dir.read(std::string("trial.") + ext);
    EXPECT_TRUE(got == want) << first_difference(got, want);
  }
}

}  // namespace
