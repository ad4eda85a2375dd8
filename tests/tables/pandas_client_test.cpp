// The tables as a pandas user reads them: written to files for a small
// multi-year job and loaded by read_tables.py with pandas.read_csv, which
// checks them against each other and against the job's EMA file.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <cstdio>
#include <string>
#include <vector>

#include "job_model.hpp"
#include "support/support.hpp"
#include "system/system.hpp"
#include "tables/year_fixtures.hpp"

namespace tables_test {
namespace {

using testing_support::TempDir;

const char* const kPython = "/usr/bin/python3";
const std::string kScript = PROXSCREEN_SOURCE_DIR "/tests/tables/read_tables.py";

struct Script {
  int status = -1;
  std::string out;
};

Script run(const std::string& command) {
  Script r;
#ifdef _WIN32
  (void)command;
#else
  FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (p == nullptr) return r;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  const int st = ::pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
#endif
  return r;
}

bool pandas_available() {
  static const bool yes = run(std::string(kPython) + " -c 'import pandas'").status == 0;
  return yes;
}

// A year of the four sites in which nothing has comparisons.
const Year kFourEmpty{
    5, "1998",
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {-1, -1, -1, -1},
    {0, 0, 0, 0},
    {0, 0, 0, 0},
    {0, 0, 0, 0},
    {},
};

// The EMA file of the three years, records as the reduced-matrix writer
// lays them out: label I6, 4X, A8; count I6; statuses 30I4; rows
// I6, 1X, A8, 1X, (T17, 10E16.8).
const std::string kEma = testing_support::join({
    //       1         2         3         4         5         6         7         8
    //345678901234567890123456789012345678901234567890123456789012345678901234567890
    "     3     4     1     1     3     3    10",
    "Hand-made job",
    "     W     C     C     N",
    "     3    1996    ",
    "     2",
    "   1   1   0  -1",
    "     1 Wagga      0.99900000E+00",
    "     2 Moree      0.25000000E+00  0.99900000E+00",
    "     4    1997    ",
    "     4",
    "   1   1   1   1",
    "     1 Wagga      0.10000000E+01",
    "     2 Moree      0.50000000E+00  0.10000000E+01",
    "     3 Parkes     0.75000000E+00  0.25000000E+00  0.10000000E+01",
    "     4 Cowra      0.75000000E+00  0.25000000E+00 -0.50000000E+00  0.10000000E+01",
    "     5    1998    ",
    "     0",
    "  -1  -1  -1  -1",
});

class PandasClient : public testing::Test {
 protected:
  void SetUp() override {
    if (testing_support::kWindows) GTEST_SKIP() << "no /usr/bin/python3 with pandas on Windows";
    if (!pandas_available()) GTEST_SKIP() << kPython << " cannot import pandas (Debian package python3-pandas)";
    base_ = dir_.file("job");
    record::OutStream pairs(record::Role::Pairs, 1 << 17), locations(record::Role::Locations, 1 << 17);
    pairs.attach(sys::open_output(base_ + ".pairs.csv").fd, base_ + ".pairs.csv", true);
    locations.attach(sys::open_output(base_ + ".locations.csv").fd, base_ + ".locations.csv", true);
    MatrixFiles matrices(base_);
    write_tables(kFourSites, {&kCowraLeftOut, &kAllRetained, &kFourEmpty}, pairs, locations, matrices);
    pairs.close();
    locations.close();
  }
  Script read_tables(const std::string& ema = {}) {
    return run(std::string(kPython) + " " + kScript + " " + base_ + (ema.empty() ? "" : " " + ema));
  }
  // The file with its first `from` replaced by `to`.
  void tamper(const std::string& path, const std::string& from, const std::string& to) {
    std::string text = testing_support::slurp(path);
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    const std::string name = path.substr(dir_.path().size() + 1);
    dir_.write(name, text);
  }

