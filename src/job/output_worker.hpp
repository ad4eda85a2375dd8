#pragma once
// The added outputs of a job taken through its year blocks on a thread of
// their own, so that the tables and the report of one block are written
// while the job writes the reduced matrices of that block and reads the
// next. Where no thread can start (the web page's build has none) they run
// on the job's own thread, within year(), as the job hands each block on.
//
// A block's proximities and count triangles are the job's copies of them
// and are not copied again: the job calls release() before it overwrites
// them with the next block's, and waits there only when the outputs are
// still busy with the last one. The parts the screening changes in place
// (status, marginals, eliminations) are small and copied with each block.
//
// A fault of an output (a full device, a write error) is thrown on the
// job's thread by the release() or end() that follows it, and stop() hands
// back one not yet thrown; in the order of the job it came before anything
// the job did after handing that block on, so it is the fault to report.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "matrices/job_facts.hpp"
#include "screening/added_output.hpp"
#include "screening/screened_year.hpp"

namespace job {

// Whether threads beside the job's own are worth starting: not in a build
// without them (the web page's), nor on a machine of one processor, where
// they would only add the hand-overs.
bool threads_to_spare();

class OutputWorker {
 public:
  // `threaded` false keeps the outputs on the calling thread.
  explicit OutputWorker(std::span<screening::AddedOutput* const> outputs, bool threaded = true);
  OutputWorker(const OutputWorker&) = delete;
  OutputWorker& operator=(const OutputWorker&) = delete;
  ~OutputWorker();

  bool empty() const { return outputs_.empty(); }
  // Whether the outputs run on a thread of their own (known after begin()).
  bool threaded() const { return thread_.joinable(); }

  // The outputs' begin(), on the calling thread; then their thread starts.
  // The facts stay valid until end() or stop() has returned.
  void begin(const matrices::JobFacts& job);
  // Memory the job will write into as it hands blocks on (the copies),
  // made ready on the outputs' thread while it waits for the first block,
  // so that the job's first writes there cost no page faults. Without a
  // thread, nothing.
  void prepare(std::vector<std::span<std::byte>> memory);
  // Hands the block on and returns; its values and count triangles must
  // stay as they are until release().
  void year(const screening::ScreenedYear& year);
  // Returns once the outputs are done with the last block handed on, or
  // throws their fault.
  void release();
  // Releases the last block, stops the thread and calls the outputs' end()
  // on the calling thread; for a refused job, which showed no block, end()
  // alone.
  void end(const screening::JobEnd& end);
  // After a fault of the job: lets the outputs finish the block in hand,
  // stops the thread, and returns their fault not yet thrown, if any.
  std::exception_ptr stop() noexcept;

 private:
  void work();

  std::span<screening::AddedOutput* const> outputs_;
  bool want_thread_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool busy_ = false;  // a block handed on and not yet done
  bool quit_ = false;
  std::vector<std::span<std::byte>> prepare_;
  std::exception_ptr fault_;
  // The block handed on, with its own copy of what the screening changes.
  screening::ScreenedYear year_;
  std::vector<std::int32_t> status_, g_com_, l_com_, y_com_;
  std::vector<screening::Elimination> eliminations_;
};

}  // namespace job
