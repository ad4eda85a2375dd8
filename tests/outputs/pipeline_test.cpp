// The added outputs taken through a job's blocks: each block is seen as the
// job filled it, on the worker thread or on the job's; a snapshot is never
// given back to the job while an output still reads it, with one snapshot
// as with two; a fault of an output reaches the job's thread once, with its
// own message, and no output is shown a block after it. On the worker the
// outputs are shown a block side by side.

#include "outputs/pipeline.hpp"

#include <gtest/gtest.h>

#ifdef __linux__
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "record/record_error.hpp"

namespace {

constexpr std::size_t kLocations = 4;
constexpr std::size_t kCells = kLocations * (kLocations + 1) / 2;

// The calling thread's nice value where each thread has its own (Linux);
// elsewhere 0.
int this_threads_nice() {
#ifdef __linux__
  return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
#else
  return 0;
#endif
}

// A gate the test opens: an output waits at it inside year() until then, so
// that the test can look at the pipeline while the block is being read.
class Gate {
 public:
  void open() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      open_ = true;
    }
    changed_.notify_all();
  }
  void wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return open_; });
  }
  // Waits until an output has come to the gate `count` times.
  void await_arrivals(int count) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return arrivals_ >= count; });
  }
  void arrive() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      ++arrivals_;
    }
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
  int arrivals_ = 0;
};

// Writes down what it is shown; with a gate, waits at it in every block
// after reading the block once, then reads it again: a snapshot the job
// wrote over in between would show as two different lines.
class Recorder final : public outputs::AddedOutput {
 public:
  explicit Recorder(std::int32_t fail_at = 0, Gate* gate = nullptr) : fail_at_(fail_at), gate_(gate) {}

  void begin(const job::JobFacts& job) override {
    log.push_back("begin " + std::to_string(job.dims.maxl));
    begin_thread = std::this_thread::get_id();
  }
  void year(const outputs::Block& b) override {
    year_threads.push_back(std::this_thread::get_id());
    year_nice.push_back(this_threads_nice());
    const std::string first = describe(b.snapshot);
    if (gate_ != nullptr) {
      gate_->arrive();
      gate_->wait();
    }
    const std::string again = describe(b.snapshot);
    if (again != first) log.push_back("changed while read: " + first + " / " + again);
    if (b.snapshot.block == fail_at_) {
      throw record::RecordError(record::Fault::WriteFailed, record::Role::Pairs, "job.pairs.csv", 0, {},
                                "No space left on device");
    }
    log.push_back(first);
  }
  void end(const outputs::JobEnd& e) override {
    log.push_back("end " + std::string(e.refusal));
    end_thread = std::this_thread::get_id();
  }

  std::vector<std::string> log;
  std::thread::id begin_thread, end_thread;
  std::vector<std::thread::id> year_threads;
  std::vector<int> year_nice;

 private:
  static std::string describe(const job::Snapshot& y) {
    double values = 0;
    std::int64_t counts = 0;
    for (std::size_t c = 0; c < y.values.size(); ++c) {
      values += y.values[c];
      counts += y.genotype_counts[c] + y.location_counts[c] + y.year_counts[c];
    }
    std::string line = "block " + std::to_string(y.block) + " values " + std::to_string(values) + " counts " +
                       std::to_string(counts) + " status";
    for (const std::int32_t s : y.status) line += " " + std::to_string(s);
    line += " y_com " + std::to_string(y.y_com.at(0)) + " eliminated";
    for (const screening::Elimination& e : y.eliminations) line += " " + std::to_string(e.location);
    return line;
  }
  std::int32_t fail_at_;
  Gate* gate_;
};

// Block b as the job fills it: every value b + 0.5, every count b,
// location b % 4 + 1 eliminated, y_com of the first location 10 b.
void fill(job::Snapshot& s, std::int32_t b) {
  s.block = b;
  s.year = b;
  s.sums.assign(kCells, b * 0.25);
  s.values.assign(kCells, b + 0.5);
  for (auto* v : {&s.genotype_counts, &s.location_counts, &s.year_counts}) v->assign(kCells, b);
  s.status.assign(kLocations, 1);
  s.status[static_cast<std::size_t>(b % 4)] = 0;
  s.g_com.assign(kLocations, 0);
  s.l_com.assign(kLocations, 0);
  s.y_com.assign(kLocations, 10 * b);
  s.eliminations.assign(1, screening::Elimination{b % 4 + 1});
}

