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
#include <map>

#include "faults/fault_support.hpp"

namespace faults {
namespace {

const std::vector<std::string> kBoth = {"--tables", "--report"};

// The added outputs of the named-files path, beside the ELM file listing.out.
const char* const kAdded[] = {"listing.pairs.csv", "listing.locations.csv", "listing.html", "listing.similar.csv",
                              "listing.drop-order.csv"};

// Files of the directory whose names hold ".tmp-": temporary names left
// behind, one a line.
std::string temporary_files(const TempDir& dir) {
  std::string found;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path()))
    if (e.path().filename().string().find(".tmp-") != std::string::npos) found += e.path().string() + "\n";
  return found;
}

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
    // The job stopped: no table stays, under its own name or a temporary
    // one, and the link is left as it was.
    for (const char* table : {"listing.pairs.csv", "listing.matrix-1.csv"}) {
      if (c.link != table) {
        EXPECT_FALSE(std::filesystem::exists(dir.file(table))) << table;
      }
    }
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file(c.link)));
    EXPECT_EQ(temporary_files(dir), "");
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
// long one. The specified files keep whole records, the start of what a
// complete run writes; the other added outputs are not left behind, under
// their own names or temporary ones, and the link stays a link.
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
    EXPECT_FALSE(whole.read(name).empty());
    EXPECT_FALSE(dir.exists(name));
  }
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file(failing)));
  EXPECT_EQ(temporary_files(dir), "");
  EXPECT_TRUE(ends_with(r.err, "; the tables and the report were not written\n")) << r.err;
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

