// The program as scripts run it: exit statuses with their one line on
// standard error, jobs given as arguments against the dialogue, the quiet
// console, and the warnings for likely mistakes, which reach standard error
// only and leave the console and the three files as they would be without
// them.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/reference.hpp"
#include "support/support.hpp"

namespace {

using testing_support::RunOptions;
using testing_support::RunResult;
using testing_support::slurp;
using testing_support::TempDir;

std::string example(const char* ext) {
  return slurp(std::string(PROXSCREEN_SOURCE_DIR) + "/examples/trial." + ext);
}

// The lines of standard error, each without its LF.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> v;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t lf = text.find('\n', start);
    v.push_back(text.substr(start, lf == std::string::npos ? std::string::npos : lf - start));
    if (lf == std::string::npos) break;
    start = lf + 1;
  }
  return v;
}

std::vector<std::string> files_in(const std::string& dir) {
  std::vector<std::string> v;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
    v.push_back(e.path().lexically_relative(dir).string());
  std::sort(v.begin(), v.end());
  return v;
}

// The example job warns of its one location name longer than 8 characters:
// location 5 stands on record 10 of the NAQ file (title, counts, 3 years).
const std::string kExampleWarning =
    "proxscreen: trial.NAQ:10: warning: location 5 \"Roseworthy\" has 10 letters; only the first 8 count: \"Rosewort\"";

// A job of 2 locations, 1 genotype and 1 year, records numbered:
//   1 header, 2 options, 3 year, 4-5 PII, 6-7 EII, 8-9 ZII, 10-11 KII.
const std::string kSmallPrx =
    "1 2 1 1 1\n     W     C     C     N\n1\n1.0\n0.5 2.0\n4 4\n4 4 4\n2 2\n2 2 2\n1 1\n1 1 1\n";
const std::string kSmallNaq = "Small\n1 2 1\nY1\nL1\nL2\nG1\n";

// ---------------------------------------------------------------------------
// Exit statuses: 0 done, 1 a fatal error, 2 a wrong command line, 3 a refused
// job; several jobs: 1 beats 3 beats 0.

