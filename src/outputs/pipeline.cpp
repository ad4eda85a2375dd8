#include "outputs/pipeline.hpp"

#include <algorithm>
#include <system_error>
#include <utility>

#include "system/system.hpp"

namespace outputs {

namespace {

// WebAssembly built without shared memory has no second thread to start.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kThreads = false;
#else
constexpr bool kThreads = true;
#endif

}  // namespace

bool threads_to_spare() { return kThreads && std::thread::hardware_concurrency() != 1; }

void show_block(std::span<AddedOutput* const> outputs, const job::Snapshot& snapshot, bool sed,
                sites::Grouper& grouper) {
  const bool grouped = std::any_of(outputs.begin(), outputs.end(), [](const AddedOutput* o) { return o->shows_groups(); });
  static const sites::BlockGroups kNone;
  const Block block{snapshot, grouped ? grouper.group(snapshot, sed) : kNone};
  for (AddedOutput* o : outputs) o->year(block);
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
  sed_ = job.options.measure() == matrices::Measure::Sed;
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
    show_block(outputs_, snapshot, sed_, grouper_);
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
        show_block(outputs_, *shown_, sed_, grouper_);
      } catch (...) {
        fault = std::current_exception();
      }
    }
    lock.lock();
    if (fault) {
      fault_ = fault;
      faulted_ = true;
    }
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

void Pipeline::end(const JobEnd& end) {
  finish_blocks();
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