job::JobFacts facts() {
  job::JobFacts f;
  f.dims.maxl = static_cast<std::int32_t>(kLocations);
  return f;
}

// Blocks 1 to `blocks` through the pipeline as the job hands them over.
void run_blocks(outputs::Pipeline& pipeline, std::int32_t blocks) {
  const job::JobFacts job = facts();
  pipeline.begin(job);
  for (std::int32_t b = 1; b <= blocks; ++b) {
    job::Snapshot& s = pipeline.free_snapshot();
    fill(s, b);
    pipeline.hand_over(s);
  }
  pipeline.end({});
}

const std::vector<std::string> kThreeBlocks = {
    // Worked out by hand from fill(): 10 values of b + 0.5, 30 counts of b,
    // one location eliminated.
    "begin 4",
    "block 1 values 15.000000 counts 30 status 1 0 1 1 y_com 10 eliminated 2",
    "block 2 values 25.000000 counts 60 status 1 1 0 1 y_com 20 eliminated 3",
    "block 3 values 35.000000 counts 90 status 1 1 1 0 y_com 30 eliminated 4",
    "end ",
};

TEST(Pipeline, EachBlockSeenAsFilledOnEitherThread) {
  struct Case {
    const char* what;
    outputs::PipelineSettings settings;
    bool on_worker;
  };
  const Case cases[] = {
      {"a worker, two snapshots", {.threaded = true, .snapshots = 2}, true},
      {"a worker, one snapshot", {.threaded = true, .snapshots = 1}, true},
      {"the job's thread", {.threaded = false, .snapshots = 2}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Recorder first, second;
    outputs::AddedOutput* const outputs[] = {&first, &second};
    outputs::Pipeline pipeline(outputs, c.settings);
    run_blocks(pipeline, 3);
    EXPECT_EQ(first.log, kThreeBlocks);
    EXPECT_EQ(second.log, kThreeBlocks);
    const std::thread::id here = std::this_thread::get_id();
    EXPECT_EQ(first.begin_thread, here);
    EXPECT_EQ(first.end_thread, here);
    ASSERT_EQ(first.year_threads.size(), 3u);
    for (const std::thread::id t : first.year_threads) EXPECT_EQ(t == here, !c.on_worker);
  }
}

// While an output holds a block, the job is given no snapshot it could be
// reading: with one snapshot none at all, with two only the other one, and
// a third not before the first comes back. The output waits at a gate, so
// that nothing here depends on how long anything takes.
TEST(Pipeline, ASnapshotComesBackOnlyWhenTheOutputsAreDoneWithIt) {
  for (const int count : {1, 2}) {
    SCOPED_TRACE(std::to_string(count) + " snapshot(s)");
    Gate gate;
    Recorder output(0, &gate);
    outputs::AddedOutput* const outputs[] = {&output};
    outputs::Pipeline pipeline(outputs, {.threaded = true, .snapshots = count});
    const job::JobFacts job = facts();
    pipeline.begin(job);
    ASSERT_TRUE(pipeline.threaded());

    job::Snapshot* first = pipeline.try_free_snapshot();
    ASSERT_NE(first, nullptr);
    fill(*first, 1);
    pipeline.hand_over(*first);
    gate.await_arrivals(1);  // the output is reading block 1
    job::Snapshot* second = pipeline.try_free_snapshot();
    if (count == 1) {
      EXPECT_EQ(second, nullptr);
    } else {
      ASSERT_NE(second, nullptr);
      EXPECT_NE(second, first);
      fill(*second, 2);
      pipeline.hand_over(*second);
      // Block 1 still being read and block 2 waiting: nothing is free.
      EXPECT_EQ(pipeline.try_free_snapshot(), nullptr);
    }
    gate.open();
    // Once the output is done, the job gets a snapshot back (waiting for it
    // here) and may write over it.
    job::Snapshot& again = pipeline.free_snapshot();
    fill(again, 9);
    pipeline.hand_over(again);
    pipeline.end({});
    std::vector<std::string> expected = {"begin 4", kThreeBlocks[1]};
    if (count == 2) expected.push_back(kThreeBlocks[2]);
    expected.push_back("block 9 values 95.000000 counts 270 status 1 0 1 1 y_com 90 eliminated 2");
    expected.push_back("end ");
    EXPECT_EQ(output.log, expected);
  }
}

// The job's own thread sets the pace: the worker gives way to it where both
// want a processor, and the job's thread stays as it was.
TEST(Pipeline, TheWorkerGivesWayToTheJobsThread) {
#ifndef __linux__
  GTEST_SKIP() << "a thread's own nice value is Linux's";
#endif
  const int job_nice = this_threads_nice();
  if (job_nice >= 10) GTEST_SKIP() << "the test runs at nice " << job_nice << " already";
  for (const bool threaded : {true, false}) {
    SCOPED_TRACE(threaded ? "a worker" : "the job's thread");
    Recorder output;
    outputs::AddedOutput* const outputs[] = {&output};
    outputs::Pipeline pipeline(outputs, {.threaded = threaded, .snapshots = 2});
    run_blocks(pipeline, 2);
    ASSERT_EQ(output.year_nice.size(), 2u);
    for (const int nice : output.year_nice) EXPECT_EQ(nice, threaded ? 10 : job_nice);
    EXPECT_EQ(this_threads_nice(), job_nice);
  }
}

TEST(Pipeline, AFaultReachesTheJobOnceAndStopsTheBlocks) {
  const std::string message = "proxscreen: job.pairs.csv: write failed: pairs table file (No space left on device)";
  for (const bool threaded : {true, false}) {
    SCOPED_TRACE(threaded ? "a worker" : "the job's thread");
    Recorder failing(2), after;
    outputs::AddedOutput* const outputs[] = {&failing, &after};
    outputs::Pipeline pipeline(outputs, {.threaded = threaded, .snapshots = 2});
    std::string caught;
    try {
      run_blocks(pipeline, 4);
    } catch (const record::RecordError& e) {
      caught = e.what();
      EXPECT_EQ(e.role(), record::Role::Pairs);
    }
    EXPECT_EQ(caught, message);
    // Thrown once: nothing is left for the job's own fault path.
    EXPECT_EQ(pipeline.stop(), nullptr);
    // No output saw a block after the one that failed, and none was ended.
    // On the worker both are shown a block side by side, so the other one
    // wrote block 2 too; on the job's thread they come one after the other
    // and the fault stops the block before the second output.
    const std::vector<std::string> seen =
        threaded ? std::vector<std::string>{"begin 4", kThreeBlocks[1], kThreeBlocks[2]}
                 : std::vector<std::string>{"begin 4", kThreeBlocks[1]};
    EXPECT_EQ(after.log, seen);
    EXPECT_EQ(failing.log.size(), 2u);
    EXPECT_EQ(failing.year_threads.size(), 2u);
  }
}

TEST(Pipeline, AFaultNotYetThrownIsHandedToTheJobsFaultPath) {
  Gate gate;
  Recorder failing(1, &gate);
  outputs::AddedOutput* const outputs[] = {&failing};
  outputs::Pipeline pipeline(outputs, {.threaded = true, .snapshots = 2});
  const job::JobFacts job = facts();
  pipeline.begin(job);
  ASSERT_TRUE(pipeline.threaded());
  job::Snapshot& s = pipeline.free_snapshot();
  fill(s, 1);
  pipeline.hand_over(s);
  gate.await_arrivals(1);
  gate.open();
  // The job meets a fault of its own before it asks for the next snapshot:
  // the output's, which came first, is the one it reports.
  const std::exception_ptr first = pipeline.stop();
  ASSERT_NE(first, nullptr);
  try {
    std::rethrow_exception(first);
  } catch (const record::RecordError& e) {
    EXPECT_EQ(e.fault(), record::Fault::WriteFailed);
    EXPECT_EQ(e.file(), "job.pairs.csv");
  }
  EXPECT_EQ(pipeline.stop(), nullptr);
}

TEST(Pipeline, ARefusedJobIsEndedWithoutAWorker) {
  Recorder output;
  outputs::AddedOutput* const outputs[] = {&output};
  outputs::Pipeline pipeline(outputs, {.threaded = true, .snapshots = 2});
  pipeline.end({{}, "refused"});
  EXPECT_FALSE(pipeline.threaded());
  EXPECT_EQ(output.log, std::vector<std::string>{"end refused"});
  EXPECT_EQ(output.end_thread, std::this_thread::get_id());
}

}  // namespace
