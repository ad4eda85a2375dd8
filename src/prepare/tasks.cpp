#include "prepare/tasks.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "system/system.hpp"

namespace prepare {

namespace {

using sys::kThreads;

constexpr unsigned kMostThreads = 8;

// What the threads of one run share: the next task to take and the first
// fault met.
class TaskQueue {
 public:
  TaskQueue(std::size_t count, const std::function<void(std::size_t)>& task) : count_(count), task_(task) {}

  // Takes tasks until none is left or one has failed.
  void work() {
    for (std::size_t k = next_++; k < count_ && !failed_.load(std::memory_order_relaxed); k = next_++) {
      try {
        task_(k);
      } catch (...) {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!fault_) fault_ = std::current_exception();
        failed_ = true;
      }
    }
  }
  void rethrow() const {
    if (fault_) std::rethrow_exception(fault_);
  }

 private:
  const std::size_t count_;
  const std::function<void(std::size_t)>& task_;
  std::atomic<std::size_t> next_{0};
  std::atomic<bool> failed_{false};
  std::mutex mutex_;
  std::exception_ptr fault_;
};

}  // namespace

unsigned default_threads() {
  if (!kThreads) return 1;
  return std::clamp(std::thread::hardware_concurrency(), 1u, kMostThreads);
}

void run_tasks(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& task) {
  TaskQueue queue(count, task);
  std::vector<std::thread> helpers;
  const std::size_t wanted = kThreads ? std::min<std::size_t>(threads, count) : 1;
  for (std::size_t k = 1; k < wanted; ++k) {
    try {
      helpers.emplace_back(&TaskQueue::work, &queue);
    } catch (const std::system_error&) {
      break;  // no more threads to be had: those started and the caller's do the work
    }
  }
  queue.work();
  for (std::thread& t : helpers) t.join();
  queue.rethrow();
}

}  // namespace prepare