// A job that stops with a fatal error leaves no table and no report: not
// under their own names (an earlier run's files of those names are removed,
// as the three files were emptied when they were opened), not under
// temporary ones; the message says they were not written.
TEST(AddedOutputs, AFailedJobLeavesNone) {
  struct Case {
    const char* what;
    std::string prx;
    std::vector<std::string> args;
    const char* kind;
    const char* note;
    const char* elm_link = nullptr;  // the ELM file a link to this device
    std::int64_t file_size = -1;     // largest file the run may write
  };
  const std::vector<std::string> records(kPrxRecords.begin(), kPrxRecords.begin() + 16);
  const Case cases[] = {
      {"a PRX file cut short in year 2", lines(records), kBoth, "end of file",
       "; the tables and the report were not written"},
      {"an unreadable value in year 2", prx_with(14, "0.25 x"), kBoth, "unreadable value",
       "; the tables and the report were not written"},
      {"tables alone", prx_with(14, "0.25 x"), {"--tables"}, "unreadable value", "; the tables were not written"},
      {"report alone", lines(records), {"--report"}, "end of file", "; the report was not written"},
      {"an ELM file on a full device", long_prx(2), kBoth, "write failed",
       "; the tables and the report were not written", "/dev/full"},
      // Every file of the run is limited: the first to reach the limit stops it.
      {"a file size limit", long_prx(2000), kBoth, "write failed", "; the tables and the report were not written",
       nullptr, 64 * 1024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (testing_support::kWindows && (c.elm_link != nullptr || c.file_size >= 0)) continue;  // POSIX devices and limits
    TempDir dir;
    write_inputs(dir, c.prx, naq_text());
    // An earlier run's added outputs.
    for (const char* name : kAdded) dir.write(name, "an earlier run's file\n");
    if (c.elm_link != nullptr) std::filesystem::create_symlink(c.elm_link, dir.file(kNames[2]));
    RunOptions o;
    o.args = c.args;
    o.file_size = c.file_size;
    const RunResult r = run_program(dir.path(), named_answers(), o);
    expect_fatal(r, {c.kind, "", ""});
    EXPECT_TRUE(ends_with(r.err, std::string(c.note) + "\n")) << r.err;
    // The outputs not asked for are not this job's: they stay.
    const bool tables = contains(testing_support::join(c.args, " "), "--tables");
    const bool report = contains(testing_support::join(c.args, " "), "--report");
    for (const char* name : kAdded) {
      const bool asked = contains(name, ".csv") ? tables : report;
      EXPECT_EQ(dir.exists(name), !asked) << name;
      if (!asked) {
        EXPECT_EQ(dir.read(name), "an earlier run's file\n");
      }
    }
    EXPECT_EQ(temporary_files(dir), "");
  }
}

// A job that fails before its outputs are opened (an input missing, an
// output that would be an input) touches nothing: an earlier run's tables
// and report stay.
TEST(AddedOutputs, AJobStoppedBeforeItsOutputsKeepsAnEarlierRunsFiles) {
  struct Case {
    const char* what;
    std::array<std::string, 5> names;
    const char* folder;  // an added output's name taken by a folder
    std::string err;
  };
  const std::string note = "; the tables and the report were not written\n";
  const Case cases[] = {
      {"a missing NAQ file", {kNames[0], "missing.dat", kNames[2], kNames[3], kNames[4]}, nullptr,
       "proxscreen: missing.dat: cannot open: NAQ file (No such file or directory)" + note},
      {"an ELM file that is the PRX file", {kNames[0], kNames[1], kNames[0], kNames[3], kNames[4]}, nullptr,
       "proxscreen: matrices.dat: cannot open: ELM file (the same file as the PRX file \"matrices.dat\")" + note},
      {"a folder where the report goes", kNames, "listing.html",
       "proxscreen: listing.html: cannot open: report file (is a directory)" + note},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    write_inputs(dir, prx_text(), naq_text());
    for (const char* name : kAdded) {
      if (c.folder != nullptr && std::string(name) == c.folder) {
        ASSERT_TRUE(std::filesystem::create_directory(dir.file(name)));
      } else {
        dir.write(name, "an earlier run's file\n");
      }
    }
    const auto before = snapshot(dir.path());
    RunOptions o;
    o.args = kBoth;
    const RunResult r = run_program(dir.path(), named_answers(c.names), o);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(changes(before, snapshot(dir.path())), "");
  }
}

// A job that ends normally: its tables and report replace an earlier run's
// under their own names, as a complete run writes them, and no temporary
// file stays. A refused job's report says why; its tables hold their
// header rows.
TEST(AddedOutputs, TakeTheirNamesWhenTheJobEnds) {
  TempDir fresh;
  write_inputs(fresh, prx_text(), naq_text());
  RunOptions o;
  o.args = kBoth;
  ASSERT_EQ(run_program(fresh.path(), named_answers(), o).status, 0);

  TempDir dir;
  write_inputs(dir, prx_text(), naq_text());
  for (const char* name : kAdded) dir.write(name, "an earlier run's file\n");
  const RunResult r = run_program(dir.path(), named_answers(), o);
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* name : kAdded) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(fresh.read(name).empty());
    EXPECT_EQ(dir.read(name), fresh.read(name));
  }
  EXPECT_EQ(temporary_files(dir), "");

  // Refused: the NAQ file counts 3 locations.
  TempDir refused;
  write_inputs(refused, prx_text(), "Fault test job\n2 3 1\n");
  for (const char* name : kAdded) refused.write(name, "an earlier run's file\n");
  const RunResult q = run_program(refused.path(), named_answers(), o);
  EXPECT_EQ(q.status, 3);
  const std::string line =
      "proxscreen: labels.dat:2: job refused: the NAQ file gives 3 locations, the PRX header 2 (MAXL)";
  EXPECT_EQ(q.err, line + "\n");
  EXPECT_EQ(refused.read(kAdded[0]),
            "year,year_index,block,loc1,loc1_name,loc2,loc2_name,measure,value,n_genotypes,n_locations,n_years,"
            "in_reduced,r,r_low,r_high,year_r,loo_min_r,similar\n");
  EXPECT_EQ(refused.read(kAdded[1]),
            "year,year_index,block,loc,loc_name,status,elimination_order,empty_cells,decided_g_com,decided_l_com,"
            "decided_y_com,reason,g_com,l_com,y_com,years_tested,own_r,partners,mean_value,min_value,max_value,"
            "nearest,nearest_name,label,group\n");
  EXPECT_EQ(refused.read(kAdded[3]),
            "year,year_index,block,loc1,loc1_name,loc2,loc2_name,measure,value,r,r_low,r_high,n_genotypes,"
            "n_locations,n_years,year_r,loo_min_r,in_reduced\n");
  EXPECT_EQ(refused.read(kAdded[4]),
            "year,year_index,block,step,loc,loc_name,nearest,nearest_name,r,r_low,r_high,n_genotypes,n_years,"
            "similar,coverage,smallest_cover,sites_kept\n");
  const std::string page = refused.read(kAdded[2]);
  EXPECT_TRUE(contains(page, "<section id=\"refused\">")) << page;
  EXPECT_TRUE(contains(page, line)) << page;
  EXPECT_EQ(temporary_files(refused), "");
}


// A keep file that names no retained location of the last block ends the
// job with status 2 after its three files are complete: a line names the
// file and the line, and the added outputs go as after a fatal error,
// an earlier run's included. A keep file that cannot be read stops the run
// before any job, touching nothing.
TEST(AddedOutputs, AKeepFileThatNamesNoRetainedLocation) {
  const Outputs complete = complete_run(prx_text(), naq_text());
  TempDir dir;
  write_inputs(dir, prx_text(), naq_text());
  dir.write("keep.txt", "L1\n\nL3\n");
  for (const char* name : kAdded) dir.write(name, "an earlier run's file\n");
  dir.write("listing.keep.csv", "an earlier run's file\n");
  RunOptions o;
  o.args = {"--tables", "--report", "--keep", "keep.txt"};
  const RunResult r = run_program(dir.path(), named_answers(), o);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "proxscreen: keep.txt:3: no retained location of the last block (block 2): \"L3\" is neither a location "
            "number (1 to 2) nor the name of a location; the tables and the report were not written\n");
  for (const char* name : kAdded) EXPECT_FALSE(dir.exists(name)) << name;
  EXPECT_FALSE(dir.exists("listing.keep.csv"));
  EXPECT_EQ(temporary_files(dir), "");
  const Outputs written = read_outputs(dir);
  EXPECT_EQ(written.elm, complete.elm);
  EXPECT_EQ(written.ema, complete.ema);
  EXPECT_EQ(written.mae, complete.mae);

  // The same keep file resolved: the run ends with 0 and a keep table.
  dir.write("keep.txt", "L1\r\n");
  const RunResult kept = run_program(dir.path(), named_answers(), o);
  EXPECT_EQ(kept.status, 0) << kept.err;
  EXPECT_TRUE(dir.exists("listing.keep.csv"));

  TempDir untouched;
  write_inputs(untouched, prx_text(), naq_text());
  const auto before = snapshot(untouched.path());
  o.args = {"--tables", "--keep", "missing.txt"};
  const RunResult q = run_program(untouched.path(), named_answers(), o);
  EXPECT_EQ(q.status, 2);
  EXPECT_EQ(q.err, "proxscreen: missing.txt: cannot open: No such file or directory (the keep file of --keep)\n");
  EXPECT_EQ(q.out, "");
  EXPECT_EQ(changes(before, snapshot(untouched.path())), "");
}

}  // namespace
}  // namespace faults

