#include "job/output_worker.hpp"

#include <system_error>
#include <utility>

#include "system/system.hpp"

namespace job {

namespace {

// WebAssembly built without shared memory has no second thread to start.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kThreads = false;
#else
constexpr bool kThreads = true;
#endif

}  // namespace

bool threads_to_spare() { return kThreads && std::thread::hardware_concurrency() != 1; }

OutputWorker::OutputWorker(std::span<screening::AddedOutput* const> outputs, bool threaded)
    : outputs_(outputs), want_thread_(threaded && kThreads) {}

OutputWorker::~OutputWorker() { stop(); }

void OutputWorker::begin(const matrices::JobFacts& job) {
  for (screening::AddedOutput* o : outputs_) o->begin(job);
  if (!want_thread_ || outputs_.empty()) return;
  try {
    thread_ = std::thread(&OutputWorker::work, this);
  } catch (const std::system_error&) {
    // No thread to be had: the outputs keep to the job's thread.
  }
}

void OutputWorker::prepare(std::vector<std::span<std::byte>> memory) {
  if (!thread_.joinable()) return;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    prepare_ = std::move(memory);
  }
  changed_.notify_all();
}

void OutputWorker::year(const screening::ScreenedYear& year) {
  if (!thread_.joinable()) {
    for (screening::AddedOutput* o : outputs_) o->year(year);
    return;
  }
  release();
  status_.assign(year.status.begin(), year.status.end());
  g_com_.assign(year.g_com.begin(), year.g_com.end());
  l_com_.assign(year.l_com.begin(), year.l_com.end());
  y_com_.assign(year.y_com.begin(), year.y_com.end());
  eliminations_.assign(year.eliminations.begin(), year.eliminations.end());
  year_ = year;
  year_.status = status_;
  year_.g_com = g_com_;
  year_.l_com = l_com_;
  year_.y_com = y_com_;
  year_.eliminations = eliminations_;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    busy_ = true;
  }
  changed_.notify_all();
}

void OutputWorker::release() {
  if (!thread_.joinable()) return;
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return !busy_; });
  if (fault_) std::rethrow_exception(std::exchange(fault_, nullptr));
}

void OutputWorker::end(const screening::JobEnd& end) {
  release();
  if (std::exception_ptr fault = stop()) std::rethrow_exception(fault);
  for (screening::AddedOutput* o : outputs_) o->end(end);
}

std::exception_ptr OutputWorker::stop() noexcept {
  if (thread_.joinable()) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      quit_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  return std::exchange(fault_, nullptr);
}

void OutputWorker::work() {
  // The job's own thread sets the pace of the run; this one and the threads
  // the outputs start from it take what processor time it leaves.
  sys::run_behind();
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return busy_ || quit_ || !prepare_.empty(); });
    if (!busy_ && !prepare_.empty()) {
      // Only pages the system fills: the job may be writing there already.
      const std::vector<std::span<std::byte>> memory = std::exchange(prepare_, {});
      lock.unlock();
      for (const std::span<std::byte> m : memory) sys::prefault(m.data(), m.size());
      lock.lock();
      continue;
    }
    if (!busy_) return;
    lock.unlock();
    std::exception_ptr fault;
    // After a fault no output is handed another block: the job stops at
    // its next release().
    try {
      for (screening::AddedOutput* o : outputs_) o->year(year_);
    } catch (...) {
      fault = std::current_exception();
    }
    lock.lock();
    if (fault) fault_ = fault;
    busy_ = false;
    changed_.notify_all();
  }
}

}  // namespace job
