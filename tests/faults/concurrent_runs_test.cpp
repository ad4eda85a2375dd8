// Two runs at once into the same output names: while one job writes its
// ELM, EMA and MAE files, another run that would write any of them is
// refused before it writes or empties anything, with a line naming the file
// and the first job's process, and the first job's files come out as if it
// had run alone. The lock goes with the process however it ends. The null
// device takes both runs; two runs that share only the base of their added
// outputs both run, and the one that ends last leaves its set whole.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>

#include "faults/fault_support.hpp"
#include "faults/live_run.hpp"

namespace faults {
namespace {

// The first job: its PRX file fed up to block 2, so that it holds its
// files, and its MAE file the null device.
class FirstJob {
 public:
  explicit FirstJob(std::vector<std::string> args = {"--tables"})
      : prx_(dir_, kNames[0]), args_(std::move(args)) {
    dir_.write(kNames[1], naq_text());
    logs_.write("answers", named_answers({prx_.name(), kNames[1], kNames[2], kNames[3],
                                          testing_support::kNullDevice}));
    LiveOptions live;
    live.args = args_;
    live.in = Stream::file(logs_.file("answers"));
    live.out = Stream::file(logs_.file("console"));
    live.err = Stream::file(logs_.file("errors"));
    run_.emplace(dir_.path(), live);
    prx_.feed(std::string_view(prx_text()).substr(0, prx_text().find("\n2\n") + 3));
    // The console shows the read of block 2 begin: the job waits in it.
    const bool waiting = wait_until([&] {
      const std::string console = testing_support::slurp(logs_.file("console"));
      return console.find(" Read cummulative matrices") != console.rfind(" Read cummulative matrices");
    });
    EXPECT_TRUE(waiting) << testing_support::slurp(logs_.file("console"));
  }
  // Feeds the rest and waits for the job's end.
  Ended finish() {
    prx_.feed(std::string_view(prx_text()).substr(prx_text().find("\n2\n") + 3));
    prx_.close();
    return run_->wait(60000);
  }
  const TempDir& dir() const { return dir_; }
  std::string file(std::string_view name) const { return dir_.file(name); }
  std::uint64_t pid() const { return run_->pid(); }
  LiveRun& run() { return *run_; }
  std::string errors() const { return testing_support::slurp(logs_.file("errors")); }

 private:
  TempDir dir_, logs_;
  FedInput prx_;
  std::vector<std::string> args_;
  std::optional<LiveRun> run_;
};

// The added outputs of listing.out's base in the folder, by name, with
// their content. Only they are read: the folder may hold a pipe.
std::map<std::string, std::string> added_of(const std::string& folder) {
  std::map<std::string, std::string> a;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("listing.", 0) == 0 && name != kNames[2]) a[name] = testing_support::slurp(e.path().string());
  }
  return a;
}

// What the first job leaves when it runs alone.
struct Alone {
  Outputs files;
  std::map<std::string, std::string> added;  // its added outputs, by name
};

Alone first_job_alone(const std::vector<std::string>& args) {
  TempDir dir;
  write_inputs(dir, prx_text(), naq_text());
  RunOptions o;
  o.args = args;
  const RunResult r = run_program(dir.path(), named_answers({kNames[0], kNames[1], kNames[2], kNames[3],
                                                             testing_support::kNullDevice}), o);
  EXPECT_EQ(r.status, 0) << r.err;
  return {read_outputs(dir), added_of(dir.path())};
}

