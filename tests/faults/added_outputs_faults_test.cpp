// The files of --tables and --report under the same rules as the ELM, EMA
// and MAE files: never written over an input or another output (refused
// before any output is created, or for a matrix file when its block comes),
// and a write that fails stops the run with a message naming the file,
// every file keeping whole lines or records.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <filesystem>

#include "faults/fault_support.hpp"

namespace faults {
namespace {

const std::vector<std::string> kBoth = {"--tables", "--report"};

struct Collision {
  const char* what;
  std::array<std::string, 5> names;  // PRX, NAQ, ELM, EMA, MAE; empty: the default-names path, job "job"
  std::vector<std::string> args;
  // Links laid out beforehand: name, target.
  std::vector<std::pair<std::string, std::string>> links;
  std::string role;   // the added output refused, as the message names it
  std::string shown;  // its name as the message shows it
};

TEST(AddedOutputCollisions, RefusedBeforeAnyOutputIsTouched) {
  const std::string P = "matrices.dat", N = "labels.dat";
  const Collision cases[] = {
      // An input named as an added output of the ELM file's base.
      {"PRX named like the pairs table", {"out.pairs.csv", N, "out.ELM", "out.EMA", "out.MAE"}, {"--tables"}, {},
       "pairs table", "out.pairs.csv"},
      {"NAQ named like the locations table", {P, "out.locations.csv", "out.ELM", "out.EMA", "out.MAE"},
       {"--tables"}, {}, "locations table", "out.locations.csv"},
      {"NAQ named like the report", {P, "out.html", "out.ELM", "out.EMA", "out.MAE"}, {"--report"}, {}, "report",
       "out.html"},
      {"ELM without extension, PRX its report", {"out.html", N, "out", "out.EMA", "out.MAE"}, kBoth, {}, "report",
       "out.html"},
      {"ELM in a folder, PRX there named like the report", {"sub/out.html", N, "sub/out.x", "o.EMA", "o.MAE"},
       {"--report"}, {}, "report", "sub/out.html"},
      // A specified output named as an added one.
      {"EMA named like the pairs table", {P, N, "out.ELM", "out.pairs.csv", "out.MAE"}, {"--tables"}, {},
       "pairs table", "out.pairs.csv"},
      {"MAE named like the report", {P, N, "out.ELM", "out.EMA", "out.html"}, kBoth, {}, "report", "out.html"},
      // Links in place of an added output.
      {"locations table a link to the PRX", {P, N, "out.ELM", "out.EMA", "out.MAE"}, kBoth,
       {{"out.locations.csv", P}}, "locations table", "out.locations.csv"},
      {"report a link to the ELM, not yet created", {P, N, "out.ELM", "out.EMA", "out.MAE"}, {"--report"},
       {{"out.html", "out.ELM"}}, "report", "out.html"},
      {"default names: pairs table a link to job.PRX", {}, {"--tables"}, {{"job.pairs.csv", "job.PRX"}},
       "pairs table", "job.pairs.csv"},
      {"default names: report a link to job.NAQ", {}, kBoth, {{"job.html", "job.NAQ"}}, "report", "job.html"},
  };
  for (const Collision& c : cases) {
    SCOPED_TRACE(c.what);
    // Symbolic links need a privilege on Windows that users lack; the cases
    // without links run there too.
    if (testing_support::kWindows && !c.links.empty()) continue;
    TempDir dir;
    const bool named = !c.names[0].empty();
    ASSERT_TRUE(std::filesystem::create_directory(dir.file("sub")));
    const std::string prx = named ? c.names[0] : "job.PRX", naq = named ? c.names[1] : "job.NAQ";
    dir.write(prx, prx_text());
    dir.write(naq, naq_text());
    for (const auto& [name, target] : c.links) std::filesystem::create_symlink(target, dir.file(name));
    const auto before = snapshot(dir.path());
    RunOptions o;
    o.args = c.args;
    const std::string answers = named ? named_answers(c.names) : testing_support::default_answers("job");
    const RunResult r = run_program(dir.path(), answers, o);
    expect_fatal(r, {"cannot open", c.role, c.shown});
    EXPECT_EQ(changes(before, snapshot(dir.path())), "");
  }
}

// A matrix file is opened when its block comes, under the same test: one
// that is an input or an earlier output stops the job there, naming both,
// and neither is written over.
TEST(MatrixFileCollisions, RefusedWhenItsBlockComes) {
  if (testing_support::kWindows) GTEST_SKIP() << "symbolic links need a privilege on Windows that users lack";
  struct Case {
    const char* what;
    std::string link, target;
    std::string other;  // the file it is, as the message names it
  };
  const Case cases[] = {
      {"the first block's matrix a link to the PRX", "listing.matrix-1.csv", kNames[0], "PRX file"},
      {"the second block's matrix a link to the pairs table", "listing.matrix-2.csv", "listing.pairs.csv",
       "pairs table file"},
      {"the second block's matrix a link to the first's", "listing.matrix-2.csv", "listing.matrix-1.csv",
       "matrix table file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    write_inputs(dir, long_prx(2), naq_text());
    std::filesystem::create_symlink(c.target, dir.file(c.link));
    RunOptions o;
    o.args = {"--tables"};
    const RunResult r = run_program(dir.path(), named_answers(), o);
    expect_fatal(r, {"cannot open", "matrix table", c.link, 0, "the same file as the " + c.other});
    EXPECT_EQ(dir.read(kNames[0]), long_prx(2));
    if (c.target == "listing.matrix-1.csv") {
      const std::string first = dir.read("listing.matrix-1.csv");
      EXPECT_FALSE(first.empty());
      EXPECT_EQ(first.back(), '\n');
    }
  }
}

struct FullCase {
  const char* ext;   // of the added output that fails
  const char* role;  // as the message names it
  int blocks;
  // The tables hand their lines on while the job runs, so a long job stops
  // in its middle; the report is written whole at the end of the job.
  bool stops_mid_job;
};

class AddedOutputOnFullDevice : public ::testing::TestWithParam<FullCase> {};

// The added output is a link to /dev/full: the run stops when it first hands
// text on, at the end of a short job or, for a table, in the middle of a
// long one. The
// specified files keep whole records, the other added files whole lines, all
// of them the start of what a complete run writes.
TEST_P(AddedOutputOnFullDevice, StopsWithWriteFailedNamingTheFile) {
  if (testing_support::kWindows) GTEST_SKIP() << "Windows has no device that is always full like /dev/full";
  const FullCase c = GetParam();
  const std::string prx = long_prx(c.blocks);
  const char* const added[] = {".pairs.csv", ".locations.csv", ".html"};
  RunOptions o;
  o.args = kBoth;

  TempDir whole;
  write_inputs(whole, prx, naq_text());
  const RunResult done = run_program(whole.path(), named_answers(), o);
  ASSERT_EQ(done.status, 0) << done.err;

  TempDir dir;
  write_inputs(dir, prx, naq_text());
  const std::string failing = std::string("listing") + c.ext;  // beside the ELM file listing.out
  std::filesystem::create_symlink("/dev/full", dir.file(failing));
  const RunResult r = run_program(dir.path(), named_answers(), o);
  expect_fatal(r, {"write failed", c.role, failing});

  EXPECT_EQ(dir.read(kNames[0]), prx);
  EXPECT_EQ(dir.read(kNames[1]), naq_text());
  const Outputs got = read_outputs(dir), complete = read_outputs(whole);
  expect_whole_prefixes(got, complete);
  if (c.stops_mid_job) {
    EXPECT_LT(got.elm.size(), complete.elm.size());
  }
  for (const char* ext : added) {
    if (std::string(ext) == c.ext) continue;
    SCOPED_TRACE(ext);
    const std::string name = std::string("listing") + ext;
    const std::string got = dir.read(name), complete = whole.read(name);
    ASSERT_FALSE(complete.empty());
    EXPECT_TRUE(got.empty() || got.back() == '\n') << "ends inside a line: ..." << got.substr(got.size() - 40);
    EXPECT_EQ(complete.compare(0, got.size(), got), 0) << "not the start of the complete run's file";
  }
}

INSTANTIATE_TEST_SUITE_P(EachAddedOutput, AddedOutputOnFullDevice,
                         ::testing::Values(FullCase{".pairs.csv", "pairs table", 2, false},
                                           FullCase{".locations.csv", "locations table", 2, false},
                                           FullCase{".html", "report", 2, false},
                                           // One pair row a block of two locations: the stream's
                                           // buffer is not full before the end of the job.
                                           FullCase{".pairs.csv", "pairs table", 2000, false},
                                           FullCase{".locations.csv", "locations table", 2000, true},
                                           FullCase{".html", "report", 2000, false},
                                           FullCase{".matrix-1.csv", "matrix table", 2, false},
                                           FullCase{".matrix-1.csv", "matrix table", 2000, true}),
                         [](const auto& info) {
                           std::string n = info.param.role;
                           for (char& ch : n)
                             if (ch == ' ') ch = '_';
                           return n + "_" + std::to_string(info.param.blocks) + "_blocks";
                         });

}  // namespace
}  // namespace faults
