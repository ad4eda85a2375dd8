#pragma once
// Runs the built program as a user would: in a directory of its own, with
// the console answers on standard input.

#include <string>
#include <string_view>

namespace testing_support {

struct RunResult {
  int status = -1;      // exit status, or -1 when killed by a signal
  int signal = 0;       // the signal that killed it, if any
  std::string out;      // standard output: the console
  std::string err;      // standard error
};

// A fresh temporary directory, removed when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }
  void write(std::string_view name, std::string_view content) const;
  std::string read(std::string_view name) const;
  bool exists(std::string_view name) const;

 private:
  std::string path_;
};

// Runs proxscreen in `dir` with `input` on standard input.
RunResult run_program(const std::string& dir, std::string_view input, const char* arg = nullptr);

// The answers of the default-names dialogue for job `job`.
std::string default_answers(std::string_view job);

// A file's content read whole; empty when it cannot be read.
std::string slurp(const std::string& path);

}  // namespace testing_support
