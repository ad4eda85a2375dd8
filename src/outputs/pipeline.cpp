#include "outputs/pipeline.hpp"

#include <algorithm>
#include <future>
#include <initializer_list>
#include <limits>
#include <system_error>
#include <utility>

#include "outputs/pieces.hpp"
#include "record/numbers.hpp"
#include "system/system.hpp"

namespace outputs {

using sys::kThreads;

bool threads_to_spare() { return kThreads && std::thread::hardware_concurrency() != 1; }

std::size_t pieces_at_once() {
  if (!kThreads) return 1;
  const unsigned processors = std::thread::hardware_concurrency();
  return processors <= 2 ? 1 : std::min<std::size_t>(processors - 1, 8);
}

namespace {

bool sed_of(const job::JobFacts& job) { return job.options.measure() == matrices::Measure::Sed; }

template <class Asks>
bool any_asks(std::span<AddedOutput* const> outputs, Asks asks) {
  return std::any_of(outputs.begin(), outputs.end(), [&](const AddedOutput* o) { return asks(*o); });
}

bool shows_groups(const AddedOutput& o) { return o.shows_groups(); }
bool shows_tree(const AddedOutput& o) { return o.shows_groups() && o.shows_tree(); }
bool writes_values(const AddedOutput& o) { return o.writes_values(); }

const sites::BlockGroups kNoGroups;
const ValueTexts kNoTexts;

void show_one_by_one(std::span<AddedOutput* const> outputs, const job::Snapshot& snapshot, const job::JobFacts& job,
                     BlockWork& work) {
  work.evidence.add(snapshot);
  const sites::BlockGroups& groups =
      any_asks(outputs, shows_groups) ? work.grouper.group(snapshot, work.evidence, sed_of(job), any_asks(outputs, shows_tree)) : kNoGroups;
  if (any_asks(outputs, writes_values)) work.texts.make(snapshot, job.dims.maxl);
  const Block block{snapshot, work.evidence, groups, work.texts};
  for (AddedOutput* o : outputs) o->year(block);
}

// The outputs of a block as their futures, by output; the first fault in
// their order once all are done.
void wait_for(std::vector<std::future<void>>& done, std::exception_ptr made) {
  std::exception_ptr first;
  for (std::future<void>& d : done) {
    if (!d.valid()) continue;
    try {
      d.get();
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  if (made) std::rethrow_exception(made);
  if (first) std::rethrow_exception(first);
}

// The evidence of a block, its dearest part spread over the processors
// there are.
void make_evidence(sites::BlockEvidence& evidence, const job::Snapshot& snapshot) {
  const std::size_t parts = pieces_at_once();
  evidence.take_in(snapshot, parts);
  run_parts(parts, [&](std::size_t k) { evidence.work_out(snapshot, k); });
  evidence.finish(snapshot);
}

void make_texts(ValueTexts& texts, const job::Snapshot& snapshot, const job::JobFacts& job) {
  const std::size_t parts = pieces_at_once();
  texts.begin(job.dims.maxl, parts);
  run_parts(parts, [&](std::size_t k) { texts.make_part(snapshot, k); });
}

void show_side_by_side(std::span<AddedOutput* const> outputs, const job::Snapshot& snapshot,
                       const job::JobFacts& job, BlockWork& work) {
  std::vector<std::future<void>> done(outputs.size());
  // Each output starts once what it asks for is made, its block referring
  // to those alone.
  auto start = [&](bool groups_made, bool texts_made, const sites::BlockGroups& groups) {
    for (std::size_t k = 0; k < outputs.size(); ++k) {
      AddedOutput* const o = outputs[k];
      if (done[k].valid() || (o->shows_groups() && !groups_made) || (o->writes_values() && !texts_made)) continue;
      const Block block{snapshot, work.evidence, o->shows_groups() ? groups : kNoGroups,
                        o->writes_values() ? work.texts : kNoTexts};
      done[k] = on_own_thread([o, block] { o->year(block); });
    }
  };
  std::future<void> texts;
  if (any_asks(outputs, writes_values)) texts = on_own_thread([&] { make_texts(work.texts, snapshot, job); });
  std::exception_ptr made;
  try {
    // Every output reads the evidence, which takes in the blocks in order.
    make_evidence(work.evidence, snapshot);
    start(false, false, kNoGroups);
    const sites::BlockGroups& groups =
        any_asks(outputs, shows_groups) ? work.grouper.group(snapshot, work.evidence, sed_of(job), any_asks(outputs, shows_tree)) : kNoGroups;
    start(true, false, groups);
    if (texts.valid()) texts.get();
    start(true, true, groups);
  } catch (...) {
    made = std::current_exception();
    if (texts.valid()) texts.wait();
  }
  wait_for(done, made);
}

}  // namespace

namespace {

constexpr std::int64_t kNoLimit = std::numeric_limits<std::int64_t>::max();

std::int64_t saturated_sum(std::initializer_list<std::int64_t> parts) {
  std::int64_t sum = 0;
  for (const std::int64_t p : parts) {
    if (p < 0 || p > kNoLimit - sum) return kNoLimit;
    sum += p;
  }
  return sum;
}

// a * b for counts of 0 or more, saturating.
std::int64_t times(std::int64_t a, std::int64_t b) { return b != 0 && a > kNoLimit / b ? kNoLimit : a * b; }

// What the shared work of a block holds at most: the evidence (r, the
// similar flags, the years' own values and, for leaving a year out, every
// year's increments), the groups (the linkage's n x n square, the distances,
// the compared pairs' means and counts) and the value texts (the longest
// text of each cell with its comma, and its place).
std::int64_t shared_work_bytes(std::span<AddedOutput* const> outputs, const matrices::Dimensions& dims) {
  const std::int64_t L = std::max<std::int32_t>(dims.maxl, 0);
  const std::int64_t cells = L * (L + 1) / 2;
  const std::int64_t years = std::max<std::int32_t>(dims.maxy, 1);
  const std::int64_t evidence =
      saturated_sum({times(cells, 8 + 1 + 8 + 8 + 8 + 12 + 1), times(times(years, cells), 8 + 4 + 4 + 1)});
  const bool groups = any_asks(outputs, shows_groups);
  const std::int64_t grouping =
      groups ? saturated_sum({times(times(L, L), 8), times(cells, 8 + 8 + 8 + 4), times(L, 64)}) : 0;
  const bool texts = any_asks(outputs, writes_values);
  const std::int64_t value_texts =
      texts ? saturated_sum({times(cells, record::kMaxNumberText + 1 + 4), times(L, 8)}) : 0;
  return saturated_sum({evidence, grouping, value_texts});
}

}  // namespace

std::int64_t memory_bytes(std::span<AddedOutput* const> outputs, const matrices::Dimensions& dims, int snapshots) {
  if (outputs.empty()) return 0;
  std::int64_t sum = saturated_sum({times(snapshots, job::snapshot_bytes(dims.maxl)), shared_work_bytes(outputs, dims)});
  for (const AddedOutput* o : outputs) sum = saturated_sum({sum, o->memory_bytes(dims)});
  return sum;
}

void show_block(std::span<AddedOutput* const> outputs, const job::Snapshot& snapshot, const job::JobFacts& job,
                BlockWork& work, bool side_by_side) {
  if (side_by_side) {
    show_side_by_side(outputs, snapshot, job, work);
  } else {
    show_one_by_one(outputs, snapshot, job, work);
  }
}

Pipeline::Pipeline(std::span<AddedOutput* const> outputs, PipelineSettings settings)
    : outputs_(outputs), settings_(settings) {
  settings_.threaded = settings_.threaded && kThreads;
  // Without a worker the block is shown before the job goes on: one
  // snapshot serves every block.
  const int count = settings_.threaded ? std::clamp(settings_.snapshots, 1, 2) : 1;
  for (int k = 0; k < count; ++k) {
    snapshots_.push_back(std::make_unique<job::Snapshot>());
    free_.push_back(snapshots_.back().get());
  }
}

Pipeline::~Pipeline() { stop(); }

void Pipeline::begin(const job::JobFacts& job) {
  job_ = &job;
  work_.emplace(job, settings_.evidence);
  for (AddedOutput* o : outputs_) o->begin(job);
  if (!settings_.threaded || outputs_.empty()) return;
  try {
    worker_ = std::thread(&Pipeline::work, this);
  } catch (const std::system_error&) {
    // No thread to be had: the outputs keep to the job's thread, and one
    // snapshot is enough there.
    free_.resize(1);
  }
}

void Pipeline::throw_fault_locked() {
  if (fault_) std::rethrow_exception(std::exchange(fault_, nullptr));
}

job::Snapshot* Pipeline::take_free_locked() {
  throw_fault_locked();
  if (free_.empty()) return nullptr;
  job::Snapshot* s = free_.back();
  free_.pop_back();
  return s;
}

job::Snapshot* Pipeline::try_free_snapshot() {
  const std::lock_guard<std::mutex> lock(mutex_);
  return take_free_locked();
}

job::Snapshot& Pipeline::free_snapshot() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return !free_.empty() || fault_; });
  return *take_free_locked();
}

