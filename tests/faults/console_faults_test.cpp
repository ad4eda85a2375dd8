// The console input ends, is closed, or never ends a line, at every point of
// both forms of the dialogue: the run stops with a fatal end of file on the
// console, shows the prompt it was waiting at, and creates no file.

#include <gtest/gtest.h>

#include "faults/fault_support.hpp"

namespace faults {
namespace {

using testing_support::kElmPrompt;
using testing_support::kEmaPrompt;
using testing_support::kJobRequest;
using testing_support::kMaePrompt;
using testing_support::kNaqPrompt;
using testing_support::kPrxPrompt;
using testing_support::kQuestion;

struct EndCase {
  const char* what;
  std::string input;
  std::string_view last_prompt;  // what the console shows last
  long record;                   // the console record the program waited for
};

TEST(ConsoleFaults, InputEndsAtEachPrompt) {
  const EndCase cases[] = {
      {"at the question", "", kQuestion, 1},
      {"at the PRX name", "N\n", kPrxPrompt, 2},
      {"at the NAQ name", "N\nmatrices.dat\n", kNaqPrompt, 3},
      {"at the ELM name", "N\nmatrices.dat\nlabels.dat\n", kElmPrompt, 4},
      {"at the EMA name", "N\nmatrices.dat\nlabels.dat\nlisting.out\n", kEmaPrompt, 5},
      {"at the MAE name", "N\nmatrices.dat\nlabels.dat\nlisting.out\nreduced.out\n", kMaePrompt, 6},
      {"at the job name", "Y\n", kJobRequest, 2},
      // A last answer without its line feed is still an answer; the next
      // read waits for the record after it.
      {"at the job name, answer without LF", "y", kJobRequest, 2},
      {"at the NAQ name, answer without LF", "N\nmatrices.dat", kNaqPrompt, 3},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    // The inputs of both paths are there: only the console is missing.
    write_inputs(dir, prx_text(), naq_text());
    dir.write("matrices.dat.PRX", prx_text());
    dir.write("matrices.dat.NAQ", naq_text());
    const auto before = snapshot(dir.path());
    const RunResult r = testing_support::run_program(dir.path(), c.input);
    expect_fatal(r, {"end of file", "console", "", c.record, ""});
    EXPECT_TRUE(ends_with(r.out, c.last_prompt)) << "console shows: " << r.out;
    EXPECT_EQ(changes(before, snapshot(dir.path())), "");
  }
}

TEST(ConsoleFaults, ClosedStandardInput) {
  TempDir dir;
  write_inputs(dir, prx_text(), naq_text());
  RunOptions s;
  s.stdin_path = "-";
  s.timeout_ms = 15000;
  const RunResult r = run_program(dir.path(), "", s);
  expect_fatal(r, {"", "console", "", 0, ""});
  EXPECT_EQ(r.out, kQuestion);
}

// A console whose input never ends a line (a device read by mistake) must not
// hold the run forever.
TEST(ConsoleFaults, EndlessAnswerWithoutLineEnd) {
  if (testing_support::kWindows) GTEST_SKIP() << "Windows has no endless device like /dev/zero";
  TempDir dir;
  write_inputs(dir, prx_text(), naq_text());
  RunOptions s;
  s.stdin_path = "/dev/zero";
  s.timeout_ms = 10000;
  const RunResult r = run_program(dir.path(), "", s);
  ASSERT_FALSE(r.timed_out) << "still reading the first answer after 10 s";
  expect_fatal(r, {"", "console", "", 1, ""});
}

}  // namespace
}  // namespace faults
