// The added outputs on their own thread: each block is seen as it stood
// when the job handed it on, even when the job has gone on to change what
// the screening changes; the job's copies are not overwritten before the
// outputs are done with them; a fault of an output reaches the job's thread
// once, with its own message, and no output is handed a block after it.
// The same on the job's thread, where no thread is started.

#include "job/output_worker.hpp"

#include <gtest/gtest.h>

#ifdef __linux__
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "record/record_error.hpp"
#include "synthetic_years.hpp"

namespace {

constexpr std::size_t kLocations = 4;

// The calling thread's nice value where each thread has its own (Linux);
// elsewhere 0.
int this_threads_nice() {
#ifdef __linux__
  return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
#else
  return 0;
#endif
}

// Writes down what it is shown, reading it slowly so that a job that went
// on too early would be caught changing it underneath.
class Recorder final : public screening::AddedOutput {
 public:
  explicit Recorder(std::int32_t fail_at = 0, std::chrono::milliseconds pause = std::chrono::milliseconds(20))
      : fail_at_(fail_at), pause_(pause) {}

  void begin(const matrices::JobFacts& job) override {
    log.push_back("begin " + std::to_string(job.dims.maxl));
    begin_thread = std::this_thread::get_id();
  }
  void year(const screening::ScreenedYear& y) override {
    year_threads.push_back(std::this_thread::get_id());
    year_nice.push_back(this_threads_nice());
    std::this_thread::sleep_for(pause_);
    double values = 0;
    std::int64_t counts = 0;
    for (std::size_t c = 0; c < y.values.size(); ++c) {
      values += y.values[c];
      counts += y.genotype_counts[c] + y.location_counts[c] + y.year_counts[c];
    }
    std::string line = "block " + std::to_string(y.block) + " values " + std::to_string(values) + " counts " +
                       std::to_string(counts) + " status";
    for (const std::int32_t s : y.status) line += " " + std::to_string(s);
    line += " y_com " + std::to_string(y.y_com[0]) + " eliminated";
    for (const screening::Elimination& e : y.eliminations) line += " " + std::to_string(e.location);
    if (y.block == fail_at_) {
      throw record::RecordError(record::Fault::WriteFailed, record::Role::Pairs, "job.pairs.csv", 0, {},
                                "No space left on device");
    }
    log.push_back(line);
  }
  void end(const screening::JobEnd& e) override {
    log.push_back("end " + std::string(e.refusal));
    end_thread = std::this_thread::get_id();
  }

  std::vector<std::string> log;
  std::thread::id begin_thread, end_thread;
  std::vector<std::thread::id> year_threads;
  std::vector<int> year_nice;

 private:
  std::int32_t fail_at_;
  std::chrono::milliseconds pause_;
};

// What a job keeps of a block: its copies of the values and counts (one
// set, as where the outputs have no thread or no memory for a second), and
// the parts the screening changes in place.
struct BlockState : synthetic::Year {
  BlockState() : synthetic::Year(static_cast<std::int32_t>(kLocations), 0) {}

