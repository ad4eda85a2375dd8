#pragma once
// Helpers shared by the job-control tests: whole runs of the program in a
// directory of their own, and the records of what they wrote.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "support/run_job.hpp"

namespace jobtest {

using testing_support::RunResult;
using testing_support::TempDir;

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
inline std::string default_dialogue() { return std::string(kQuestion) + kJobRequest; }
inline std::string named_dialogue() {
  return std::string(kQuestion) + kPrxPrompt + kNaqPrompt + kElmPrompt + kEmaPrompt + kMaePrompt;
}

// Console answers of the named-files path.
inline std::string named_answers(std::string_view prx, std::string_view naq, std::string_view elm,
                                 std::string_view ema, std::string_view mae) {
  std::string a = "N\n";
  for (std::string_view n : {prx, naq, elm, ema, mae}) {
    a += n;
    a += '\n';
  }
  return a;
}

// The records of an output, each without its CR LF. Every record must end in
// CR LF; bytes after the last CR LF (an open prompt) are returned as a last
// record and flagged.
inline std::vector<std::string> records(std::string_view bytes) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t lf = bytes.find('\n', start);
    if (lf == std::string_view::npos) {
      ADD_FAILURE() << "output ends inside a record: \"" << bytes.substr(start) << '"';
      out.emplace_back(bytes.substr(start));
      break;
    }
    if (lf == start || bytes[lf - 1] != '\r') {
      ADD_FAILURE() << "record " << out.size() + 1 << " ends in LF without CR";
      out.emplace_back(bytes.substr(start, lf - start));
    } else {
      out.emplace_back(bytes.substr(start, lf - start - 1));
    }
    start = lf + 1;
  }
  return out;
}

// Joins records back into the bytes of a file.
inline std::string crlf(const std::vector<std::string>& recs) {
  std::string s;
  for (const auto& r : recs) s += r + "\r\n";
  return s;
}

// A text padded with blanks (or cut) to n characters.
inline std::string pad(std::string_view s, std::size_t n) {
  std::string r(s.substr(0, std::min(s.size(), n)));
  r.resize(n, ' ');
  return r;
}

// Writes job.PRX and job.NAQ and runs the job through the default names.
inline RunResult run_job(const TempDir& dir, std::string_view prx, std::string_view naq) {
  dir.write("job.PRX", prx);
  dir.write("job.NAQ", naq);
  return testing_support::run_program(dir.path(), testing_support::default_answers("job"));
}

// The console of a run less its dialogue (default-names path).
inline std::vector<std::string> console_after_dialogue(const RunResult& r) {
  const std::string d = default_dialogue();
  EXPECT_EQ(r.out.substr(0, d.size()), d);
  return records(std::string_view(r.out).substr(std::min(d.size(), r.out.size())));
}

// The progress lines of one year block on the console, after its heading.
inline std::vector<std::string> console_year(std::string_view year_name, bool back_transform, bool to_sed) {
  std::vector<std::string> v = {"", "   For year " + pad(year_name, 8), " Read cummulative matrices",
                                " Calculate weighted or unweighted averages"};
  if (back_transform) v.push_back(" Reconvert zs to rs");
  if (to_sed) v.push_back(" Convert CORs to SEDs");
  for (const char* s : {" Record locations with no comparisions", " Eliminate locations with empty cells",
                        " Recalculate marginal frequencies", " Write marginal frequencies",
                        " Write eliminated natrices", " Calculate and write reduced matrices"})
    v.emplace_back(s);
  return v;
}

}  // namespace jobtest
