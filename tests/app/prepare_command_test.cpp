// proxscreen prepare as users run it: the command line parsed, then the
// built program on tables with each kind of fault (its message and exit
// status, and that nothing under the job's names changed), the summary
// line, a job named prepare still run as `proxscreen -- prepare`, and the
// California table prepared and screened.

#include "app/prepare_command.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/support.hpp"

namespace {

using Args = std::vector<std::string>;
using testing_support::RunOptions;
using testing_support::RunResult;
using testing_support::TempDir;

TEST(PrepareCommand, Parsed) {
  const app::ParsedPrepare plain = app::parse_prepare(Args{"t.csv", "job"});
  ASSERT_TRUE(plain.ok()) << plain.error;
  const prepare::Settings& d = plain.command.settings;
  EXPECT_EQ(d.table, "t.csv");
  EXPECT_EQ(plain.command.job, "job");
  EXPECT_EQ(d.files.prx, "job.PRX");
  EXPECT_EQ(d.files.naq, "job.NAQ");
  EXPECT_EQ(d.files.names, "job.names.csv");
  EXPECT_EQ(d.min_genotypes, 5);
  EXPECT_EQ(d.own_r, 0.999);
  EXPECT_TRUE(d.weighted);
  EXPECT_FALSE(d.correlations);
  EXPECT_FALSE(d.title.has_value());
  for (const auto& c : d.columns) EXPECT_FALSE(c.has_value());

  const app::ParsedPrepare all = app::parse_prepare(
      Args{"--year=Season", "--location", "Site", "--genotype=Entry", "--value", "kg", "--trial", "group",
           "--min-genotypes", "3", "t.csv", "--own-r=0.9", "--unweighted", "--measure", "r", "--title=My trial",
           "out/job.PRX"});
  ASSERT_TRUE(all.ok()) << all.error;
  const prepare::Settings& s = all.command.settings;
  EXPECT_EQ(all.command.job, "out/job");
  EXPECT_EQ(s.files.prx, "out/job.PRX");
  EXPECT_EQ(s.files.names, "out/job.names.csv");
  EXPECT_EQ(s.columns, (prepare::ColumnChoice{"Season", "Site", "Entry", "kg", "group"}));
  EXPECT_EQ(s.min_genotypes, 3);
  EXPECT_EQ(s.own_r, 0.9);
  EXPECT_FALSE(s.weighted);
  EXPECT_TRUE(s.correlations);
  EXPECT_EQ(s.title, "My trial");

  const app::ParsedPrepare dashes = app::parse_prepare(Args{"--", "-t.csv", "-job"});
  ASSERT_TRUE(dashes.ok()) << dashes.error;
  EXPECT_EQ(dashes.command.settings.table, "-t.csv");
  EXPECT_EQ(dashes.command.job, "-job");
  EXPECT_TRUE(app::parse_prepare(Args{"-h"}).command.help);
}

TEST(PrepareCommand, WrongCommandLines) {
  struct Case {
    Args args;
    std::string error;
  };
  const std::string long_job(47, 'j');
  const Case cases[] = {
      {{}, "prepare needs a TABLE and a JOB"},
      {{"t.csv"}, "prepare needs a TABLE and a JOB"},
      {{"t.csv", "a", "b"}, "prepare takes one TABLE and one JOB, and 'b' is a third"},
      {{"--min-genotypes", "0", "t.csv", "j"}, "option '--min-genotypes' takes a whole number of 1 or more, not '0'"},
      {{"--min-genotypes=5x", "t.csv", "j"}, "option '--min-genotypes' takes a whole number of 1 or more, not '5x'"},
      {{"--own-r", "1", "t.csv", "j"}, "option '--own-r' takes a correlation above -1 and below 1, not '1'"},
      {{"--own-r", "nan", "t.csv", "j"}, "option '--own-r' takes a correlation above -1 and below 1, not 'nan'"},
      {{"--measure", "sed2", "t.csv", "j"}, "option '--measure' takes 'r' or 'sed', not 'sed2'"},
      {{"--unweighted=yes", "t.csv", "j"}, "option '--unweighted' takes no value"},
      {{"--weighted", "t.csv", "j"}, "unknown option '--weighted'"},
      {{"-q", "t.csv", "j"}, "unknown option '-q'"},
      {{"t.csv", "j", "--year"}, "option '--year' needs a value"},
      {{"--year=", "t.csv", "j"}, "option '--year' needs a column name"},
      {{"", "j"}, "the TABLE argument is empty"},
      {{"t.csv", ".PRX"}, "the JOB argument names no job"},
      {{"t.csv", long_job},
       "the job name '" + long_job + "' has 47 characters; a job's files keep 46 characters of its name before the "
       "extension"},
      {{"j.NAQ", "j"}, "the table 'j.NAQ' is one of the files the job is prepared into, 'j.NAQ'"},
  };
  for (const Case& c : cases) EXPECT_EQ(app::parse_prepare(c.args).error, c.error) << testing::PrintToString(c.args);
}

RunResult run_in(const TempDir& dir, Args args) {
  RunOptions o;
  o.args = std::move(args);
  return testing_support::run_program(dir.path(), "", o);
}

// 2 years, 3 locations (2014 at Davis and Kern only), 6 genotypes; one
// missing value.
const std::string kTable =
    "year,loc,gen,yield\n"
    "2013,Davis,G1,1\n2013,Davis,G2,2\n2013,Davis,G3,3\n2013,Davis,G4,4\n2013,Davis,G5,5\n"
    "2013,Kern,G1,2\n2013,Kern,G2,1\n2013,Kern,G3,4\n2013,Kern,G4,3\n2013,Kern,G5,5\n2013,Kern,G6,NA\n"
    "2013,Tulare,G1,5\n2013,Tulare,G2,4\n2013,Tulare,G3,3\n2013,Tulare,G4,2\n2013,Tulare,G5,1\n"
    "2014,Davis,G1,1\n2014,Davis,G2,3\n2014,Davis,G3,2\n2014,Davis,G4,5\n2014,Davis,G5,4\n"
    "2014,Kern,G1,1\n2014,Kern,G2,2\n2014,Kern,G3,3\n2014,Kern,G4,4\n2014,Kern,G5,5\n";

TEST(PrepareCommand, SummaryLineAndFiles) {
  TempDir dir;
  dir.write("t.csv", kTable);
  const RunResult r = run_in(dir, {"prepare", "t.csv", "trial"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "Prepared trial.PRX, trial.NAQ and trial.names.csv from t.csv: 2 years, 3 locations, 6 genotypes, 5 "
            "trials; 26 rows, 1 missing value skipped; 4 comparisons, 0 pairs with fewer than 5 common genotypes, 0 "
            "pairs whose means do not vary. Screen them with: proxscreen --tables --report trial\n");
  EXPECT_EQ(dir.read("trial.NAQ"),
            "Prepared from t.csv\n2 3 6\n2013\n2014\nDavis\nKern\nTulare\nG1\nG2\nG3\nG4\nG5\nG6\n");
  EXPECT_EQ(dir.read("trial.PRX").substr(0, 35), "2 3 6 1 2\n     W     R     C     Z\n");
  // The program reads what it prepared without a warning.
  const RunResult screen = run_in(dir, {"-q", "--tables", "--report", "trial"});
  EXPECT_EQ(screen.status, 0);
  EXPECT_EQ(screen.err, "");
  EXPECT_TRUE(dir.exists("trial.html"));
  EXPECT_TRUE(dir.exists("trial.pairs.csv"));
}

// A fault writes nothing: the files of an earlier prepare under the job's
// names stay as they were, and no temporary file is left.
TEST(PrepareCommand, FaultsAndTheirStatus) {
  struct Case {
    const char* what;
    std::string table;
    Args options;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {"no genotype column", "year,loc,variety_no,yield\n2013,Davis,1,2\n", {}, 2,
       "proxscreen: t.csv: no column of the table is named for the genotype (genotype, gen, geno, entry, variety, "
       "cultivar, line); the header's names are \"year\", \"loc\", \"variety_no\", \"yield\"; name the genotype's "
       "column with --genotype COL. Try 'proxscreen prepare --help'.\n"},
      {"a value that is not a number", kTable + "2014,Kern,G6,5.5.5\n", {}, 1,
       "proxscreen: t.csv:28: unreadable value: table file: \"5.5.5\" (column \"yield\": a value is a number with "
       "a point, such as -5.42, .5 or 1e3, or empty, NA, NaN or . where it is missing); nothing was prepared\n"},
      {"a short row", kTable + "2014,Kern\n", {}, 1,
       "proxscreen: t.csv:28: missing field: table file (column \"gen\" is missing: the row has 2 fields and the "
       "header 4); nothing was prepared\n"},
      {"an empty genotype", kTable + "2014,Kern,,3\n", {}, 1,
       "proxscreen: t.csv:28: missing field: table file (column \"gen\" is empty; every row names its genotype); "
       "nothing was prepared\n"},
      {"an empty file", "", {}, 1,
       "proxscreen: t.csv: end of file: table file (the table is empty; it needs a header line and one row for each "
       "plot or genotype mean); nothing was prepared\n"},
      {"a named column that is not there", kTable, {"--trial", "block"}, 2,
       "proxscreen: t.csv: no column of the table is named \"block\" for the trial; the header's names are "
       "\"year\", \"loc\", \"gen\", \"yield\"; name the trial's column with --trial COL. Try 'proxscreen prepare "
       "--help'.\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.write("t.csv", kTable);
    ASSERT_EQ(run_in(dir, {"prepare", "t.csv", "trial"}).status, 0);
    const std::string prx = dir.read("trial.PRX"), naq = dir.read("trial.NAQ"), names = dir.read("trial.names.csv");
    dir.write("t.csv", c.table);
    Args args{"prepare"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {"t.csv", "trial"});
    const RunResult r = run_in(dir, args);
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
    EXPECT_EQ(r.out, "") << c.what;
    EXPECT_EQ(dir.read("trial.PRX"), prx) << c.what;
    EXPECT_EQ(dir.read("trial.NAQ"), naq) << c.what;
    EXPECT_EQ(dir.read("trial.names.csv"), names) << c.what;
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 4u) << c.what << ": a temporary file was left";
  }
}

// A write that fails (a full disk), and a name that cannot be replaced:
// nothing under the job's names changes, and no temporary file is left.
TEST(PrepareCommand, FilesThatCannotBeWritten) {
  if (testing_support::kWindows) GTEST_SKIP() << "a file size limit is a POSIX resource limit";
  TempDir dir;
  dir.write("t.csv", kTable);
  ASSERT_EQ(run_in(dir, {"prepare", "t.csv", "trial"}).status, 0);
  const std::string prx = dir.read("trial.PRX"), naq = dir.read("trial.NAQ");
  dir.write("big.csv", testing_support::slurp(std::string(PROXSCREEN_SOURCE_DIR) + "/examples/california-wheat.csv"));
  RunOptions o;
  o.args = {"prepare", "big.csv", "trial"};
  o.file_size = 4096;
  const RunResult full = testing_support::run_program(dir.path(), "", o);
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.err.rfind("proxscreen: trial.PRX: write failed: PRX file", 0), 0u) << full.err;
  EXPECT_NE(full.err.find("; nothing was prepared\n"), std::string::npos) << full.err;
  EXPECT_EQ(dir.read("trial.PRX"), prx);
  EXPECT_EQ(dir.read("trial.NAQ"), naq);

  std::filesystem::create_directory(dir.file("other.NAQ"));
  const RunResult folder = run_in(dir, {"prepare", "t.csv", "other"});
  EXPECT_EQ(folder.status, 1);
  EXPECT_EQ(folder.err.rfind("proxscreen: other.NAQ: write failed: NAQ file", 0), 0u) << folder.err;
  EXPECT_FALSE(dir.exists("other.PRX"));
  EXPECT_FALSE(dir.exists("other.names.csv"));
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 6u) << "t.csv, big.csv, other.NAQ and the first job's three: no temporary file";
}