  // Block b: every value b + 0.5, every count b, location b % 4 + 1
  // eliminated, y_com of the first location 10 b.
  void fill(std::int32_t b) {
    year = b;
    std::fill(values.begin(), values.end(), b + 0.5);
    for (auto* v : {&g, &l, &y}) std::fill(v->begin(), v->end(), b);
    std::fill(status.begin(), status.end(), 1);
    status[static_cast<std::size_t>(b % 4)] = 0;
    std::fill(y_com.begin(), y_com.end(), 10 * b);
    eliminations.assign(1, screening::Elimination{b % 4 + 1});
  }
  // What the next block's screening does to the parts it changes in place,
  // before the job has released the block handed on.
  void scribble() {
    std::fill(status.begin(), status.end(), -1);
    std::fill(y_com.begin(), y_com.end(), -7);
    eliminations.clear();
  }
};

// Blocks 1 to `blocks` through the worker as the job hands them on; the
// values and counts are overwritten only after release().
void run_blocks(job::OutputWorker& worker, std::int32_t blocks) {
  matrices::JobFacts facts;
  facts.dims.maxl = static_cast<std::int32_t>(kLocations);
  worker.begin(facts);
  BlockState state;
  for (std::int32_t b = 1; b <= blocks; ++b) {
    state.fill(b);
    worker.year(state.view());
    state.scribble();
    worker.release();
    std::fill(state.values.begin(), state.values.end(), -1000.0);
  }
  worker.end({});
}

TEST(OutputWorker, EachBlockSeenAsHandedOnOnEitherThread) {
  // Worked out by hand from BlockState::fill: 10 values of b + 0.5, 30
  // counts of b, one location eliminated.
  const std::vector<std::string> expected = {
      "begin 4",
      "block 1 values 15.000000 counts 30 status 1 0 1 1 y_com 10 eliminated 2",
      "block 2 values 25.000000 counts 60 status 1 1 0 1 y_com 20 eliminated 3",
      "block 3 values 35.000000 counts 90 status 1 1 1 0 y_com 30 eliminated 4",
      "end ",
  };
  for (const bool threaded : {true, false}) {
    SCOPED_TRACE(threaded ? "threaded" : "on the job's thread");
    Recorder first, second;
    screening::AddedOutput* const outputs[] = {&first, &second};
    job::OutputWorker worker(outputs, threaded);
    run_blocks(worker, 3);
    EXPECT_EQ(first.log, expected);
    EXPECT_EQ(second.log, expected);
    const std::thread::id here = std::this_thread::get_id();
    EXPECT_EQ(first.begin_thread, here);
    EXPECT_EQ(first.end_thread, here);
    ASSERT_EQ(first.year_threads.size(), 3u);
    for (const std::thread::id t : first.year_threads) EXPECT_EQ(t == here, !threaded);
  }
}

// The job's own thread sets the pace: the outputs' thread gives way to it
// where both want a processor, and the job's thread stays as it was.
TEST(OutputWorker, TheOutputsThreadGivesWayToTheJobs) {
#ifndef __linux__
  GTEST_SKIP() << "a thread's own nice value is Linux's";
#endif
  const int job_nice = this_threads_nice();
  if (job_nice >= 10) GTEST_SKIP() << "the test runs at nice " << job_nice << " already";
  for (const bool threaded : {true, false}) {
    SCOPED_TRACE(threaded ? "threaded" : "on the job's thread");
    Recorder output(0, std::chrono::milliseconds(0));
    screening::AddedOutput* const outputs[] = {&output};
    job::OutputWorker worker(outputs, threaded);
    run_blocks(worker, 2);
    ASSERT_EQ(output.year_nice.size(), 2u);
    for (const int nice : output.year_nice) EXPECT_EQ(nice, threaded ? 10 : job_nice);
    EXPECT_EQ(this_threads_nice(), job_nice);
  }
}

TEST(OutputWorker, AFaultReachesTheJobOnceAndStopsTheBlocks) {
  const std::string message = "proxscreen: job.pairs.csv: write failed: pairs table file (No space left on device)";
  for (const bool threaded : {true, false}) {
    SCOPED_TRACE(threaded ? "threaded" : "on the job's thread");
    Recorder failing(2), after;
    screening::AddedOutput* const outputs[] = {&failing, &after};
    job::OutputWorker worker(outputs, threaded);
    std::string caught;
    try {
      run_blocks(worker, 4);
    } catch (const record::RecordError& e) {
      caught = e.what();
      EXPECT_EQ(e.role(), record::Role::Pairs);
    }
    EXPECT_EQ(caught, message);
    // Thrown once: nothing is left for the job's own fault path.
    EXPECT_EQ(worker.stop(), nullptr);
    // The output after the failing one never saw block 2, neither saw a
    // later block, and no output was ended.
    ASSERT_EQ(after.log.size(), 2u);
    EXPECT_EQ(after.log[1].rfind("block 1 ", 0), 0u) << after.log[1];
    EXPECT_EQ(failing.log.size(), 2u);
    EXPECT_EQ(failing.year_threads.size(), 2u);
  }
}

TEST(OutputWorker, AFaultNotYetThrownIsHandedToTheJobsFaultPath) {
  Recorder failing(1);
  screening::AddedOutput* const outputs[] = {&failing};
  job::OutputWorker worker(outputs);
  matrices::JobFacts facts;
  worker.begin(facts);
  ASSERT_TRUE(worker.threaded());
  BlockState state;
  state.fill(1);
  worker.year(state.view());
  // The job meets a fault of its own before it releases the block: the
  // output's, which came first, is the one it reports.
  const std::exception_ptr first = worker.stop();
  ASSERT_NE(first, nullptr);
  try {
    std::rethrow_exception(first);
  } catch (const record::RecordError& e) {
    EXPECT_EQ(e.fault(), record::Fault::WriteFailed);
    EXPECT_EQ(e.file(), "job.pairs.csv");
  }
  EXPECT_EQ(worker.stop(), nullptr);
}

TEST(OutputWorker, ARefusedJobIsEndedWithoutAThread) {
  Recorder output;
  screening::AddedOutput* const outputs[] = {&output};
  job::OutputWorker worker(outputs);
  worker.end({{}, "refused"});
  EXPECT_FALSE(worker.threaded());
  EXPECT_EQ(output.log, std::vector<std::string>{"end refused"});
  EXPECT_EQ(output.end_thread, std::this_thread::get_id());
}

}  // namespace
