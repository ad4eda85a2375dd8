// Outputs that cannot be written: a full device, a folder that is not there,
// a file the user may not write, a disk that fills up during the job, a console whose reader goes away. The
// run stops with a message that names the file, exit status 1, and the files
// hold the whole records written before the fault.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <filesystem>

#include "faults/fault_support.hpp"

namespace faults {
namespace {

// Year blocks enough for an ELM file of twice its output buffer, so that the
// job hands records on while it runs, and for a console output far beyond
// what a pipe holds.
constexpr int kLongJob = 500;

struct OutputCase {
  std::size_t role;  // 2 ELM, 3 EMA, 4 MAE
  int blocks;
};

class FullDevice : public ::testing::TestWithParam<OutputCase> {};

// The job either fails at its end, when the records are handed on, or in the
// middle of its year blocks when a long job fills the buffer of the file.
TEST_P(FullDevice, StopsWithWriteFailedNamingTheRole) {
  if (testing_support::kWindows) GTEST_SKIP() << "Windows has no device that is always full like /dev/full";
  const OutputCase c = GetParam();
  const std::string prx = long_prx(c.blocks);
  const Outputs complete = complete_run(prx, naq_text());

  TempDir dir;
  write_inputs(dir, prx, naq_text());
  auto names = kNames;
  names[c.role] = "/dev/full";
  const RunResult r = testing_support::run_program(dir.path(), named_answers(names));
  expect_fatal(r, {"write failed", kRoles[c.role], "/dev/full"});

  // The other two outputs keep what was written before the fault.
  const Outputs got = read_outputs(dir);
  if (c.role != 2) expect_whole_prefix(got.elm, complete.elm, "ELM");
  if (c.role != 3) expect_whole_prefix(got.ema, complete.ema, "EMA");
  if (c.role != 4) expect_whole_prefix(got.mae, complete.mae, "MAE");
}

INSTANTIATE_TEST_SUITE_P(EachOutput, FullDevice,
                         ::testing::Values(OutputCase{2, 2}, OutputCase{3, 2}, OutputCase{4, 2},
                                           OutputCase{2, kLongJob}, OutputCase{3, kLongJob}, OutputCase{4, kLongJob}),
                         [](const auto& info) {
                           return std::string(kRoles[info.param.role]) + "_" + std::to_string(info.param.blocks) +
                                  "_blocks";
                         });

TEST(OutputFaults, OutputInAMissingFolderIsAnOpenError) {
  for (std::size_t role = 2; role < 5; ++role) {
    SCOPED_TRACE(kRoles[role]);
    TempDir dir;
    write_inputs(dir, prx_text(), naq_text());
    auto names = kNames;
    names[role] = "no-such-folder/out.txt";
    const RunResult r = testing_support::run_program(dir.path(), named_answers(names));
    expect_fatal(r, {"cannot open", kRoles[role], "no-such-folder/out.txt"});
    EXPECT_EQ(dir.read(kNames[0]), prx_text());
    EXPECT_EQ(dir.read(kNames[1]), naq_text());
    // The job never started: an output opened before the fault holds nothing.
    for (std::size_t k = 2; k < role; ++k) EXPECT_EQ(dir.read(kNames[k]), "") << kRoles[k];
  }
}

// A read-only file named as an output is an open error, and it keeps what it
// held; the outputs named before it are created empty, as the run never
// started.
TEST(OutputFaults, ReadOnlyOutputIsRefused) {
#ifndef _WIN32
  if (::geteuid() == 0) GTEST_SKIP() << "root writes read-only files on POSIX";
#endif
  namespace fs = std::filesystem;
  for (std::size_t role = 2; role < 5; ++role) {
    SCOPED_TRACE(kRoles[role]);
    TempDir dir;
    write_inputs(dir, prx_text(), naq_text());
    dir.write(kNames[role], "kept\r\n");
    fs::permissions(dir.file(kNames[role]), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    const RunResult r = testing_support::run_program(dir.path(), named_answers());
    expect_fatal(r, {"cannot open", kRoles[role], kNames[role]});
    EXPECT_EQ(dir.read(kNames[role]), "kept\r\n");
    for (std::size_t k = role + 1; k < 5; ++k) EXPECT_FALSE(dir.exists(kNames[k])) << kRoles[k];
    // Writable again, so that the folder can go.
    fs::permissions(dir.file(kNames[role]), fs::perms::owner_write, fs::perm_options::add);
  }
}

TEST(OutputFaults, NullDeviceTakesEveryOutput) {
  TempDir dir;
  write_inputs(dir, prx_text(), naq_text());
  const std::string null = testing_support::kNullDevice;
  const RunResult r = testing_support::run_program(dir.path(), named_answers({kNames[0], kNames[1], null, null, null}));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(ends_with(r.out, " Calculate and write reduced matrices\r\n"));
}

// A disk that fills up: the file size limit cuts the first write that goes
// beyond it short and refuses the next. No signal may end the run, and no
// output may end inside a record.
TEST(OutputFaults, DiskFillingUpDuringTheJob) {
  if (testing_support::kWindows) GTEST_SKIP() << "a file size limit is a POSIX resource limit; Windows has none";
  const std::string prx = long_prx(kLongJob);
  const Outputs complete = complete_run(prx, naq_text());
  ASSERT_GT(complete.elm.size(), 2u * 262144u);

  for (const std::int64_t limit : {10000, 262145}) {
    SCOPED_TRACE(limit);
    TempDir dir;
    write_inputs(dir, prx, naq_text());
    RunOptions s;
    s.file_size = limit;
    const RunResult r = run_program(dir.path(), named_answers(), s);
    expect_fatal(r, {"write failed", "ELM", kNames[2]});
    expect_whole_prefixes(read_outputs(dir), complete);
  }
}

// The console's reader goes away: at once, or once it has seen the start of
// the job. The program must not die of the broken pipe; it stops with a
// message on standard error, and the files keep their whole records.
TEST(OutputFaults, ConsoleReaderGoesAway) {
  const std::string prx = long_prx(kLongJob);
  const Outputs complete = complete_run(prx, naq_text());

  for (std::size_t keeps : {std::size_t{0}, std::size_t{1500}}) {
    SCOPED_TRACE(keeps);
    TempDir dir;
    write_inputs(dir, prx, naq_text());
    RunOptions s;
    s.console_keeps = keeps;
    const RunResult r = run_program(dir.path(), named_answers(), s);
    expect_fatal(r, {"write failed", "console", ""});
    EXPECT_EQ(dir.read(kNames[0]), prx);
    if (keeps > 0) {
      // The reader saw the job start, so the files were open by then.
      ASSERT_TRUE(dir.exists(kNames[2]));
      const Outputs got = read_outputs(dir);
      EXPECT_FALSE(got.elm.empty());
      expect_whole_prefixes(got, complete);
      EXPECT_LT(got.elm.size(), complete.elm.size());
    } else {
      const Outputs got = read_outputs(dir);
      expect_whole_prefixes(got, complete);
    }
  }
}

}  // namespace
}  // namespace faults
