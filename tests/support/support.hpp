#pragma once
// What the tests share: running the built program as a user would, the
// records of what it wrote, the dialogue it shows, and a capture of a stream
// for the in-process tests of the routines that write records.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "record/out_stream.hpp"
#include "record/values.hpp"

namespace testing_support {

// ---------------------------------------------------------------------------
// The system the suite runs on. A case only one system can show is skipped
// on the other, with the reason.

#ifdef _WIN32
inline constexpr bool kWindows = true;
#else
inline constexpr bool kWindows = false;
#endif

// The device that takes any number of writers and keeps nothing.
inline constexpr const char* kNullDevice = kWindows ? "NUL" : "/dev/null";

// ---------------------------------------------------------------------------
// Records.

using Records = std::vector<std::string>;

// The records of an output, each without its CR LF. Every record must end in
// CR LF: a record ended by LF alone fails the test, and bytes after the last
// CR LF (an open prompt, a file cut short) fail it and come back as a last
// record.
Records split(std::string_view bytes);

// The records joined into a file's bytes, each ended by `end`: CR LF as the
// program writes its files and console, LF as an editor writes input files.
std::string join(const Records& records, std::string_view end = "\r\n");
std::string join(std::initializer_list<std::string_view> records, std::string_view end = "\r\n");

// A field repeated n times.
std::string times(int n, std::string_view field);

// Where two texts first differ, as a failure message: the record's number
// and both records; "identical" when they do not differ.
std::string first_difference(const std::string& got, const std::string& want);

// A text padded with blanks (or cut) to n characters.
std::string pad(std::string_view text, std::size_t n);

// A name of 8 characters, padded with blanks.
inline record::Name name8(std::string_view s) {
  record::Name n;
  n.fill(' ');
  for (std::size_t k = 0; k < s.size() && k < n.size(); ++k) n[k] = s[k];
  return n;
}

// ---------------------------------------------------------------------------
// What a stream receives while a capture lives.

class Capture {
 public:
  explicit Capture(record::OutStream& stream) : stream_(stream) {
    stream_.flush();
    stream_.capture(&text_);
  }
  ~Capture() {
    stream_.flush();
    stream_.capture(nullptr);
  }
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;
  const std::string& get() {
    stream_.flush();
    return text_;
  }

 private:
  record::OutStream& stream_;
  std::string text_;
};

// ---------------------------------------------------------------------------
// Files and directories.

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

// A file's content read whole; empty when it cannot be read.
std::string slurp(const std::string& path);

// ---------------------------------------------------------------------------
// Running the program.

// What a run may change of the program's surroundings. The defaults are a
// user at a terminal: every answer on standard input, the whole console
// read, no limit on files.
struct RunOptions {
  // Command-line arguments after the program's name.
  std::vector<std::string> args{};
  // The console reader goes away after this many bytes of standard output.
  std::size_t console_keeps = SIZE_MAX;
  // Largest file the program may write (RLIMIT_FSIZE), as a full disk would;
  // negative for no limit. POSIX only.
  std::int64_t file_size = -1;
  // Largest address space the program may take (RLIMIT_AS), as a machine
  // short of memory would give it; negative for no limit. POSIX only.
  std::int64_t address_space = -1;
  // Standard input from this file instead of the answers; "-" closes it.
  std::string stdin_path{};
  // A program still running after this long is killed: it fails its test
  // instead of hanging the suite.
  int timeout_ms = 120000;
};

struct RunResult {
  int status = -1;         // exit status, or -1 when killed by a signal
  int signal = 0;          // the signal that killed it, if any
  bool timed_out = false;  // killed at the timeout
  long max_rss_kb = 0;     // the most memory it held
  std::string out;         // standard output: the console
  std::string err;         // standard error
};

// The program the build made.
inline std::string program_path() { return PROXSCREEN_BIN; }

// Runs proxscreen in `dir` with `input` on standard input.
RunResult run_program(const std::string& dir, std::string_view input, const RunOptions& options = {});

// ---------------------------------------------------------------------------
// The dialogue as the console shows it. Every prompt is left open (no CR LF);
// the job-name request is a whole record. The question is 44 characters, the
// request 53, each name prompt 37.
//                          1         2         3         4         5
//                 12345678901234567890123456789012345678901234567890123
inline constexpr char kQuestion[] =
                  " Do you wish default file names (Y or N)? - ";
inline constexpr char kJobRequest[] =
                  " Enter job name (ie. name for files without extension\r\n";
inline constexpr char kPrxPrompt[] =
                  " Enter name of input file  (*.PRX) - ";
inline constexpr char kNaqPrompt[] =
                  " Enter name of input file  (*.NAQ) - ";
inline constexpr char kElmPrompt[] =
                  " Enter name of output file (*.ELM) - ";
inline constexpr char kEmaPrompt[] =
                  " Enter name of output file (*.EMA) - ";
inline constexpr char kMaePrompt[] =
                  " Enter name of output file (*.MAE) - ";
static_assert(sizeof kQuestion - 1 == 44 && sizeof kJobRequest - 1 == 53 + 2);
static_assert(sizeof kPrxPrompt - 1 == 37 && sizeof kNaqPrompt - 1 == 37 && sizeof kElmPrompt - 1 == 37 &&
              sizeof kEmaPrompt - 1 == 37 && sizeof kMaePrompt - 1 == 37);

// What the console shows of the dialogue itself.
std::string default_dialogue();
std::string named_dialogue();

// Console answers of the default-names path for job `job`.
std::string default_answers(std::string_view job);

// Console answers of the named-files path.
std::string named_answers(std::string_view prx, std::string_view naq, std::string_view elm, std::string_view ema,
                          std::string_view mae);

// Writes job.PRX and job.NAQ and runs the job through the default names.
RunResult run_job(const TempDir& dir, std::string_view prx, std::string_view naq, const RunOptions& options = {});

// The console of a run less its dialogue (default-names path).
Records console_after_dialogue(const RunResult& r);

// The progress lines of one year block on the console, after its heading.
Records console_year(std::string_view year_name, bool back_transform, bool to_sed);

}  // namespace testing_support