  TempDir dir_;
  std::string base_;
};

TEST_F(PandasClient, ReadsBothTablesAndAgreesWithTheEmaFile) {
  const Script alone = read_tables();
  EXPECT_EQ(alone.status, 0) << alone.out;
  EXPECT_NE(alone.out.find("18 pair rows, 12 location rows"), std::string::npos) << alone.out;
  dir_.write("job.EMA", kEma);
  const Script with_ema = read_tables(dir_.file("job.EMA"));
  EXPECT_EQ(with_ema.status, 0) << with_ema.out;
}

// The checks find faults: a table that contradicts itself, and an EMA file
// that contradicts the tables.
TEST_F(PandasClient, FindsDisagreements) {
  struct Case {
    const char* what;
    const char* file;  // in the job's folder
    std::string from, to;
    const char* found;  // part of the script's report
  };
  const Case cases[] = {
      {"a cell in the reduced matrix with an eliminated location", "job.pairs.csv",
       "1996,3,1,1,Wagga,3,Parkes,r,0.5,6,1,1,0", "1996,3,1,1,Wagga,3,Parkes,r,0.5,6,1,1,1",
       "in_reduced differs from the statuses"},
      {"a value shown for an empty cell", "job.pairs.csv", "1996,3,1,2,Moree,3,Parkes,r,NA,0,0,0,0",
       "1996,3,1,2,Moree,3,Parkes,r,0.5,0,0,0,0", "value is not NA exactly where n_years is 0"},
      {"a wrong nearest partner", "job.locations.csv", "0.875,0.875,0.875,1,Wagga", "0.875,0.875,0.875,2,Moree",
       "block 1 location 4: nearest 2.0, pairs give 1"},
      {"a reason without an elimination", "job.locations.csv", "1996,3,1,2,Moree,retained,NA,NA,NA,NA,NA,NA",
       "1996,3,1,2,Moree,retained,NA,NA,NA,NA,NA,why", "block 1: reason not set exactly for the eliminated"},
      {"a reason the rule does not give", "job.locations.csv", "\"fewest year comparisons (1)",
       "\"fewest year comparisons (2)", "block 1 location 3: reason"},
      {"a group of one site", "job.locations.csv", "0.25,0.25,0.25,1,Wagga,Moree,NA", "0.25,0.25,0.25,1,Wagga,Moree,1",
       "block 1: groups of one site [1]"},
      {"a label the matrix file does not have", "job.locations.csv", "0.25,0.25,0.25,1,Wagga,Moree,NA",
       "0.25,0.25,0.25,1,Wagga,Moree (2),NA", "block 1: label column ['Wagga', 'Moree (2)']"},
      {"an r that is not the correlation shown", "job.pairs.csv", "1996,3,1,1,Wagga,2,Moree,r,0.25,8,2,1,1,0.25,",
       "1996,3,1,1,Wagga,2,Moree,r,0.25,8,2,1,1,0.35,", "r differs from the value of a correlation"},
      {"evidence for an empty cell", "job.pairs.csv", "1996,3,1,2,Moree,3,Parkes,r,NA,0,0,0,0,NA,",
       "1996,3,1,2,Moree,3,Parkes,r,NA,0,0,0,0,0.5,", "evidence shown for an empty cell"},
      {"a matrix value the pairs table does not have", "job.matrix-2.csv", "Wagga,1,0.5,", "Wagga,1,0.55,",
       "matrix of block 2 differs from the pairs table"},
      {"a matrix labelled by numbers", "job.matrix-1.csv", ",Wagga,Moree", ",1,2", "job.matrix-1.csv: labels"},
      {"a status the EMA file does not have", "job.EMA", "   1   1   0  -1", "   1   1  -1  -1",
       "block 1 location 3: EMA status -1, table eliminated"},
      {"a reduced value the pairs table does not have", "job.EMA", "0.25000000E+00  0.99900000E+00",
       "0.25000010E+00  0.99900000E+00", "block 1 cell (2, 1): EMA 0.2500001, table 0.25"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();  // the files afresh
    dir_.write("job.EMA", kEma);
    tamper(dir_.file(c.file), c.from, c.to);
    if (HasFatalFailure()) return;
    const Script r = read_tables(dir_.file("job.EMA"));
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find(c.found), std::string::npos) << r.out;
  }
}

// The bundled example as a user runs it: every check of the script holds,
// the decided counts against the ELM listing and the groups against SciPy
// among them.
TEST(PandasExampleJob, AllChecksHold) {
  if (!pandas_available()) GTEST_SKIP() << kPython << " cannot import pandas (Debian package python3-pandas)";
  const std::string examples = std::string(PROXSCREEN_SOURCE_DIR) + "/examples/";
  TempDir dir;
  dir.write("trial.PRX", testing_support::slurp(examples + "trial.PRX"));
  dir.write("trial.NAQ", testing_support::slurp(examples + "trial.NAQ"));
  testing_support::RunOptions o;
  o.args = {"--tables"};
  ASSERT_EQ(testing_support::run_program(dir.path(), "Y\ntrial\n", o).status, 0);
  const Script s = run(std::string(kPython) + " " + kScript + " " + dir.file("trial") + " " + dir.file("trial.EMA") +
                       " " + dir.file("trial.ELM"));
  EXPECT_EQ(s.status, 0) << s.out;
  EXPECT_NE(s.out.find("45 pair rows, 18 location rows: all checks passed"), std::string::npos) << s.out;
}

// A generated trial run by the program with --tables: pandas reads both
// tables, and every in_reduced flag, retained count, status and reduced value
// agrees with the EMA file of the same run.
TEST(PandasGeneratedJob, TablesAgreeWithTheEmaFileOfTheSameRun) {
  if (!pandas_available()) GTEST_SKIP() << kPython << " cannot import pandas (Debian package python3-pandas)";
  struct Case {
    const char* what;
    bench::JobShape shape;
    std::int32_t eliminated;  // at least, over all years
    std::int32_t no_comparisons;
  };
  const Case cases[] = {
      // Newcomers eliminated in their first year; those yet to join without
      // comparisons.
      {"40 locations, 3 years, a few newcomers", {40, 3, 30, 7, bench::Elimination::Few}, 3, 3},
      // Half of the locations eliminated one by one every year.
      {"30 locations, 2 years, half eliminated", {30, 2, 30, 3, bench::Elimination::Half}, 2 * 15, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bench::JobModel model(c.shape);
    std::string prx = model.prx_head();
    std::int32_t eliminated = 0, no_comparisons = 0;
    for (std::int32_t t = 0; t < c.shape.years; ++t) {
      model.next_year();
      model.append_block(prx);
      eliminated += model.expected_eliminated();
      no_comparisons += c.shape.maxl - model.expected_with_comparisons();
    }
    // The job is of the shape wanted, so the checks below see eliminations.
    EXPECT_GE(eliminated, c.eliminated);
    EXPECT_GE(no_comparisons, c.no_comparisons);

    TempDir dir;
    dir.write("job.PRX", prx);
    dir.write("job.NAQ", model.naq_text());
    testing_support::RunOptions o;
    o.args = {"--tables"};
    const testing_support::RunResult r = testing_support::run_program(dir.path(), "Y\njob\n", o);
    ASSERT_EQ(r.status, 0) << r.err;

    const std::string check = std::string(kPython) + " " + kScript + " " + dir.file("job") + " " +
                              dir.file("job.EMA") + " " + dir.file("job.ELM");
    const Script s = run(check);
    EXPECT_EQ(s.status, 0) << s.out;
    const auto L = static_cast<std::size_t>(c.shape.maxl);
    const std::size_t pairs = static_cast<std::size_t>(c.shape.years) * L * (L - 1) / 2;
    const std::size_t locations = static_cast<std::size_t>(c.shape.years) * static_cast<std::size_t>(c.shape.maxl);
    EXPECT_NE(s.out.find(std::to_string(pairs) + " pair rows, " + std::to_string(locations) + " location rows"),
              std::string::npos)
        << s.out;
    // The counts of each status in the table are those the generator made.
    const std::string counts = run("/usr/bin/python3 -c \"import pandas as pd; t = pd.read_csv('" +
                                   dir.file("job.locations.csv") +
                                   "'); print((t.status == 'eliminated').sum(), (t.status == 'no_comparisons').sum())\"")
                                   .out;
    EXPECT_EQ(counts, std::to_string(eliminated) + " " + std::to_string(no_comparisons) + "\n");

    // The checks see a decided count that is not the ELM listing's: the
    // first elimination's decided_n_years raised by one.
    std::string table = dir.read("job.locations.csv");
    const std::size_t at = table.find(",eliminated,1,");
    ASSERT_NE(at, std::string::npos);
    std::size_t field = at;
    for (int k = 0; k < 5; ++k) field = table.find(',', field + 1);  // to decided_n_years
    const std::size_t end = table.find(',', field + 1);
    const int decided = std::stoi(table.substr(field + 1, end - field - 1));
    table.replace(field + 1, end - field - 1, std::to_string(decided + 1));
    dir.write("job.locations.csv", table);
    const Script tampered = run(check);
    EXPECT_EQ(tampered.status, 1) << tampered.out;
    EXPECT_NE(tampered.out.find("decided counts"), std::string::npos) << tampered.out;
  }
}

}  // namespace
}  // namespace tables_test