TEST(ConcurrentRuns, SecondRunIntoAnOutputOfARunningJobIsRefused) {
  FirstJob first;
  const std::string elm = first.file(kNames[2]), ema = first.file(kNames[3]);
  struct Case {
    const char* what;
    std::array<std::string, 5> names;  // in the second run's folder unless absolute
    std::string shown;                 // the file the line names
    std::string_view role;
    bool hard_link = false;            // names[2] made a hard link to the first job's ELM file
  };
  const Case cases[] = {
      {"the same ELM file", {kNames[0], kNames[1], elm, kNames[3], kNames[4]}, elm, "ELM"},
      {"its ELM file as this run's EMA file", {kNames[0], kNames[1], kNames[2], elm, kNames[4]}, elm, "EMA"},
      {"its EMA file as this run's MAE file", {kNames[0], kNames[1], kNames[2], kNames[3], ema}, ema, "MAE"},
      {"every name the same", {kNames[0], kNames[1], elm, ema, kNames[4]}, elm, "ELM"},
      {"its ELM file under another name", {kNames[0], kNames[1], "other.out", kNames[3], kNames[4]}, "other.out",
       "ELM", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir second;
    write_inputs(second, prx_with(4, "3.0"), naq_text());
    if (c.hard_link) std::filesystem::create_hard_link(elm, second.file(c.names[2]));
    const auto before = snapshot(second.path());
    const RunResult r = run_program(second.path(), named_answers(c.names));
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, "proxscreen: " + c.shown + ": job refused: the " + std::string(c.role) +
                         " file is being written by another job, process " + std::to_string(first.pid()) +
                         "; this job has written nothing\n");
    // Not even an output of its own was created or emptied.
    EXPECT_EQ(changes(before, snapshot(second.path())), "");
  }
  // The null device takes any number of writers.
  TempDir beside;
  write_inputs(beside, prx_text(), naq_text());
  const RunResult shared = run_program(
      beside.path(), named_answers({kNames[0], kNames[1], kNames[2], kNames[3], testing_support::kNullDevice}));
  EXPECT_EQ(shared.status, 0) << shared.err;

  const Ended e = first.finish();
  ASSERT_TRUE(e.done);
  EXPECT_EQ(e.status, 0) << first.errors();
  const Alone alone = first_job_alone({"--tables"});
  const Outputs got = read_outputs(first.dir());
  EXPECT_TRUE(got.elm == alone.files.elm) << testing_support::first_difference(got.elm, alone.files.elm);
  EXPECT_TRUE(got.ema == alone.files.ema) << testing_support::first_difference(got.ema, alone.files.ema);
  EXPECT_EQ(added_of(first.dir().path()), alone.added);
}

// The lock belongs to the process: a killed job leaves none behind, and the
// next run writes the same files at once.
TEST(ConcurrentRuns, TheLockGoesWithAKilledJob) {
  FirstJob first;
  first.run().kill();
  ASSERT_TRUE(first.run().wait(20000).done);
  TempDir second;
  write_inputs(second, prx_text(), naq_text());
  const RunResult r = run_program(second.path(), named_answers({kNames[0], kNames[1], first.file(kNames[2]),
                                                                first.file(kNames[3]), kNames[4]}));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(testing_support::slurp(first.file(kNames[2])), complete_run(prx_text(), naq_text()).elm);
}

// Two jobs that share only the base of their added outputs (listing.out and
// listing.lst) are not refused: each writes its tables under names of its
// own process and puts them in place whole when it ends, so the set of the
// job that ends last stands, matrix files included.
TEST(ConcurrentRuns, JobsSharingOnlyTheBaseOfTheirTables) {
  FirstJob first;
  TempDir second;
  write_inputs(second, prx_with(4, "3.0"), naq_text());
  RunOptions o;
  o.args = {"--tables"};
  const RunResult r = run_program(
      second.path(),
      named_answers({kNames[0], kNames[1], first.file("listing.lst"), kNames[3], kNames[4]}), o);
  EXPECT_EQ(r.status, 0) << r.err;
  const Ended e = first.finish();
  ASSERT_TRUE(e.done);
  EXPECT_EQ(e.status, 0) << first.errors();
  std::map<std::string, std::string> added = added_of(first.dir().path());
  added.erase("listing.lst");
  EXPECT_EQ(added, first_job_alone({"--tables"}).added);
}

}  // namespace
}  // namespace faults
