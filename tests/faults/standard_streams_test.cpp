// Standard input, output and error as a careless caller leaves them: closed
// (a service, a cron job with "<&- >&- 2>&-"), or an error stream that
// takes nothing (a full disk). The files the job opens never take their
// place, so that its warnings never reach the ELM file; and a run whose
// warning could not be written never ends as a clean one.

#include <gtest/gtest.h>

#include "faults/fault_support.hpp"
#include "faults/live_run.hpp"

namespace faults {
namespace {

std::string example(std::string_view name) {
  return testing_support::slurp(std::string(PROXSCREEN_SOURCE_DIR) + "/" + std::string(name));
}

// The example job, whose NAQ file cuts one location name (one warning).
void write_example(const TempDir& dir) {
  dir.write("trial.PRX", example("examples/trial.PRX"));
  dir.write("trial.NAQ", example("examples/trial.NAQ"));
}

const char kCutName[] =
    "proxscreen: trial.NAQ:10: warning: location 5 \"Roseworthy\" has 10 letters; only the first 8 count: "
    "\"Rosewort\"\n";

// With any of the three closed when the run starts, the first files the job
// opens would take their numbers: the PRX file standard input's, the ELM
// file standard error's, so that the warning went into the listing.
TEST(StandardStreams, ClosedAtTheStartTakeNoFileOfTheJob) {
  struct Case {
    const char* what;
    bool in, out, err;  // closed
  };
  const Case cases[] = {
      {"input closed", true, false, false},   {"output closed", false, true, false},
      {"error closed", false, false, true},   {"output and error closed", false, true, true},
      {"input and error closed", true, false, true}, {"all three closed", true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir, logs;
    write_example(dir);
    LiveOptions live;
    live.args = {"trial"};
    live.in = c.in ? Stream::closed() : Stream::null();
    live.out = c.out ? Stream::closed() : Stream::file(logs.file("console"));
    live.err = c.err ? Stream::closed() : Stream::file(logs.file("errors"));
    LiveRun run(dir.path(), live);
    const Ended e = run.wait(60000);
    ASSERT_TRUE(e.done);
    EXPECT_EQ(e.status, 0);
    for (const char* f : {"trial.ELM", "trial.EMA", "trial.MAE"}) {
      SCOPED_TRACE(f);
      const std::string got = dir.read(f), want = example(std::string("tests/fixtures/example/") + f);
      EXPECT_TRUE(got == want) << testing_support::first_difference(got, want);
    }
    if (!c.err) {
      EXPECT_EQ(testing_support::slurp(logs.file("errors")), kCutName);
    }
    if (!c.out) {
      EXPECT_TRUE(contains(testing_support::slurp(logs.file("console")), " Read cummulative matrices"));
    }
  }
}

#ifndef _WIN32
// Standard error on a full device: the lines are lost, and the status says
// that something was to be read there. A warning gives 4, as --strict
// would; an error or a refusal keeps its own status.
TEST(StandardStreams, ErrorStreamThatTakesNothing) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    bool shortened;  // the cut name shortened in the NAQ file: no warning
    int status;
  };
  const Case cases[] = {
      {"a warning", {"-q", "trial"}, false, 4},
      {"a warning, with the console", {"trial"}, false, 4},
      {"a warning under --strict", {"-q", "--strict", "trial"}, false, 4},
      {"a warning, then a clean job", {"-q", "trial", "clean"}, false, 4},
      {"no warning", {"-q", "clean"}, true, 0},
      {"a fatal error", {"-q", "missing"}, true, 1},
      {"a refused job", {"-q", "--workspace", "1,1,1", "clean"}, true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    write_example(dir);
    std::string naq = example("examples/trial.NAQ");
    naq.replace(naq.find("Roseworthy"), 10, "Rosewort");
    dir.write("clean.PRX", example("examples/trial.PRX"));
    dir.write("clean.NAQ", naq);
    LiveOptions live;
    live.args = c.args;
    live.err = Stream::file("/dev/full");
    LiveRun run(dir.path(), live);
    const Ended e = run.wait(60000);
    ASSERT_TRUE(e.done);
    EXPECT_EQ(e.status, c.status);
  }
}
#endif

}  // namespace
}  // namespace faults
