// Ctrl+C, Ctrl+Break and the signals that end a run (SIGINT, SIGTERM,
// SIGHUP), sent by the test while the program waits where the test put it:
// in a read of a PRX file the test feeds, in the dialogue, in a write to a
// console nobody reads. The run removes its temporary files, says that it
// was interrupted and what was not written, and ends with 128 + the signal;
// the ELM, EMA and MAE files hold what a fatal error at the same place
// leaves. After a kill that no program can catch, no added output stands
// under its own name, and the next run of the job removes what was left.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/ioctl.h>

#include <climits>
#endif

#include <algorithm>
#include <filesystem>
#include <iostream>

#include "faults/fault_support.hpp"
#include "faults/live_run.hpp"

namespace faults {
namespace {

const std::vector<std::string> kBoth = {"--tables", "--report"};

// The PRX file up to the year record of block 2: the job has screened and
// written block 1 and waits for the proximities of block 2.
std::string prx_to_block_2() {
  return lines(std::vector<std::string>(kPrxRecords.begin(), kPrxRecords.begin() + 12));
}

// The files of the folder whose names hold ".tmp-", one a line.
std::string temporary_files(const TempDir& dir) {
  std::string found;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = e.path().filename().string();
    if (name.find(".tmp-") != std::string::npos) found += name + "\n";
  }
  return found;
}

// The added outputs of listing.out's base that stand under their own
// names, in the order of their names, one a line.
std::string added_outputs(const TempDir& dir) {
  std::vector<std::string> found;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = e.path().filename().string();
    if (name.rfind("listing.", 0) == 0 && name != "listing.out" && name.find(".tmp-") == std::string::npos)
      found.push_back(name);
  }
  std::sort(found.begin(), found.end());
  return testing_support::join(found, "\n");
}

