#pragma once
// The added outputs taken through a job's year blocks: the one place where
// they meet the job's thread. The job fills a snapshot of each block and
// hands it over; one worker thread groups the block's sites once and shows
// the block to every output, while the job reads and screens the next block
// into a second snapshot, handed over through a one-slot queue. A snapshot
// the outputs are done with comes back
// to the job for reuse, so that at most `snapshots` (one or two) are alive
// and the job waits only when both are still being read. Where no thread can
// start (the web page's build, a machine of one processor) the same steps
// run on the job's thread as each block is handed over.
//
// A fault of an output (a full device, a write error) is kept and thrown
// once on the job's thread, by the next free_snapshot() or end(); after it
// no output is shown another block. stop() hands back a fault not yet
// thrown: in the order of the job it came before anything the job did after
// handing that block over, so it is the fault to report.

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "job/snapshot.hpp"
#include "outputs/added_output.hpp"
#include "sites/groups.hpp"

namespace outputs {

// Whether a thread beside the job's own is worth starting: not in a build
// without threads (the web page's), nor on a machine of one processor,
// where it would only add the hand-overs.
bool threads_to_spare();

// What the outputs share of a block, made once a block in the same memory:
// the evidence of its pairs, its groups and the texts of its values. The
// evidence takes in every block of the job in order.
struct BlockWork {
  BlockWork(const job::JobFacts& job, const sites::EvidenceSettings& settings) : evidence(job, settings) {}
  sites::BlockEvidence evidence;
  sites::Grouper grouper;
  ValueTexts texts;
};

// Shows one block to every output, as the pipeline does: the block's
// groups and value texts made once, in `work`, when an output asks for
// them. With `side_by_side` each output writes on a thread of its own as
// soon as what it asks for is made, and the groups and the texts are made
// side by side; without, one after the other in their order. Of several
// faults the one of the first output in their order is thrown, once every
// output is done with the block.
void show_block(std::span<AddedOutput* const> outputs, const job::Snapshot& snapshot, const job::JobFacts& job,
                BlockWork& work, bool side_by_side = false);

// The most memory the added outputs of a job of these dimensions hold at
// once beside its workspace, with `snapshots` snapshots: the snapshots, what
// the outputs share of a block (its evidence, groups and value texts, those
// an output asks for), the decision at the end, and each output's own
// (AddedOutput::memory_bytes). Saturates at the largest 64-bit count.
std::int64_t memory_bytes(std::span<AddedOutput* const> outputs, const matrices::Dimensions& dims, int snapshots);

struct PipelineSettings {
  bool threaded = true;   // on a worker thread of its own, where one can start
  int snapshots = 2;      // 1 or 2; one alone makes the job wait for the outputs each block
  sites::EvidenceSettings evidence = {};
  std::optional<sites::KeepRequest> keep = std::nullopt;  // a network proposed with --keep
};

class Pipeline final : public job::SnapshotSink {
 public:
  Pipeline(std::span<AddedOutput* const> outputs, PipelineSettings settings);
  Pipeline(const Pipeline&) = delete;
  Pipeline& operator=(const Pipeline&) = delete;
  ~Pipeline();

  bool empty() const { return outputs_.empty(); }
  // Whether the outputs run on a worker thread (known after begin()).
  bool threaded() const { return worker_.joinable(); }

  // The outputs' begin(), on the calling thread; then the worker starts.
  void begin(const job::JobFacts& job) override;
  job::Snapshot& free_snapshot() override;
  void hand_over(job::Snapshot& snapshot) override;
  // A snapshot free of the outputs now, or none while every snapshot is
  // still theirs; never waits. Throws a fault as free_snapshot() does.
  job::Snapshot* try_free_snapshot();

  // Waits until the outputs are done with every block handed over, stops
  // the worker, and throws their fault if one came.
  void finish_blocks();
  // The same, then the outputs' end() on the calling thread, with the last
  // block's decision when an output shows it; for a refused job, which
  // showed no block, end() alone. A keep file that names no retained
  // location of the last block is a sites::KeepListError.
  void end(JobEnd end);
  // Once the blocks are finished (finish_blocks()), what the outputs were
  // shown: the job's facts and the evidence of its blocks; none before
  // begin().
  const job::JobFacts* facts() const { return job_; }
  const sites::BlockEvidence* evidence() const { return work_ ? &work_->evidence : nullptr; }
  // After a fault of the job: lets the outputs finish the block in hand,
  // stops the worker, and returns their fault not yet thrown, if any.
  std::exception_ptr stop() noexcept;

 private:
  void work();
  job::Snapshot* take_free_locked();
  void throw_fault_locked();

  std::span<AddedOutput* const> outputs_;
  PipelineSettings settings_;
  const job::JobFacts* job_ = nullptr;
  std::optional<BlockWork> work_;  // the worker's alone once it runs

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::unique_ptr<job::Snapshot>> snapshots_;
  std::vector<job::Snapshot*> free_;    // with no reader
  job::Snapshot* queued_ = nullptr;     // handed over, not yet taken by the worker
  job::Snapshot* shown_ = nullptr;      // being shown to the outputs
  const job::Snapshot* last_ = nullptr; // the last block shown
  bool quit_ = false;
  std::exception_ptr fault_;
  bool faulted_ = false;  // a fault came: no output is shown another block
  std::thread worker_;
};

}  // namespace outputs