void Pipeline::hand_over(job::Snapshot& snapshot) {
  if (!worker_.joinable()) {
    // On the job's thread: shown now, free again at once. A fault is the
    // job's own from here.
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      free_.push_back(&snapshot);
    }
    show_block(outputs_, snapshot, *job_, *work_);
    last_ = &snapshot;
    return;
  }
  {
    // One slot: a second block waits there until the worker has taken the
    // first.
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return queued_ == nullptr; });
    queued_ = &snapshot;
  }
  changed_.notify_all();
}

void Pipeline::work() {
  // The job's own thread sets the pace of the run; this one takes what
  // processor time it leaves.
  sys::lower_thread_priority();
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return queued_ != nullptr || quit_; });
    if (queued_ == nullptr) return;
    shown_ = std::exchange(queued_, nullptr);
    const bool show_it = !faulted_;
    lock.unlock();
    std::exception_ptr fault;
    if (show_it) {
      try {
        show_block(outputs_, *shown_, *job_, *work_, true);
      } catch (...) {
        fault = std::current_exception();
      }
    }
    lock.lock();
    if (fault) {
      fault_ = fault;
      faulted_ = true;
    }
    last_ = shown_;
    free_.push_back(std::exchange(shown_, nullptr));
    changed_.notify_all();
    if (quit_) return;
  }
}

void Pipeline::finish_blocks() {
  if (worker_.joinable()) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return queued_ == nullptr && shown_ == nullptr; });
  }
  if (std::exception_ptr fault = stop()) std::rethrow_exception(fault);
}

void Pipeline::end(JobEnd end) {
  finish_blocks();
  // The last block's snapshot and evidence stand as it left them: no block
  // came after it.
  std::optional<sites::Decision> decision;
  const bool shown = std::any_of(outputs_.begin(), outputs_.end(), [](const AddedOutput* o) { return o->shows_decision(); });
  if (shown && last_ != nullptr) {
    decision = sites::decide(*job_, *last_, work_->evidence, settings_.keep);
    end.decision = &*decision;
  }
  for (AddedOutput* o : outputs_) o->end(end);
}

std::exception_ptr Pipeline::stop() noexcept {
  if (worker_.joinable()) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      quit_ = true;
      // A block not yet taken is not shown: the job has stopped.
      if (queued_ != nullptr) free_.push_back(std::exchange(queued_, nullptr));
    }
    changed_.notify_all();
    worker_.join();
  }
  const std::lock_guard<std::mutex> lock(mutex_);
  return std::exchange(fault_, nullptr);
}

}  // namespace outputs