// How many times `part` stands in the file.
int occurrences(const std::string& path, std::string_view part) {
  const std::string text = testing_support::slurp(path);
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

struct Interrupt {
  const char* what;
  int signal;
  std::vector<std::string> args;
  std::string note;  // what the line says after "interrupted"
  std::string kept;  // an earlier run's added outputs that stay: those this run was not asked for
};

// The interrupt comes while the job waits for the rest of its PRX file. The
// run then leaves what a PRX file ending there leaves: the same three
// files, the same console, no table or report (an earlier run's are
// removed too) and no temporary file; only its last line differs.
TEST(Interrupts, WhileTheJobWaitsForItsPrxFile) {
  const Interrupt cases[] = {
      {"Ctrl+C, tables and report", sys::kInterrupt, kBoth, "; the tables and the report were not written", ""},
      {"SIGTERM, tables", sys::kTerminate, {"--tables"}, "; the tables were not written", "listing.html\n"},
      {"SIGHUP, report", sys::kHangUp, {"--report"}, "; the report was not written",
       "listing.matrix-2.csv\nlisting.pairs.csv\n"},
      {"Ctrl+C, no added outputs", sys::kInterrupt, {}, "",
       "listing.html\nlisting.matrix-2.csv\nlisting.pairs.csv\n"},
      {"SIGTERM, tables and report", sys::kTerminate, kBoth, "; the tables and the report were not written", ""},
  };
  std::string not_sent;
  int sent = 0;
  for (const Interrupt& c : cases) {
    SCOPED_TRACE(c.what);
    // The same job on a PRX file that ends where the feed stops.
    TempDir cut;
    write_inputs(cut, prx_to_block_2(), naq_text());
    RunOptions o;
    o.args = c.args;
    const RunResult ended = run_program(cut.path(), named_answers(), o);
    ASSERT_EQ(ended.status, 1) << ended.err;

    TempDir dir, logs;
    dir.write(kNames[1], naq_text());
    for (const char* earlier : {"listing.html", "listing.matrix-2.csv", "listing.pairs.csv"}) {
      dir.write(earlier, "an earlier run's file\n");
    }
    FedInput prx(dir, kNames[0]);
    logs.write("answers", named_answers({prx.name(), kNames[1], kNames[2], kNames[3], kNames[4]}));
    LiveOptions live;
    live.args = c.args;
    live.in = Stream::file(logs.file("answers"));
    live.out = Stream::file(logs.file("console"));
    live.err = Stream::file(logs.file("errors"));
    live.interruptible = true;
    LiveRun run(dir.path(), live);
    prx.feed(prx_to_block_2());
    // The console shows the read of block 2 begin once every byte fed has
    // been taken: the job then waits in its read.
    ASSERT_TRUE(wait_until([&] { return occurrences(logs.file("console"), " Read cummulative matrices\r\n") == 2; }))
        << testing_support::slurp(logs.file("console"));
    if (!run.interrupt(c.signal)) {
      not_sent += std::string(not_sent.empty() ? "" : ", ") + c.what;
      continue;
    }
    ++sent;
    const Ended e = run.wait(20000);
    ASSERT_TRUE(e.done) << "still running 20 s after the interrupt";
    prx.close();
    EXPECT_EQ(e.status, 128 + c.signal);
    EXPECT_EQ(testing_support::slurp(logs.file("errors")), "proxscreen: listing: interrupted" + c.note + "\n");
    const Outputs got = read_outputs(dir), want = read_outputs(cut);
    EXPECT_TRUE(got.elm == want.elm) << testing_support::first_difference(got.elm, want.elm);
    EXPECT_TRUE(got.ema == want.ema) << testing_support::first_difference(got.ema, want.ema);
    EXPECT_TRUE(got.mae == want.mae) << testing_support::first_difference(got.mae, want.mae);
    EXPECT_EQ(testing_support::slurp(logs.file("console")), ended.out);
    EXPECT_EQ(temporary_files(dir), "");
    EXPECT_EQ(added_outputs(dir), c.kept);
  }
  // Windows has no SIGHUP to send (the console window closing), and Wine
  // sends no Ctrl+Break.
  if (sent == 0) GTEST_SKIP() << "no interrupt can be sent on this system";
  if (!not_sent.empty()) std::cout << "not sent on this system: " << not_sent << "\n";
}

// Interrupted in the dialogue, before there is a job: the run says so and
// ends, creating nothing.
TEST(Interrupts, WhileTheDialogueWaits) {
  struct Case {
    const char* what;
    std::string typed;          // the answers typed before the interrupt
    std::string_view prompt;    // the console shows it last
  };
  const Case cases[] = {
      {"at the question", "", testing_support::kQuestion},
      {"at the NAQ name", "N\nmatrices.dat\n", testing_support::kNaqPrompt},
      {"at the job name", "Y\n", testing_support::kJobRequest},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir, logs;
    write_inputs(dir, prx_text(), naq_text());
    const auto before = snapshot(dir.path());
    FedInput console_in(logs, "answers");
    LiveOptions live;
    live.args = kBoth;
    live.in = Stream::file(console_in.name());
    live.out = Stream::file(logs.file("console"));
    live.err = Stream::file(logs.file("errors"));
    live.interruptible = true;
    LiveRun run(dir.path(), live);
    console_in.feed(c.typed);
    ASSERT_TRUE(wait_until([&] { return ends_with(testing_support::slurp(logs.file("console")), c.prompt); }))
        << testing_support::slurp(logs.file("console"));
    if (!run.interrupt(sys::kInterrupt)) GTEST_SKIP() << "no console through which to send Ctrl+C";
    const Ended e = run.wait(20000);
    ASSERT_TRUE(e.done) << "still waiting for an answer 20 s after the interrupt";
    EXPECT_EQ(e.status, 130);
    EXPECT_EQ(testing_support::slurp(logs.file("errors")), "proxscreen: interrupted\n");
    EXPECT_EQ(changes(before, snapshot(dir.path())), "");
  }
}

#ifndef _WIN32
// Interrupted while a write waits: the console goes to a pipe that the test
// never reads, which the job fills and then waits on. The three files hold
// whole records, the start of the complete run's, and nothing is left of
// the tables and the report.
TEST(Interrupts, WhileAWriteWaits) {
  const std::string prx = long_prx(400);
  RunOptions o;
  o.args = kBoth;
  TempDir whole;
  write_inputs(whole, prx, naq_text());
  ASSERT_EQ(run_program(whole.path(), named_answers(), o).status, 0);

  TempDir dir, logs;
  write_inputs(dir, prx, naq_text());
  logs.write("answers", named_answers());
  const std::string console = logs.file("console");
  ASSERT_EQ(::mkfifo(console.c_str(), 0644), 0);
  // Opened first, so that the program's open of the other end returns at
  // once; never read.
  const int reader = ::open(console.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  LiveOptions live;
  live.args = kBoth;
  live.in = Stream::file(logs.file("answers"));
  live.out = Stream::file(console);
  live.err = Stream::file(logs.file("errors"));
  LiveRun run(dir.path(), live);
  // Full: a console statement (at most PIPE_BUF bytes, which a pipe takes
  // whole or not at all) no longer fits. Where Linux names what a process
  // waits in, the job's thread is seen waiting in the write.
  const int capacity = ::fcntl(reader, F_GETPIPE_SZ);
  ASSERT_TRUE(wait_until([&] {
    int held = 0;
    if (::ioctl(reader, FIONREAD, &held) != 0 || held < capacity - PIPE_BUF) return false;
    const std::string waits = testing_support::slurp("/proc/" + std::to_string(run.pid()) + "/wchan");
    return waits.empty() || waits == "0" || contains(waits, "pipe_write");
  })) << "the console pipe never filled";
  ASSERT_TRUE(run.interrupt(sys::kInterrupt));
  const Ended e = run.wait(20000);
  ::close(reader);
  ASSERT_TRUE(e.done) << "still writing 20 s after the interrupt";
  EXPECT_EQ(e.status, 130);
  EXPECT_EQ(testing_support::slurp(logs.file("errors")),
            "proxscreen: listing: interrupted; the tables and the report were not written\n");
  expect_whole_prefixes(read_outputs(dir), read_outputs(whole));
  EXPECT_EQ(temporary_files(dir), "");
  EXPECT_EQ(added_outputs(dir), "");
}
#endif

// Killed where no program can clean up (SIGKILL, TerminateProcess): the
// added outputs stand only under their temporary names, never under their
// own half-written; the next run of the job removes them, and keeps the
// temporary files of a run that still goes on.
TEST(Interrupts, KilledRunLeavesNothingUnderTheOutputsNames) {
  struct Case {
    const char* what;
    std::vector<std::string> rerun;  // the next run's options
  };
  const Case cases[] = {
      {"the next run with the same outputs", kBoth},
      {"the next run without added outputs", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir, logs;
    dir.write(kNames[1], naq_text());
    FedInput prx(dir, kNames[0]);
    logs.write("answers", named_answers({prx.name(), kNames[1], kNames[2], kNames[3], kNames[4]}));
    LiveOptions live;
    live.args = kBoth;
    live.in = Stream::file(logs.file("answers"));
    live.out = Stream::file(logs.file("console"));
    LiveRun run(dir.path(), live);
    prx.feed(prx_to_block_2());
    const std::string matrix = "listing.matrix-1.csv.tmp-" + std::to_string(run.pid());
    ASSERT_TRUE(wait_until([&] {
      return occurrences(logs.file("console"), " Read cummulative matrices\r\n") == 2 && dir.exists(matrix);
    }));
    run.kill();
    ASSERT_TRUE(run.wait(20000).done);
    prx.close();
    EXPECT_EQ(added_outputs(dir), "");
    const std::string left = temporary_files(dir);
    for (const char* added : {"listing.pairs.csv", "listing.locations.csv", "listing.html", "listing.matrix-1.csv"}) {
      EXPECT_TRUE(contains(left, std::string(added) + ".tmp-" + std::to_string(run.pid()) + "\n")) << left;
    }
    // A run of this job that still goes on: this test's own process.
    const std::string running = "listing.pairs.csv.tmp-" + std::to_string(sys::process_id());
    dir.write(running, "a running job's table\n");

    std::filesystem::remove(dir.file(kNames[0]));
    dir.write(kNames[0], prx_text());
    RunOptions o;
    o.args = c.rerun;
    const RunResult next = run_program(dir.path(), named_answers(), o);
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(temporary_files(dir), running + "\n");
    EXPECT_EQ(dir.read(running), "a running job's table\n");
  }
}

}  // namespace
}  // namespace faults