namespace faults {
namespace {

// The matrix files of listing.out's base in the folder, by name, with their
// content; folders and links of such names are the user's and not listed.
std::map<std::string, std::string> matrix_files(const TempDir& dir) {
  std::map<std::string, std::string> found;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = e.path().filename().string();
    if (name.rfind("listing.matrix-", 0) == 0 && e.is_regular_file() && !e.is_symlink())
      found[name] = testing_support::slurp(e.path().string());
  }
  return found;
}

// Every matrix file beside the job after a run comes from that run: an
// earlier run's of the same base, of a block this run did not reach or does
// not have, is removed, when the run fails in block 3 after an earlier run
// of 3 blocks, when it has fewer blocks, or when it is refused. A file that
// only looks like one (not a block number), a folder of such a name, and a
// run that writes no tables leave them.
TEST(AddedOutputs, MatrixFilesAreAllOfTheLastRun) {
  const std::string three = long_prx(3);
  // Block 3 cut short: its year record and proximities, nothing after them.
  std::vector<std::string> records = kPrxRecords;
  records.insert(records.end(), kPrxRecords.begin() + 2, kPrxRecords.begin() + 5);
  const std::string cut = lines(records);
  struct Case {
    const char* what;
    std::string prx, naq;
    std::vector<std::string> args;
    int status;
    std::string same_as;  // the PRX file of a fresh run whose matrix files these are; empty: none
  };
  const Case cases[] = {
      {"fails in block 3", cut, naq_text(), {"--tables"}, 1, ""},
      {"has 2 blocks", long_prx(2), naq_text(), {"--tables"}, 0, long_prx(2)},
      {"has 3 blocks again", three, naq_text(), kBoth, 0, three},
      {"is refused", three, "Fault test job\n2 3 1\n", {"--tables"}, 3, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    write_inputs(dir, three, naq_text());
    RunOptions o;
    o.args = {"--tables"};
    ASSERT_EQ(run_program(dir.path(), named_answers(), o).status, 0);
    ASSERT_EQ(matrix_files(dir).size(), 3u);
    // An earlier run of more blocks still, and the user's own files.
    dir.write("listing.matrix-7.csv", "an earlier run's block 7\n");
    dir.write("listing.matrix-notes.csv", "the user's notes\n");
    dir.write("listing.matrix-2.csv.bak", "the user's copy\n");
    ASSERT_TRUE(std::filesystem::create_directory(dir.file("listing.matrix-9.csv")));

    write_inputs(dir, c.prx, c.naq);
    o.args = c.args;
    const RunResult r = run_program(dir.path(), named_answers(), o);
    EXPECT_EQ(r.status, c.status) << r.err;
    std::map<std::string, std::string> want = {{"listing.matrix-notes.csv", "the user's notes\n"},
                                               {"listing.matrix-2.csv.bak", "the user's copy\n"}};
    if (!c.same_as.empty()) {
      TempDir fresh;
      write_inputs(fresh, c.same_as, naq_text());
      ASSERT_EQ(run_program(fresh.path(), named_answers(), o).status, 0);
      want.merge(matrix_files(fresh));
    }
    EXPECT_EQ(matrix_files(dir), want);
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("listing.matrix-9.csv")));
    EXPECT_EQ(temporary_files(dir), "");
  }
  // Without --tables a run has no matrix files of its own: an earlier run's
  // stay as they were.
  TempDir dir;
  write_inputs(dir, three, naq_text());
  RunOptions o;
  o.args = {"--tables"};
  ASSERT_EQ(run_program(dir.path(), named_answers(), o).status, 0);
  const auto before = matrix_files(dir);
  write_inputs(dir, long_prx(2), naq_text());
  o.args = {"--report"};
  EXPECT_EQ(run_program(dir.path(), named_answers(), o).status, 0);
  EXPECT_EQ(matrix_files(dir), before);
}

}  // namespace
}  // namespace faults
