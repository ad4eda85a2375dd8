#pragma once
// The one place where prepare runs work on threads. A year's blocks of
// trials and a PRX block's pieces of text are tasks, each handed to one
// thread and owning what it writes; the caller puts the results together
// in their order, so that the bytes never depend on the threads. A build
// without threads (the web page's) runs the tasks in turn.

#include <cstddef>
#include <functional>

namespace prepare {

// The threads a prepare uses by default: one for each processor, at most 8;
// 1 where the build has no threads.
unsigned default_threads();

// Runs task(k) once for each k in [0, count), taken in increasing k as
// threads become free, on at most `threads` threads, the caller's among
// them. The first fault of a task stops the others from taking new tasks
// and is thrown again here once every thread has stopped.
void run_tasks(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& task);

}  // namespace prepare