TEST(Cli, ExitStatuses) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> files;
    std::vector<std::string> args;
    std::string input;  // standard input
    int status;
    std::vector<std::string> err;  // standard error, line by line
  };
  const std::string example_prx = example("PRX"), example_naq = example("NAQ");
  ASSERT_FALSE(example_prx.empty());
  const std::map<std::string, std::string> trial = {{"trial.PRX", example_prx}, {"trial.NAQ", example_naq}};
  auto with = [&](std::map<std::string, std::string> more) {
    more.insert(trial.begin(), trial.end());
    return more;
  };
  const std::string options = "     W     C     C     N\n";
  const Case cases[] = {
      {"a job to its end", trial, {"trial"}, "", 0, {kExampleWarning}},
      {"the dialogue to its end", trial, {}, "Y\ntrial\n", 0, {kExampleWarning}},
      {"the job's own PRX name", trial, {"trial.PRX"}, "", 0, {kExampleWarning}},
      {"help", {}, {"--help"}, "", 0, {}},
      {"version", {}, {"--version"}, "", 0, {}},
      // Fatal errors.
      {"cannot open", {}, {"missing"}, "", 1,
       {"proxscreen: missing.PRX: cannot open: PRX file (No such file or directory)"}},
      {"an output that is an input", {{"x.PRX", kSmallPrx}, {"x.NAQ", kSmallNaq}}, {}, "N\nx.PRX\nx.NAQ\nx.NAQ\ne\nm\n", 1,
       {"proxscreen: x.NAQ: cannot open: ELM file (the same file as the NAQ file \"x.NAQ\")"}},
      // The last record read is 4; the end is met on the record after it.
      {"end of file", {{"j.PRX", "1 2 1 1 1\n" + options + "1\n1.0\n"}, {"j.NAQ", kSmallNaq}}, {"j"}, "", 1,
       {"proxscreen: j.PRX:5: end of file: year 1 (Y1): the proximities (PII) end in row 2 of 2, before its first "
        "value; the year block of the PRX file is incomplete"}},
      {"unreadable value", {{"j.PRX", "1 2 x 1 1\n"}, {"j.NAQ", kSmallNaq}}, {"j"}, "", 1,
       {"proxscreen: j.PRX:1: unreadable value: PRX file: \"x\" (integer expected)"}},
      {"value out of range", {{"j.PRX", "1 2 1 1 1\n" + options + "2\n"}, {"j.NAQ", kSmallNaq}}, {"j"}, "", 1,
       {"proxscreen: j.PRX:3: value out of range: PRX file: \"2\" (year index outside 1 to 1)"}},
      {"write failed", {{"x.PRX", kSmallPrx}, {"x.NAQ", kSmallNaq}}, {}, "N\nx.PRX\nx.NAQ\n/dev/full\ne\nm\n", 1,
       {"proxscreen: /dev/full: write failed: ELM file (No space left on device)"}},
      // Wrong command lines: one line, nothing run.
      {"an unknown option", trial, {"-x", "trial"}, "", 2, {"proxscreen: unknown option '-x'. Try 'proxscreen --help'."}},
      {"an unknown long option", trial, {"--bogus"}, "", 2,
       {"proxscreen: unknown option '--bogus'. Try 'proxscreen --help'."}},
      {"a value to an option", trial, {"--quiet=yes", "trial"}, "", 2,
       {"proxscreen: option '--quiet' takes no value. Try 'proxscreen --help'."}},
      {"an empty JOB", trial, {"trial", ""}, "", 2,
       {"proxscreen: empty JOB argument (argument 2). Try 'proxscreen --help'."}},
      {"one capacity", trial, {"--workspace", "5", "trial"}, "", 2,
       {"proxscreen: option '--workspace' takes 'auto' or three whole numbers DZ,MZ,AZ, not '5'. Try 'proxscreen "
        "--help'."}},
      {"capacities that are no numbers", trial, {"trial", "--workspace", "x,y,z"}, "", 2,
       {"proxscreen: option '--workspace' takes 'auto' or three whole numbers DZ,MZ,AZ, not 'x,y,z'. Try "
        "'proxscreen --help'."}},
      {"a negative capacity", trial, {"--workspace=300000,-1,1500", "trial"}, "", 2,
       {"proxscreen: option '--workspace' takes 'auto' or three whole numbers DZ,MZ,AZ, not '300000,-1,1500'. Try "
        "'proxscreen --help'."}},
      {"no memory limit", trial, {"trial", "--memory-limit"}, "", 2,
       {"proxscreen: option '--memory-limit' needs a value. Try 'proxscreen --help'."}},
      {"the workspace sized to the job", trial, {"--workspace", "auto", "trial"}, "", 0, {kExampleWarning}},
      {"a memory limit", trial, {"--memory-limit", "64M", "trial"}, "", 0, {kExampleWarning}},
      // Refusals, worked out by hand: MAXL 682 needs MZ 3 x 232903 + 4 x 682
      // + 1 = 701438.
      {"workspace too small", {{"big.PRX", "3 682 12 1 3\n"}, {"big.NAQ", ""}}, {"big"}, "", 3,
       {"proxscreen: big.PRX:1: job refused: workspace too small: MZ needs 701438 and has 700000; at most 681 "
        "locations with the present workspace, and this job has 682; run with --workspace auto to size the workspace to this job"}},
      {"a negative dimension", {{"neg.PRX", "3 6 -1 1 3\n"}, {"neg.NAQ", ""}}, {"neg"}, "", 3,
       {"proxscreen: neg.PRX:1: job refused: a negative count in the PRX header: MAXG = -1 (genotypes); a count "
        "is 0 or more"}},
      {"NAQ counts differ", {{"c.PRX", kSmallPrx}, {"c.NAQ", "Small\n1 3 1\n"}}, {"c"}, "", 3,
       {"proxscreen: c.NAQ:2: job refused: the NAQ file gives 3 locations, the PRX header 2 (MAXL)"}},
      {"refused through the dialogue", {{"c.PRX", kSmallPrx}, {"c.NAQ", "Small\n2 2 1\n"}}, {}, "Y\nc\n", 3,
       {"proxscreen: c.NAQ:2: job refused: the NAQ file gives 2 years, the PRX header 1 (MAXY)"}},
      // Several jobs, each ending its own way.
      {"refused, then done: 3", with({{"c.PRX", kSmallPrx}, {"c.NAQ", "Small\n1 3 1\n"}}), {"c", "trial"}, "", 3,
       {"proxscreen: c.NAQ:2: job refused: the NAQ file gives 3 locations, the PRX header 2 (MAXL)",
        kExampleWarning}},
      {"fatal, refused, done: 1", with({{"c.PRX", kSmallPrx}, {"c.NAQ", "Small\n1 3 1\n"}}), {"missing", "c", "trial"},
       "", 1,
       {"proxscreen: missing.PRX: cannot open: PRX file (No such file or directory)",
        "proxscreen: c.NAQ:2: job refused: the NAQ file gives 3 locations, the PRX header 2 (MAXL)",
        kExampleWarning}},
      {"done, then fatal: 1", trial, {"trial", "missing"}, "", 1,
       {kExampleWarning, "proxscreen: missing.PRX: cannot open: PRX file (No such file or directory)"}},
      {"done twice: 0", trial, {"trial", "trial"}, "", 0, {kExampleWarning, kExampleWarning}},
      // --strict: a warning ends the run with 4, below a fatal error and a
      // refusal.
      {"--strict, a job that warned: 4", trial, {"--strict", "trial"}, "", 4, {kExampleWarning}},
      {"--strict through the dialogue: 4", trial, {"--strict"}, "Y\ntrial\n", 4, {kExampleWarning}},
      {"--strict, no warning: 0", {{"x.PRX", kSmallPrx}, {"x.NAQ", kSmallNaq}}, {"x", "--strict"}, "", 0, {}},
      {"--strict, clean then warned: 4", with({{"x.PRX", kSmallPrx}, {"x.NAQ", kSmallNaq}}), {"--strict", "x", "trial"},
       "", 4, {kExampleWarning}},
      {"--strict, warned then refused: 3", with({{"c.PRX", kSmallPrx}, {"c.NAQ", "Small\n1 3 1\n"}}),
       {"--strict", "trial", "c"}, "", 3,
       {kExampleWarning, "proxscreen: c.NAQ:2: job refused: the NAQ file gives 3 locations, the PRX header 2 (MAXL)"}},
      {"--strict, warned then fatal: 1", trial, {"--strict", "trial", "missing"}, "", 1,
       {kExampleWarning, "proxscreen: missing.PRX: cannot open: PRX file (No such file or directory)"}},
      {"--strict, fatal, refused, warned: 1", with({{"c.PRX", kSmallPrx}, {"c.NAQ", "Small\n1 3 1\n"}}),
       {"--strict", "missing", "c", "trial"}, "", 1,
       {"proxscreen: missing.PRX: cannot open: PRX file (No such file or directory)",
        "proxscreen: c.NAQ:2: job refused: the NAQ file gives 3 locations, the PRX header 2 (MAXL)",
        kExampleWarning}},
      {"a value to --strict", trial, {"--strict=yes", "trial"}, "", 2,
       {"proxscreen: option '--strict' takes no value. Try 'proxscreen --help'."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Windows has no device that is always full like /dev/full; the fault
    // tests give that system its own cases.
    if (testing_support::kWindows && c.input.find("/dev/full") != std::string::npos) continue;
    TempDir dir;
    for (const auto& [name, content] : c.files) dir.write(name, content);
    RunOptions opt;
    opt.args = c.args;
    const RunResult r = testing_support::run_program(dir.path(), c.input, opt);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(lines(r.err), c.err);
    if (c.status == 2) {
      EXPECT_EQ(r.out, "");
      std::vector<std::string> before;
      for (const auto& f : c.files) before.push_back(f.first);
      EXPECT_EQ(files_in(dir.path()), before) << "a wrong command line touched a file";
    }
  }
}

// A keep file that names no retained location ends its job with 2: below a
// fatal error, above a refusal (a refused job has no last block to resolve
// the file against, and passes).
TEST(Cli, AKeepFileAmongTheStatusesOfSeveralJobs) {
  struct Case {
    const char* what;
    std::string keep;
    std::vector<std::string> jobs;
    int status;
  };
  const Case cases[] = {
      {"resolved", "Wagga\nMoree\n", {"trial"}, 0},
      {"resolved, and a refusal", "Wagga\n", {"c", "trial"}, 3},
      {"a name of no location", "Nowhere\n", {"trial"}, 2},
      {"a name of no location, and a refusal", "Nowhere\n", {"c", "trial"}, 2},
      {"a name of no location, and a fatal error", "Nowhere\n", {"trial", "missing"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("trial.PRX", example("PRX"));
    dir.write("trial.NAQ", example("NAQ"));
    dir.write("c.PRX", kSmallPrx);
    dir.write("c.NAQ", "Small\n1 3 1\n");
    dir.write("k.txt", c.keep);
    RunOptions opt;
    opt.args = {"-q", "--tables", "--keep", "k.txt"};
    opt.args.insert(opt.args.end(), c.jobs.begin(), c.jobs.end());
    const RunResult r = testing_support::run_program(dir.path(), "", opt);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.err.find("no retained location of the last block") != std::string::npos, c.keep == "Nowhere\n")
        << r.err;
    EXPECT_EQ(dir.exists("trial.keep.csv"), c.keep != "Nowhere\n");
  }
}

TEST(Cli, HelpAndVersionTouchNothing) {
  TempDir dir;
  dir.write("trial.PRX", example("PRX"));
  dir.write("trial.NAQ", example("NAQ"));
  for (const char* arg : {"--help", "-h", "--version"}) {
    SCOPED_TRACE(arg);
    RunOptions opt;
    opt.args = {arg, "trial"};
    const RunResult r = testing_support::run_program(dir.path(), "", opt);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(files_in(dir.path()), (std::vector<std::string>{"trial.NAQ", "trial.PRX"}));
    if (std::string(arg) == "--version") {
      EXPECT_EQ(r.out.rfind("proxscreen ", 0), 0u) << r.out;
      EXPECT_NE(r.out.find("License MIT"), std::string::npos) << r.out;
    } else {
      EXPECT_EQ(r.out.rfind("Usage: proxscreen [OPTIONS] [JOB ...]\n", 0), 0u) << r.out;
    }
  }
}

// A JOB given with its extension in another case names a job whose PRX file
// ends in .prx.PRX: the message says to leave the extension out.
TEST(Cli, ExtensionInAnotherCaseInTheCannotOpenMessage) {
  struct Case {
    std::string arg;
    std::string err;  // empty: the job runs
  };
  const std::string missing = ": cannot open: PRX file (No such file or directory)";
  const Case cases[] = {
      {"trial.prx", "proxscreen: trial.prx.PRX" + missing +
                        "; name the job without its extension: proxscreen trial reads trial.PRX and trial.NAQ\n"},
      {"trial.Prx", "proxscreen: trial.Prx.PRX" + missing +
                        "; name the job without its extension: proxscreen trial reads trial.PRX and trial.NAQ\n"},
      {"sub/trial.pRX", "proxscreen: sub/trial.pRX.PRX" + missing +
                            "; name the job without its extension: proxscreen sub/trial reads sub/trial.PRX and "
                            "sub/trial.NAQ\n"},
      // Not an extension of this program: no hint.
      {"trial.prn", "proxscreen: trial.prn.PRX" + missing + "\n"},
      {".prx", "proxscreen: .prx.PRX" + missing + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    TempDir dir;
    dir.write("trial.PRX", example("PRX"));
    dir.write("trial.NAQ", example("NAQ"));
    RunOptions opt;
    opt.args = {c.arg};
    const RunResult r = testing_support::run_program(dir.path(), "", opt);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
  }
}

// A job name longer than the 50 characters of a typed one runs on its first
// 50; when its files cannot be opened the message says so and shows the
// whole name as given.
TEST(Cli, CutNameInTheCannotOpenMessage) {
  // A name given longer than the 50 characters a name keeps: the message
  // names the file opened, says that the name was cut and shows it whole.
  const std::string job = std::string(55, 'n');  // 50 leave no room for the extension
  const std::string cut = std::string(50, 'n');
  const std::string missing = ": cannot open: PRX file (No such file or directory)";
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string input;
    std::string err;
  };
  const Case cases[] = {
      {"job argument", {job + ".PRX"}, "",
       "proxscreen: " + cut + missing + "; the job name was cut to its first 50 characters, from \"" + job +
           ".PRX\"\n"},
      {"job name typed", {}, "Y\n" + job + "\n",
       "proxscreen: " + cut + missing + "; the job name was cut to its first 50 characters, from \"" + job +
           "\"\n"},
      {"PRX name typed", {}, "N\n" + job + ".PRX\nb.NAQ\nc.ELM\nd.EMA\ne.MAE\n",
       "proxscreen: " + cut + missing + "; the name was cut to its first 50 characters, from \"" + job +
           ".PRX\"\n"},
      {"ELM name typed, in a missing folder", {}, "N\nt.PRX\nt.NAQ\nno/" + job + ".ELM\nd.EMA\ne.MAE\n",
       "proxscreen: no/" + std::string(47, 'n') +
           ": cannot open: ELM file (No such file or directory); the name was cut to its first 50 characters, "
           "from \"no/" + job + ".ELM\"\n"},
      {"a name of 50 is not cut", {}, "N\n" + cut + "\nb.NAQ\nc.ELM\nd.EMA\ne.MAE\n",
       "proxscreen: " + cut + missing + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("t.PRX", example("PRX"));
    dir.write("t.NAQ", example("NAQ"));
    RunOptions opt;
    opt.args = c.args;
    const RunResult r = testing_support::run_program(dir.path(), c.input, opt);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
  }
}

// ---------------------------------------------------------------------------
// Jobs given as arguments write what the dialogue path writes.

struct Written {
  std::string elm, ema, mae;
};
Written written(const TempDir& dir, const std::string& job) {
  return {dir.read(job + ".ELM"), dir.read(job + ".EMA"), dir.read(job + ".MAE")};
}

TEST(Cli, JobArgumentsWriteWhatTheDialogueWrites) {
  const std::string prx = example("PRX"), naq = example("NAQ");
  // The dialogue, job by job, in a folder of its own.
  TempDir typed;
  std::filesystem::create_directory(typed.file("trials"));
  typed.write("trials/north.PRX", prx);
  typed.write("trials/north.NAQ", naq);
  typed.write("trials/south.PRX", kSmallPrx);
  typed.write("trials/south.NAQ", kSmallNaq);
  const RunResult north = testing_support::run_program(typed.path(), "Y\ntrials/north\n");
  const RunResult south = testing_support::run_program(typed.path(), "Y\ntrials/south\n");
  ASSERT_EQ(north.status, 0) << north.err;
  ASSERT_EQ(south.status, 0) << south.err;
  const std::string dialogue = testing_support::default_dialogue();
  ASSERT_EQ(north.out.rfind(dialogue, 0), 0u);
  ASSERT_EQ(south.out.rfind(dialogue, 0), 0u);
  const std::string console = north.out.substr(dialogue.size()) + south.out.substr(dialogue.size());

  struct Case {
    const char* what;
    std::vector<std::string> args;
    bool quiet;
  };
  const Case cases[] = {
      {"names", {"trials/north", "trials/south"}, false},
      {"PRX files as a shell lists them", {"trials/north.PRX", "trials/south.PRX"}, false},
      {"quiet", {"-q", "trials/north.PRX", "trials/south"}, true},
      {"quiet, long and last", {"trials/north", "trials/south.PRX", "--quiet"}, true},
      // Jobs the present workspace holds write the same bytes sized to the job.
      {"the workspace sized to the job", {"--workspace", "auto", "trials/north", "trials/south"}, false},
      {"capacities given", {"trials/north", "--workspace=300000,700000,1500", "trials/south"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::filesystem::create_directory(dir.file("trials"));
    dir.write("trials/north.PRX", prx);
    dir.write("trials/north.NAQ", naq);
    dir.write("trials/south.PRX", kSmallPrx);
    dir.write("trials/south.NAQ", kSmallNaq);
    RunOptions opt;
    opt.args = c.args;
    const RunResult r = testing_support::run_program(dir.path(), "", opt);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.quiet ? std::string() : console);
    // Warnings and errors still go to standard error, quiet or not.
    EXPECT_EQ(r.err, north.err + south.err);
    for (const char* job : {"trials/north", "trials/south"}) {
      const Written got = written(dir, job), want = written(typed, job);
      EXPECT_EQ(got.elm, want.elm) << job;
      EXPECT_EQ(got.ema, want.ema) << job;
      EXPECT_EQ(got.mae, want.mae) << job;
    }
  }
}

// A refused job stops with its line; the next job still runs and writes
// what it writes alone.
TEST(Cli, RefusedJobThenTheNext) {
  TempDir dir;
  dir.write("big.PRX", "3 700 12 1 3\n");
  dir.write("big.NAQ", "");
  dir.write("trial.PRX", example("PRX"));
  dir.write("trial.NAQ", example("NAQ"));
  RunOptions opt;
  opt.args = {"big", "trial"};
  const RunResult r = testing_support::run_program(dir.path(), "", opt);
  EXPECT_EQ(r.status, 3);
  // MZ: 3 x 245350 + 2800 + 1 = 738851.
  EXPECT_EQ(lines(r.err),
            (std::vector<std::string>{"proxscreen: big.PRX:1: job refused: workspace too small: MZ needs 738851 and "
                                      "has 700000; at most 681 locations with the present workspace, and this job "
                                      "has 700; run with --workspace auto to size the workspace to this job",
                                      kExampleWarning}));
  // The refused job's console and files are as they always were: its header
  // and the dimension report.
  EXPECT_NE(r.out.find(" INCREASE DIMENSION OF MZ ARRAY TO  738851\r\n"), std::string::npos) << r.out;
  const std::string fixtures = std::string(PROXSCREEN_SOURCE_DIR) + "/tests/fixtures/example/trial.";
  EXPECT_EQ(dir.read("trial.ELM"), slurp(fixtures + "ELM"));
  EXPECT_EQ(dir.read("trial.EMA"), slurp(fixtures + "EMA"));
  EXPECT_EQ(dir.read("trial.MAE"), slurp(fixtures + "MAE"));
}

// A job beyond the present workspace: 1500 genotype names with 2 locations
// and 1 year need AZ 1 + 4 + 1500 + 1 = 1506. Refused without the option,
// with the pointer to it; with --workspace auto it runs, and its tables,
// which hold no genotype, are those of the same job with 1 genotype.
TEST(Cli, AddedOutputsOfAJobBeyondThePresentWorkspace) {
  std::string many_prx = kSmallPrx, many_naq = "Small\n1 2 1500\nY1\nL1\nL2\n";
  many_prx.replace(0, many_prx.find('\n'), "1 2 1500 1 1");
  for (int g = 1; g <= 1500; ++g) many_naq += "G" + std::to_string(g) + "\n";
  TempDir dir;
  dir.write("many.PRX", many_prx);
  dir.write("many.NAQ", many_naq);
  dir.write("one.PRX", kSmallPrx);
  dir.write("one.NAQ", kSmallNaq);

  RunOptions opt;
  opt.args = {"--tables", "--report", "many"};
  const RunResult refused = testing_support::run_program(dir.path(), "", opt);
  EXPECT_EQ(refused.status, 3);
  EXPECT_EQ(lines(refused.err),
            (std::vector<std::string>{"proxscreen: many.PRX:1: job refused: workspace too small: AZ needs 1506 and "
                                      "has 1500; 1 year and 1500 genotypes leave no room for locations in the "
                                      "present workspace; run with --workspace auto to size the workspace to this "
                                      "job"}));

  opt.args = {"--tables", "--report", "--workspace", "auto", "many", "one"};
  const RunResult sized = testing_support::run_program(dir.path(), "", opt);
  EXPECT_EQ(sized.status, 0) << sized.err;
  EXPECT_EQ(sized.err, "");
  // The dimension report shows the AZ capacity used.
  EXPECT_NE(dir.read("many.ELM").find(" PRESENT DIMENSIONS:  DZ=300000 Z=     1 MZ=700000 AZ=  1506\r\n"),
            std::string::npos);
  EXPECT_FALSE(dir.read("many.pairs.csv").empty());
  EXPECT_EQ(dir.read("many.pairs.csv"), dir.read("one.pairs.csv"));
  EXPECT_EQ(dir.read("many.locations.csv"), dir.read("one.locations.csv"));
  const std::string report = dir.read("many.html");
  EXPECT_NE(report.find("1500"), std::string::npos);
  EXPECT_NE(report.find("</html>"), std::string::npos);
}

// A job named with letters beyond ASCII, given on the command line: the
// files the user sees under that name are the ones read and written (on
// Windows the name reaches the system as UTF-16), and a message shows the
// name as typed.
TEST(Cli, JobNameWithAccentedLetters) {
  TempDir dir;
  const std::string job = "Z\xC3\xBCrich \xC3\xA9t\xC3\xA9";  // "Zürich été"
  dir.write(job + ".PRX", example("PRX"));
  dir.write(job + ".NAQ", example("NAQ"));
  RunOptions opt;
  opt.args = {job + ".PRX"};
  const RunResult r = testing_support::run_program(dir.path(), "", opt);
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string fixtures = std::string(PROXSCREEN_SOURCE_DIR) + "/tests/fixtures/example/trial.";
  EXPECT_EQ(dir.read(job + ".ELM"), slurp(fixtures + "ELM"));
  EXPECT_EQ(dir.read(job + ".EMA"), slurp(fixtures + "EMA"));
  EXPECT_EQ(dir.read(job + ".MAE"), slurp(fixtures + "MAE"));

  // Named so that its ELM file would be its PRX file: refused, naming both
  // as typed.
  TempDir clash;
  clash.write(job + ".PRX", example("PRX"));
  clash.write(job + ".NAQ", example("NAQ"));
  const RunResult c = testing_support::run_program(
      clash.path(), "N\n" + job + ".PRX\n" + job + ".NAQ\n" + job + ".PRX\nx.EMA\nx.MAE\n");
  EXPECT_EQ(c.status, 1);
  EXPECT_EQ(c.err, "proxscreen: " + job + ".PRX: cannot open: ELM file (the same file as the PRX file \"" + job +
                       ".PRX\")\n");
  EXPECT_EQ(clash.read(job + ".PRX"), example("PRX"));
}

// ---------------------------------------------------------------------------
// Warnings: one line each on standard error, bounded; the three files are
// the reference implementation's for the same input, and the console is
// the one of the same input run with no warning to give. A warning changes
// no byte of them, with --strict or without; --strict ends the run with
// status 4 when there was one.

TEST(Cli, WarningsReachStandardErrorOnly) {
  struct Case {
    const char* what;
    std::string prx, naq;
    std::vector<std::string> err;
    // The input as the reference reads it, when it differs: the reference
    // takes no commas and no byte-order mark, and a single comma is a
    // separator like a blank.
    std::string reference_prx = {};
    std::string reference_naq = {};
  };
  const std::string head = "1 2 1 1 1\n";
  const std::string block = "1\n1.0\n0.5 2.0\n4 4\n4 4 4\n2 2\n2 2 2\n1 1\n1 1 1\n";
  // The block with PII row 2 (record 5) as given.
  auto block_with_row2 = [](const std::string& row2) {
    return "1\n1.0\n" + row2 + "\n4 4\n4 4 4\n2 2\n2 2 2\n1 1\n1 1 1\n";
  };
  auto options = [](const char* letters) {
    std::string r;
    for (const char* p = letters; *p; ++p) r += std::string("     ") + *p;
    return r + "\n";
  };
  const std::string bom = "\xEF\xBB\xBF";
  const std::string bom_line = "warning: file starts with a UTF-8 byte-order mark; it is skipped";
  // Weighted averages over the genotype counts, 4 in every cell: row 1 1.0
  // gives 0.25, row 2 0.5 2.0 gives 0.125 and 0.5.
  const Case cases[] = {
      {"no warning", kSmallPrx, kSmallNaq, {}},
      {"R asks for SEDs", head + options("WRCN") + block, kSmallNaq, {}},
      {"lower-case w", head + options("wCCN") + block, kSmallNaq,
       {"proxscreen: job.PRX:2: warning: WEIGHT (column 6) is \"w\": lower case is taken as not W, so the averages "
        "are unweighted (by the location comparisons); write W for weighted averages"}},
      {"S for PRXTYP and a lower-case z", head + options("WSCz") + block, kSmallNaq,
       {"proxscreen: job.PRX:2: warning: PRXTYP (column 12) is \"S\": no conversion to SEDs: only R converts "
        "correlations to SEDs, whatever the label \"SED (S) or COR (C)\" suggests",
        // Each option has a line of its own.
        "proxscreen: job.PRX:2: warning: CORTYP (column 24) is \"z\": lower case is taken as not Z, so averaged z "
        "values are not transformed back to correlations; write Z to transform them"}},
      {"a full square row", head + options("WCCN") + "1\n1.0 9.5\n0.5 2.0\n4 4\n4 4 4\n2 2\n2 2 2\n1 1\n1 1 1\n",
       kSmallNaq,
       {"proxscreen: job.PRX:4: warning: year 1 (Y1): values left over after row 1 of the proximities (PII) was "
        "filled are ignored: \"9.5\"; each row begins on a new record, so a full square matrix gives its lower "
        "triangle"}},
      // 1,5 fills row 1 with 1 and leaves 5: the comma says why, no line
      // for the values left over.
      {"a decimal comma ending a row", head + options("WCCN") + "1\n1,5\n0.5 2.0\n4 4\n4 4 4\n2 2\n2 2 2\n1 1\n1 1 1\n",
       kSmallNaq,
       {"proxscreen: job.PRX:4: warning: \"1,5\" reads as the value 1, and 5 is left over: a decimal comma? Numbers "
        "take a point (row 1 of the proximities (PII), year 1 (Y1))"},
       head + options("WCCN") + "1\n1 5\n0.5 2.0\n4 4\n4 4 4\n2 2\n2 2 2\n1 1\n1 1 1\n"},
      // 0,5 2.0 reads as 0 and 5, which shifts the row: its own cell is
      // 5 / 4 = 1.25, no correlation.
      {"a decimal comma inside a row", head + options("WCCN") + block_with_row2("0,5 2.0"), kSmallNaq,
       {"proxscreen: job.PRX:5: warning: \"0,5\" reads as the two values 0 and 5: a decimal comma? Numbers take a "
        "point (row 2 of the proximities (PII), year 1 (Y1))",
        "proxscreen: job.PRX:5: warning: year 1 (Y1): correlation 1.25 outside [-1, 1] in cell (2,2), location 2 "
        "\"L2\" with itself; a correlation lies between -1 and 1"},
       head + options("WCCN") + block_with_row2("0 5 2.0")},
      // Commas between values written with points are separators.
      {"commas between reals", head + options("WCCN") + block_with_row2("0.5,2.0"), kSmallNaq, {},
       head + options("WCCN") + block_with_row2("0.5 2.0")},
      // 6.0 / 4 = 1.5.
      {"a correlation above 1", head + options("WCCN") + block_with_row2("6.0 2.0"), kSmallNaq,
       {"proxscreen: job.PRX:5: warning: year 1 (Y1): correlation 1.5 outside [-1, 1] in cell (2,1), between "
        "locations 2 \"L2\" and 1 \"L1\"; a correlation lies between -1 and 1"}},
      // r 0.25 and 0.5 on the diagonal, 2.0 / 4 = 0.5 between: SED 0.25 + 0.5
      // - 2 x 0.5 = -0.25.
      {"an SED below 0 after the conversion", head + options("WRCN") + block_with_row2("2.0 2.0"), kSmallNaq,
       {"proxscreen: job.PRX:5: warning: year 1 (Y1): SED -0.25 below 0 in cell (2,1), between locations 2 \"L2\" "
        "and 1 \"L1\"; an SED is never negative: d = Pii + Pjj - 2 Pij is negative where Pij exceeds the mean of "
        "the two locations' own r"}},
      // PRXTYP S without Z: the file holds SEDs; -2.0 / 4 = -0.5.
      {"an SED below 0 as read", head + options("WSCN") + block_with_row2("-2.0 2.0"), kSmallNaq,
       {"proxscreen: job.PRX:2: warning: PRXTYP (column 12) is \"S\": no conversion to SEDs: only R converts "
        "correlations to SEDs, whatever the label \"SED (S) or COR (C)\" suggests",
        "proxscreen: job.PRX:5: warning: year 1 (Y1): SED -0.5 below 0 in cell (2,1), between locations 2 \"L2\" "
        "and 1 \"L1\"; an SED is never negative"}},
      {"letters that leave the measure open", head + options("W CN") + block_with_row2("6.0 2.0"), kSmallNaq,
       {"proxscreen: job.PRX:2: warning: PRXTYP (column 12) is blank: none of R, S or C: no conversion to SEDs",
        "proxscreen: job.PRX:5: warning: year 1 (Y1): correlation 1.5 outside [-1, 1] in cell (2,1), between "
        "locations 2 \"L2\" and 1 \"L1\"; a correlation lies between -1 and 1; the option letters (PRXTYP blank, "
        "CORTYP \"N\") leave open what the values are: they were checked as correlations"}},
      // -1.7E308 over 1 genotype comparison, then 0.25 + 0.5 + 3.4E308: beyond
      // the largest 64-bit real.
      {"a value not finite", head + options("WRCN") + "1\n1.0\n-1.7E308 2.0\n4 4\n4 1 4\n2 2\n2 2 2\n1 1\n1 1 1\n",
       kSmallNaq,
       {"proxscreen: job.PRX:5: warning: year 1 (Y1): correlation -1.7e+308 outside [-1, 1] in cell (2,1), between "
        "locations 2 \"L2\" and 1 \"L1\"; a correlation lies between -1 and 1, and the SEDs are converted from "
        "these values",
        "proxscreen: job.PRX:5: warning: year 1 (Y1): value inf is not a finite number in cell (2,1), between "
        "locations 2 \"L2\" and 1 \"L1\" of the SEDs"}},
      {"a negative count and a negative marginal",
       head + options("UCCN") + "1\n1.0\n0.5 2.0\n4 4\n4 -1 4\n2 2\n-2 2 2\n1 1\n1 1 1\n", kSmallNaq,
       {"proxscreen: job.PRX:7: warning: year 1 (Y1): negative count -1 in cell (2,1) of the genotype comparisons "
        "(EII); counts are used as read",
        "proxscreen: job.PRX:9: warning: year 1 (Y1): negative marginal -2 (l_com) of location 2 in the location "
        "comparisons (ZII); counts are used as read"}},
      {"names cut and the same after the cut", kSmallPrx, "Small\n1 2 1\nY1\nWaite Campus\nWaite Cattle yard\nG1\n",
       {"proxscreen: job.NAQ:4: warning: location 1 \"Waite Campus\" has 12 letters; only the first 8 count: \"Waite Ca\"",
        "proxscreen: job.NAQ:5: warning: location 2 \"Waite Ca\" is the same as location 1 (record 4) after the cut "
        "to 8 characters; the listings cannot tell them apart",
        "proxscreen: job.NAQ: warning: 1 more name cut to 8 characters"}},
      {"a name in UTF-8 cut inside a letter", kSmallPrx, "Small\n1 2 1\nY1\nSankt P\xC3\xB6lten\nL2\nG1\n",
       {"proxscreen: job.NAQ:4: warning: location 1 \"Sankt P\xC3\xB6lten\" has 12 letters; only the first 8 bytes "
        "count: \"Sankt P\" and half of \"\xC3\xB6\""}},
      // A byte-order mark: the files and the console are those of the file
      // without it.
      {"a PRX file with a byte-order mark", bom + kSmallPrx, kSmallNaq, {"proxscreen: job.PRX: " + bom_line}, kSmallPrx},
      {"a NAQ file with a byte-order mark", kSmallPrx, bom + kSmallNaq, {"proxscreen: job.NAQ: " + bom_line}, {},
       kSmallNaq},
      {"both with a byte-order mark", bom + kSmallPrx, bom + kSmallNaq,
       {"proxscreen: job.PRX: " + bom_line, "proxscreen: job.NAQ: " + bom_line}, kSmallPrx, kSmallNaq},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("job.PRX", c.prx);
    dir.write("job.NAQ", c.naq);
    RunOptions opt;
    opt.args = {"job"};
    const RunResult r = testing_support::run_program(dir.path(), "", opt);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lines(r.err), c.err);
    // The files: the reference implementation's for the same input.
    const reference::Job want = reference::run_job(c.reference_prx.empty() ? c.prx : c.reference_prx,
                                                   c.reference_naq.empty() ? c.naq : c.reference_naq);
    const std::string elm = dir.read("job.ELM"), ema = dir.read("job.EMA"), mae = dir.read("job.MAE");
    EXPECT_EQ(elm, want.elm);
    EXPECT_EQ(ema, want.ema);
    EXPECT_EQ(mae, want.mae);
    // The console: the same as the dialogue path's, which is as it always
    // was (the fixtures test it), and free of the warnings.
    const RunResult typed = testing_support::run_program(dir.path(), "Y\njob\n");
    EXPECT_EQ(typed.status, 0);
    EXPECT_EQ(testing_support::default_dialogue() + r.out, typed.out);
    EXPECT_EQ(r.out.find("proxscreen"), std::string::npos);
    EXPECT_EQ(r.out.find("warning"), std::string::npos);
    // The files without the mark give the same console.
    if (!c.reference_naq.empty() || c.prx.rfind(bom, 0) == 0) {
      TempDir plain;
      plain.write("job.PRX", c.reference_prx.empty() ? c.prx : c.reference_prx);
      plain.write("job.NAQ", c.reference_naq.empty() ? c.naq : c.reference_naq);
      const RunResult p = testing_support::run_program(plain.path(), "", opt);
      EXPECT_EQ(p.out, r.out);
      EXPECT_EQ(plain.read("job.ELM"), elm);
      EXPECT_EQ(p.err, "");
    }
    // --strict: status 4 when there was a warning, and not a byte else
    // changed.
    RunOptions strict = opt;
    strict.args = {"--strict", "job"};
    const RunResult s = testing_support::run_program(dir.path(), "", strict);
    EXPECT_EQ(s.status, c.err.empty() ? 0 : 4);
    EXPECT_EQ(s.err, r.err);
    EXPECT_EQ(s.out, r.out);
    EXPECT_EQ(dir.read("job.ELM"), elm);
    EXPECT_EQ(dir.read("job.EMA"), ema);
    EXPECT_EQ(dir.read("job.MAE"), mae);
  }
}

}  // namespace
