#pragma once
// An interrupt (Ctrl+C, a signal to end the run) that stopped the job at its
// next read or write. It takes the path of a fatal fault, so that the job
// cleans up after itself, but it is not a fault of any file: the entry tells
// it in words of its own and ends with the status of the signal.

#include <exception>
#include <string>
#include <string_view>

#include "system/system.hpp"

namespace record {

class Interrupted : public std::exception {
 public:
  explicit Interrupted(int signal) : signal_(signal) {}

  // The signal's number, as sys::interrupt_signal() gives it.
  int signal() const { return signal_; }
  // What the job adds to the message ("; the report was not written").
  void append(std::string_view note) { note_ += note; }
  const std::string& note() const { return note_; }
  const char* what() const noexcept override { return "interrupted"; }

 private:
  int signal_;
  std::string note_;
};

// Throws Interrupted once an interrupt has been noted.
inline void stop_if_interrupted() {
  if (const int signal = sys::interrupt_signal(); signal != 0) throw Interrupted(signal);
}

}  // namespace record
