#pragma once
// An output whose text is long and made of independent parts (the pairs
// table's rows of a block) makes it in pieces side by side, each on a
// thread of its own, and writes the pieces in their order as they come:
// only as many pieces are held at once as are being made. Where no thread
// can be had the pieces are made one after the other where they are
// written. A fault of a piece is thrown at its turn to be written, once the
// pieces begun are done with; no later piece is written.

#include <cstddef>
#include <exception>
#include <future>
#include <system_error>
#include <vector>

namespace outputs {

// Runs `work` on a thread of its own where one can be had, else where its
// future is waited for; the future rethrows its fault.
template <class Work>
std::future<void> on_own_thread(Work work) {
  try {
    return std::async(std::launch::async, std::move(work));
  } catch (const std::system_error&) {
    return std::async(std::launch::deferred, std::move(work));
  }
}

// How many pieces of one output are made at once: a processor each beside
// the job's own, at most eight; one where the build has no threads.
std::size_t pieces_at_once();

// Runs work(0) to work(parts - 1) side by side, part 0 on the calling
// thread, and returns once all are done; the fault of the first part in
// their order that had one is thrown then.
template <class Work>
void run_parts(std::size_t parts, Work work) {
  std::vector<std::future<void>> done;
  for (std::size_t k = 1; k < parts; ++k) done.push_back(on_own_thread([&work, k] { work(k); }));
  std::exception_ptr fault;
  try {
    work(0);
  } catch (...) {
    fault = std::current_exception();
  }
  for (std::future<void>& d : done) {
    try {
      d.get();
    } catch (...) {
      if (!fault) fault = std::current_exception();
    }
  }
  if (fault) std::rethrow_exception(fault);
}

// Makes pieces 0 to count - 1, make(k, text) appending piece k to an empty
// Text (a buffer with clear()), up to `at_once` at the same time, and hands
// each in its order to write(text).
template <class Text, class Make, class Write>
void make_in_order(std::size_t count, std::size_t at_once, Make make, Write write) {
  if (at_once <= 1) {
    Text text;
    for (std::size_t k = 0; k < count; ++k) {
      text.clear();
      make(k, text);
      write(text);
    }
    return;
  }
  std::vector<Text> texts(at_once);
  std::vector<std::future<void>> made(at_once);
  auto start = [&](std::size_t k) {
    Text& text = texts[k % at_once];
    text.clear();
    made[k % at_once] = on_own_thread([&make, &text, k] { make(k, text); });
  };
  for (std::size_t k = 0; k < count && k < at_once; ++k) start(k);
  std::exception_ptr fault;
  for (std::size_t k = 0; k < count; ++k) {
    std::future<void>& f = made[k % at_once];
    try {
      f.get();
      if (!fault) write(texts[k % at_once]);
    } catch (...) {
      if (!fault) fault = std::current_exception();
    }
    if (!fault && k + at_once < count) start(k + at_once);
  }
  if (fault) std::rethrow_exception(fault);
}

}  // namespace outputs