TEST(PrepareCommand, SubcommandAndJobNamedPrepare) {
  TempDir dir;
  const RunResult help = run_in(dir, {"prepare", "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, std::string(app::prepare_help_text()));
  const RunResult job = run_in(dir, {"--", "prepare"});
  EXPECT_EQ(job.status, 1);
  EXPECT_EQ(job.err.rfind("proxscreen: prepare.PRX: cannot open: PRX file", 0), 0u) << job.err;
  EXPECT_NE(testing_support::run_program(dir.path(), "", RunOptions{{"--help"}}).out.find("proxscreen prepare"),
            std::string::npos);
  const RunResult wrong = run_in(dir, {"prepare", "--value"});
  EXPECT_EQ(wrong.status, 2);
  EXPECT_EQ(wrong.err, "proxscreen: option '--value' needs a value. Try 'proxscreen prepare --help'.\n");
}

// More locations than the present workspace holds: the command the summary
// line gives sizes the workspace to the job, and screens it.
TEST(PrepareCommand, ALargeJobIsScreenedWithItsWorkspace) {
  TempDir dir;
  std::string table = "year,loc,gen,yield\n";
  for (int l = 1; l <= 682; ++l) {
    for (int g = 1; g <= 5; ++g) table += "2020,L" + std::to_string(l) + ",G" + std::to_string(g) + ',' +
                                          std::to_string((l * g) % 7 + g) + '\n';
  }
  dir.write("t.csv", table);
  const RunResult r = run_in(dir, {"prepare", "t.csv", "big"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string tail = "Screen them with: proxscreen --workspace auto --tables --report big\n";
  ASSERT_GE(r.out.size(), tail.size());
  EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
  const RunResult screen = run_in(dir, {"-q", "--workspace", "auto", "--tables", "--report", "big"});
  EXPECT_EQ(screen.status, 0);
  EXPECT_EQ(screen.err, "");
}

// The bundled real table: from the CSV to the report in two commands.
TEST(PrepareCommand, CaliforniaTable) {
  TempDir dir;
  dir.write("california-wheat.csv",
            testing_support::slurp(std::string(PROXSCREEN_SOURCE_DIR) + "/examples/california-wheat.csv"));
  const RunResult r = run_in(dir, {"prepare", "california-wheat.csv", "wheat"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("14 years, 9 locations, 211 genotypes, 103 trials; 13996 rows, 43 missing values skipped"),
            std::string::npos)
      << r.out;
  const RunResult screen = run_in(dir, {"-q", "--tables", "--report", "wheat"});
  EXPECT_EQ(screen.status, 0);
  EXPECT_EQ(screen.err, "");
  const std::string elm = dir.read("wheat.ELM");
  EXPECT_NE(elm.find("Prepared from california-wheat.csv"), std::string::npos);
  for (const char* f : {"wheat.EMA", "wheat.MAE", "wheat.pairs.csv", "wheat.locations.csv", "wheat.html",
                        "wheat.matrix-14.csv"}) {
    EXPECT_TRUE(dir.exists(f)) << f;
  }
  // names.csv: its header and a row for each year, location and genotype.
  const std::string names = dir.read("wheat.names.csv");
  EXPECT_EQ(names.rfind("table,number,code,name\nyear,1,2005,2005\n", 0), 0u);
  EXPECT_EQ(std::count(names.begin(), names.end(), '\n'), 1 + 14 + 9 + 211);
}

}  // namespace
