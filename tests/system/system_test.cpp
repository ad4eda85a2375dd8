// The operating-system module: files that keep every byte, names that are one
// file however they are spelt, and the console's failures. Cases that only
// one system can show are skipped on the other, with the reason.

#include "system/system.hpp"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#else
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

// A name written in the source as UTF-8, as the program holds it.
std::string utf8(std::u8string_view s) { return {reinterpret_cast<const char*>(s.data()), s.size()}; }

// A fresh folder, made the current directory for the test so that relative
// names resolve inside it.
class InFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    dir_ = fs::temp_directory_path() / ("proxscreen-system-" + std::to_string(random()));
    fs::create_directories(dir_);
    was_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(was_);
    // Read-only files left by a test would keep the folder on Windows.
    for (const auto& e : fs::recursive_directory_iterator(dir_)) {
      std::error_code ec;
      fs::permissions(e.path(), fs::perms::owner_write, fs::perm_options::add, ec);
    }
    fs::remove_all(dir_);
  }

  static void put(const fs::path& name, std::string_view bytes) {
    std::ofstream out(name, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  static std::string contents(const fs::path& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Every byte the module reads from the file, in reads of `chunk` bytes.
  static std::string read_all(const std::string& name, std::size_t chunk) {
    const sys::Opened f = sys::open_input(name);
    EXPECT_GE(f.fd, 0) << sys::error_text(f.error);
    std::string got;
    std::string buf(chunk, '\0');
    for (;;) {
      const sys::Moved m = sys::read(f.fd, buf.data(), buf.size());
      EXPECT_EQ(m.error, 0);
      if (m.count == 0 || m.error != 0) break;
      got.append(buf, 0, m.count);
    }
    EXPECT_EQ(sys::close(f.fd), 0);
    return got;
  }

  fs::path dir_;
  fs::path was_;
};

// Records with CR LF, a bare LF, a bare CR, a Ctrl+Z and a NUL: a text mode
// anywhere on the way would change at least one of them.
const std::string kRecords("  1998  3\r\nCR LF above, LF here\n\rbare CR\x1a\0end\r\n", 48);

using Files = InFolder;

TEST_F(Files, EveryByteReachesTheFileAndComesBack) {
  const sys::Opened out = sys::open_output("records.out");
  ASSERT_GE(out.fd, 0) << sys::error_text(out.error);
  const sys::Moved w = sys::write(out.fd, kRecords.data(), kRecords.size());
  EXPECT_EQ(w.error, 0);
  EXPECT_EQ(w.count, kRecords.size());
  ASSERT_EQ(sys::close(out.fd), 0);

  EXPECT_EQ(contents("records.out"), kRecords);
  EXPECT_EQ(read_all("records.out", 5), kRecords);
  EXPECT_EQ(read_all("records.out", 4096), kRecords);
}

TEST_F(Files, OutputReplacesWhatWasThere) {
  put("listing.out", "a longer listing of an earlier run\r\n");
  const sys::Opened out = sys::open_output("listing.out");
  ASSERT_GE(out.fd, 0) << sys::error_text(out.error);
  ASSERT_EQ(sys::write(out.fd, "new\r\n", 5).count, 5u);
  ASSERT_EQ(sys::close(out.fd), 0);
  EXPECT_EQ(contents("listing.out"), "new\r\n");
}

TEST_F(Files, CutBackKeepsTheWholeRecords) {
  const sys::Opened out = sys::open_output("cut.out");
  ASSERT_GE(out.fd, 0);
  //                                1234 5 6789
  ASSERT_EQ(sys::write(out.fd, "AAAA\r\nBB", 8).count, 8u);
  EXPECT_EQ(sys::truncate(out.fd, 6), 0);
  ASSERT_EQ(sys::close(out.fd), 0);
  EXPECT_EQ(contents("cut.out"), "AAAA\r\n");
}

TEST_F(Files, EmptyInputEndsAtOnce) {
  put("empty.in", "");
  EXPECT_EQ(read_all("empty.in", 16), "");
}

TEST_F(Files, InputThatCannotBeRead) {
  fs::create_directory("folder");
  struct Case {
    const char* name;
    int error;
    const char* text;
  };
  const Case cases[] = {
      {"missing.prx", ENOENT, nullptr},
      {"no-folder/job.prx", ENOENT, nullptr},
      {"folder", EISDIR, "is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const sys::Opened f = sys::open_input(c.name);
    EXPECT_LT(f.fd, 0);
    EXPECT_EQ(f.error, c.error) << sys::error_text(f.error);
    if (c.text != nullptr) {
      EXPECT_EQ(sys::error_text(f.error), c.text);
    }
  }
}

TEST_F(Files, NonAsciiNameIsTheOneTheFolderShows) {
  const std::u8string shown = u8"Zürich-Écija-ü.ELM";
  const sys::Opened out = sys::open_output(utf8(shown));
  ASSERT_GE(out.fd, 0) << sys::error_text(out.error);
  ASSERT_EQ(sys::write(out.fd, "x\r\n", 3).count, 3u);
  ASSERT_EQ(sys::close(out.fd), 0);

  int entries = 0;
  for (const auto& e : fs::directory_iterator(".")) {
    ++entries;
    EXPECT_EQ(utf8(e.path().filename().u8string()), utf8(shown));
  }
  EXPECT_EQ(entries, 1);
  EXPECT_EQ(read_all(utf8(shown), 64), "x\r\n");
}

TEST_F(Files, ReadOnlyOutputIsRefused) {
#ifndef _WIN32
  if (::geteuid() == 0) GTEST_SKIP() << "root writes read-only files on POSIX";
#endif
  put("locked.out", "kept\r\n");
  fs::permissions("locked.out", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  const sys::Opened out = sys::open_output("locked.out");
  EXPECT_LT(out.fd, 0);
  EXPECT_EQ(out.error, EACCES) << sys::error_text(out.error);
  EXPECT_EQ(contents("locked.out"), "kept\r\n");
}

// A finished output takes its own name in one step, replacing an earlier
// run's file of that name, on Windows as on POSIX; nothing is left under
// the name it was written under.
TEST_F(Files, RenameReplacesWhatWasThere) {
  // The folder's own spelling of the name, and the program's (UTF-8).
  const fs::path shown = u8"Zürich.html";
  const std::string name = utf8(u8"Zürich.html");
  put(shown, "an earlier run's report, longer than the new one\n");
  put("report.tmp-1", "new\n");
  EXPECT_EQ(sys::rename("report.tmp-1", name), 0);
  EXPECT_EQ(contents(shown), "new\n");
  EXPECT_FALSE(fs::exists("report.tmp-1"));
  // Where nothing had the name.
  put("tables.tmp-1", "rows\n");
  EXPECT_EQ(sys::rename("tables.tmp-1", "trial.pairs.csv"), 0);
  EXPECT_EQ(contents("trial.pairs.csv"), "rows\n");
  // Failures, as errno values; the file keeps its name.
  fs::create_directory("folder");
  put("kept.tmp-1", "kept\n");
  EXPECT_EQ(sys::rename("missing.tmp-1", "x.html"), ENOENT);
  EXPECT_EQ(sys::rename("kept.tmp-1", "no-folder/x.html"), ENOENT);
  const int into_folder = sys::rename("kept.tmp-1", "folder");
  EXPECT_TRUE(into_folder == EISDIR || into_folder == EACCES || into_folder == EEXIST) << sys::error_text(into_folder);
  EXPECT_EQ(contents("kept.tmp-1"), "kept\n");
}

// Whether a finished output may take a name: nothing there, or a file; not
// a folder, nor on Windows a read-only file.
TEST_F(Files, ReplaceableNames) {
  put("earlier.html", "x\n");
  fs::create_directory("folder.html");
  EXPECT_EQ(sys::replaceable("new.html"), 0);
  EXPECT_EQ(sys::replaceable("earlier.html"), 0);
  EXPECT_EQ(sys::replaceable("folder.html"), EISDIR);
  EXPECT_EQ(sys::replaceable("no-folder/x.html"), 0);  // the open of the file beside it says why
  if (kWindows) {
    put("locked.html", "kept\n");
    fs::permissions("locked.html", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    EXPECT_EQ(sys::replaceable("locked.html"), EACCES);
  }
}

TEST_F(Files, RemoveTakesTheNameAway) {
  put("old.html", "an earlier run's report\n");
  EXPECT_EQ(sys::remove("old.html"), 0);
  EXPECT_FALSE(fs::exists("old.html"));
  EXPECT_EQ(sys::remove("old.html"), ENOENT);
  const fs::path shown = u8"Écija.locations.csv";
  put(shown, "x\n");
  EXPECT_EQ(sys::remove(utf8(u8"Écija.locations.csv")), 0);
  EXPECT_FALSE(fs::exists(shown));
}

#ifndef _WIN32
// A link is removed itself: what it points to stays.
TEST_F(Files, RemoveOfALinkKeepsItsTarget) {
  put("target.csv", "kept\n");
  fs::create_symlink("target.csv", "link.csv");
  EXPECT_EQ(sys::remove("link.csv"), 0);
  EXPECT_FALSE(fs::is_symlink("link.csv"));
  EXPECT_EQ(contents("target.csv"), "kept\n");
}
#endif

// An output claimed by this run: opened without being emptied, created
// when it was not there, and held against every other claim of the same
// file until it is closed; a device takes any number of claims.
TEST_F(Files, ClaimedOutputIsHeldUntilClosed) {
  put("listing.out", "an earlier run's listing\r\n");
  const sys::Claimed first = sys::claim_output("listing.out");
  ASSERT_GE(first.fd, 0) << sys::error_text(first.error);
  EXPECT_FALSE(first.created);
  EXPECT_FALSE(first.in_use);
  EXPECT_EQ(contents("listing.out"), "an earlier run's listing\r\n");
  // A second claim of the same file, even by this process, is refused: the
  // lock belongs to the open file, and nothing of the file changes.
  const sys::Claimed second = sys::claim_output("listing.out");
  EXPECT_LT(second.fd, 0);
  EXPECT_TRUE(second.in_use);
  EXPECT_EQ(contents("listing.out"), "an earlier run's listing\r\n");
  // Emptied when the claim's holder decides, then written.
  EXPECT_EQ(sys::empty_output(first.fd), 0);
  EXPECT_EQ(contents("listing.out"), "");
  ASSERT_EQ(sys::write(first.fd, "new\r\n", 5).count, 5u);
  ASSERT_EQ(sys::close(first.fd), 0);
  EXPECT_EQ(contents("listing.out"), "new\r\n");
  // The close let the lock go.
  const sys::Claimed again = sys::claim_output("listing.out");
  ASSERT_GE(again.fd, 0) << (again.in_use ? "still held" : sys::error_text(again.error));
  EXPECT_EQ(sys::close(again.fd), 0);

  const sys::Claimed fresh = sys::claim_output("reduced.out");
  ASSERT_GE(fresh.fd, 0);
  EXPECT_TRUE(fresh.created);
  EXPECT_TRUE(fs::exists("reduced.out"));
  sys::close(fresh.fd);

  const std::string null_device = kWindows ? "NUL" : "/dev/null";
  const sys::Claimed null_a = sys::claim_output(null_device), null_b = sys::claim_output(null_device);
  EXPECT_GE(null_a.fd, 0);
  EXPECT_GE(null_b.fd, 0);
  EXPECT_EQ(sys::empty_output(null_a.fd), 0);
  sys::close(null_a.fd);
  sys::close(null_b.fd);
}

TEST_F(Files, ClaimOfWhatCannotBeWritten) {
  fs::create_directory("folder");
  const sys::Claimed folder = sys::claim_output("folder");
  EXPECT_LT(folder.fd, 0);
  EXPECT_FALSE(folder.in_use);
  EXPECT_EQ(folder.error, EISDIR) << sys::error_text(folder.error);
  const sys::Claimed missing = sys::claim_output("no-folder/listing.out");
  EXPECT_LT(missing.fd, 0);
  EXPECT_EQ(missing.error, ENOENT) << sys::error_text(missing.error);
}

#ifndef _WIN32
// Another process's claim names that process, and goes with it however it
// ends: a killed run leaves no lock behind.
TEST_F(Files, ClaimOfAnotherProcessNamesItAndDiesWithIt) {
  put("listing.out", "kept\r\n");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const sys::Claimed c = sys::claim_output("listing.out");
    const char said = c.fd >= 0 ? 'y' : 'n';
    (void)!::write(ready[1], &said, 1);
    ::pause();
    ::_exit(0);
  }
  ::close(ready[1]);
  char said = 0;
  ASSERT_EQ(::read(ready[0], &said, 1), 1);
  ::close(ready[0]);
  ASSERT_EQ(said, 'y');
  const sys::Claimed refused = sys::claim_output("listing.out");
  EXPECT_LT(refused.fd, 0);
  EXPECT_TRUE(refused.in_use);
  EXPECT_EQ(refused.holder, static_cast<std::uint64_t>(child));
  EXPECT_TRUE(sys::process_exists(static_cast<std::uint64_t>(child)));
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_FALSE(sys::process_exists(static_cast<std::uint64_t>(child)));
  const sys::Claimed after = sys::claim_output("listing.out");
  EXPECT_GE(after.fd, 0) << (after.in_use ? "the killed process's lock stayed" : sys::error_text(after.error));
  sys::close(after.fd);
  EXPECT_EQ(contents("listing.out"), "kept\r\n");
}
#endif

// The files beside a name: regular files whose names begin with its last
// part, found as the folder's own names, with what follows that part.
TEST_F(Files, FilesBeginningWithAName) {
  fs::create_directory("a");
  for (const char* f : {"a/job.html", "a/job.matrix-1.csv", "a/job", "a/jobs.csv", "a/other.csv", "a/xjob.csv"}) {
    put(f, "x");
  }
  fs::create_directory("a/job.folder");
  if (!kWindows) fs::create_symlink("job.html", "a/job.link");
  put("job.here", "x");
  struct Case {
    std::string start;
    std::vector<std::pair<std::string, std::string>> expected;  // name, rest; in order of name
  };
  const Case cases[] = {
      {"a/job",
       {{"a/job", ""}, {"a/job.html", ".html"}, {"a/job.matrix-1.csv", ".matrix-1.csv"}, {"a/jobs.csv", "s.csv"}}},
      {"a/job.", {{"a/job.html", "html"}, {"a/job.matrix-1.csv", "matrix-1.csv"}}},
      {"a/", {{"a/job", "job"}, {"a/job.html", "job.html"}, {"a/job.matrix-1.csv", "job.matrix-1.csv"},
              {"a/jobs.csv", "jobs.csv"}, {"a/other.csv", "other.csv"}, {"a/xjob.csv", "xjob.csv"}}},
      {"job.", {{"job.here", "here"}}},
      {"a/none", {}},
      {"no-folder/job", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    std::vector<std::pair<std::string, std::string>> got;
    for (const sys::FileBeside& f : sys::files_beginning(c.start)) got.emplace_back(f.name, f.rest);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, c.expected);
  }
  if (kWindows) {
    // Names in another case are the same names there.
    const std::vector<sys::FileBeside> upper = sys::files_beginning("A/JOB.M");
    ASSERT_EQ(upper.size(), 1u);
    EXPECT_EQ(upper[0].name, "A/job.matrix-1.csv");
    EXPECT_EQ(upper[0].rest, "atrix-1.csv");
  }
}

TEST(Process, ExistsWhileItRuns) {
  EXPECT_TRUE(sys::process_exists(sys::process_id()));
#ifdef _WIN32
  // Process numbers are multiples of 4 far below this one.
  EXPECT_FALSE(sys::process_exists(0xFFFFFFFCu));
#else
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  EXPECT_FALSE(sys::process_exists(static_cast<std::uint64_t>(child)));
#endif
}

#ifndef _WIN32
// A closed standard descriptor is the null device after the set-up, so
// that the next file opened does not take it; an open one stays as it was.
TEST(Console, ClosedStandardDescriptorsAreTheNullDevice) {
  for (int closed = 0; closed <= 2; ++closed) {
    SCOPED_TRACE("descriptor " + std::to_string(closed));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(closed);
      sys::setup_console();
      struct stat standard {}, null {};
      const bool is_null = ::fstat(closed, &standard) == 0 && ::stat("/dev/null", &null) == 0 &&
                           S_ISCHR(standard.st_mode) && standard.st_rdev == null.st_rdev;
      const sys::Opened f = sys::open_input("/proc/self/exe");
      ::_exit(is_null && f.fd > 2 ? 0 : 1);
    }
    int st = 0;
    ::waitpid(child, &st, 0);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
  }
}

// An interrupt is noted, and a read that waits returns at once with EINTR,
// also when the signal reaches another thread than the one that reads.
TEST(Interrupts, WaitingReadReturnsAtAnInterrupt) {
  sys::catch_interrupts();
  EXPECT_EQ(sys::interrupt_signal(), 0);
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  std::atomic<bool> returned{false};
  std::thread other([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::pthread_kill(::pthread_self(), SIGTERM);
    // Should the read not return, a byte ends it, and the test fails
    // instead of hanging.
    for (int wait = 0; wait < 1000 && !returned; ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!returned) (void)!::write(ends[1], "x", 1);
  });
  char byte = 0;
  const auto started = std::chrono::steady_clock::now();
  const sys::Moved m = sys::read(ends[0], &byte, 1);
  returned = true;
  const auto waited = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(m.error, EINTR) << sys::error_text(m.error);
  EXPECT_EQ(m.count, 0u);
  EXPECT_LT(waited, std::chrono::seconds(5));
  EXPECT_EQ(sys::interrupt_signal(), sys::kTerminate);
  // The first interrupt is the one told.
  ::raise(SIGINT);
  EXPECT_EQ(sys::interrupt_signal(), sys::kTerminate);
  // A write that waits returns too: a pipe nobody reads, filled.
  ::fcntl(ends[1], F_SETFL, O_NONBLOCK);
  const std::string block(1 << 16, 'x');
  while (::write(ends[1], block.data(), block.size()) > 0) {
  }
  ::fcntl(ends[1], F_SETFL, 0);
  std::thread again([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::pthread_kill(::pthread_self(), SIGHUP);
  });
  const sys::Moved w = sys::write(ends[1], block.data(), block.size());
  EXPECT_EQ(w.error, EINTR) << sys::error_text(w.error);
  again.join();
  ::close(ends[0]);
  other.join();
  ::close(ends[1]);
}
#endif

TEST(Process, NumberIsThisProcesssOwn) {
#ifdef _WIN32
  EXPECT_EQ(sys::process_id(), static_cast<std::uint64_t>(_getpid()));
#else
  EXPECT_EQ(sys::process_id(), static_cast<std::uint64_t>(::getpid()));
#endif
}

TEST(Console, ClosedReaderIsAWriteFailure) {
  sys::setup_console();
  int ends[2];
#ifdef _WIN32
  ASSERT_EQ(::_pipe(ends, 4096, _O_BINARY), 0);
#else
  ASSERT_EQ(::pipe(ends), 0);
#endif
  ASSERT_EQ(sys::close(ends[0]), 0);
  // Without the set-up this would end the test program on POSIX.
  const sys::Moved m = sys::write(ends[1], "lost\r\n", 6);
  EXPECT_EQ(m.error, EPIPE) << sys::error_text(m.error);
  EXPECT_EQ(m.count, 0u);
  sys::close(ends[1]);
}

TEST(Console, FullDeviceIsAWriteFailure) {
  if (kWindows) GTEST_SKIP() << "Windows has no /dev/full";
  const sys::Opened out = sys::open_output("/dev/full");
  ASSERT_GE(out.fd, 0) << sys::error_text(out.error);
  const sys::Moved m = sys::write(out.fd, "x\r\n", 3);
  EXPECT_EQ(m.error, ENOSPC);
  EXPECT_EQ(m.count, 0u);
  sys::close(out.fd);
}

TEST(Console, TestRunIsNotStartedAlone) {
  // ctest gives the test pipes, never a console window of its own: a run
  // like this must never wait for Enter.
  EXPECT_FALSE(sys::started_alone());
}

// The memory available as the system states it elsewhere: MemAvailable of
// /proc/meminfo on Linux, read just before and just after (it moves as
// other programs run), never more than MemTotal. Windows and Wine only say
// it is there.
TEST(Memory, AvailableMemory) {
  const auto meminfo = [](std::string_view wanted) -> std::uint64_t {
    std::ifstream in("/proc/meminfo");
    std::string label, unit;
    std::uint64_t kib = 0;
    while (in >> label >> kib >> unit) {
      if (label == wanted) return kib * 1024;
    }
    return 0;
  };
  const std::uint64_t before = kWindows ? 0 : meminfo("MemAvailable:");
  const std::uint64_t bytes = sys::available_memory();
  const std::uint64_t after = kWindows ? 0 : meminfo("MemAvailable:");
  ASSERT_GT(bytes, std::uint64_t{16} << 20);
  if (kWindows || before == 0) return;
  const std::uint64_t total = meminfo("MemTotal:");
  EXPECT_LE(bytes, total);
  const std::uint64_t drift = total / 32;  // other programs meanwhile
  EXPECT_GE(bytes + drift, std::min(before, after));
  EXPECT_LE(bytes, std::max(before, after) + drift);
  // Available, not installed: the kernel, and the programs running, hold some.
  EXPECT_LT(bytes, total);
}

// Large pages are a request about how memory is backed: what an array holds
// stays as written, whether the system grants them or not, and a vector
// given room starts empty, in new memory only when it had too little.
TEST(Memory, LargePagesKeepWhatIsWritten) {
  std::vector<std::uint32_t> v{7, 8, 9};
  const std::size_t n = std::size_t{3} << 20;  // 12 MiB: several large pages
  sys::clear_and_reserve(v, n);
  EXPECT_TRUE(v.empty());
  ASSERT_GE(v.capacity(), n);
  const std::uint32_t* const room = v.data();
  for (std::size_t k = 0; k < n; ++k) v.push_back(static_cast<std::uint32_t>(k * 2654435761u));
  EXPECT_EQ(v.data(), room);
  sys::prefer_large_pages(v.data(), v.size() * sizeof(std::uint32_t));  // on memory already written
  std::size_t wrong = 0;
  for (std::size_t k = 0; k < n; ++k) wrong += v[k] != static_cast<std::uint32_t>(k * 2654435761u);
  EXPECT_EQ(wrong, 0u);

  sys::clear_and_reserve(v, n / 2);  // room enough: the same memory, emptied
  EXPECT_TRUE(v.empty());
  EXPECT_EQ(v.data(), room);
  sys::prefer_large_pages(nullptr, 0);
  sys::prefer_large_pages(v.data(), 1);
}

// The folder of the identity cases: two inputs, a subfolder and a second
// name (hard link) for the first input.
class SameFile : public InFolder {
 protected:
  void SetUp() override {
    InFolder::SetUp();
    put("job.prx", "matrices\r\n");
    put("job.naq", "names\r\n");
    fs::create_directory("sub");
    fs::create_hard_link("job.prx", "hard.prx");
  }
  struct Case {
    std::string first;
    std::string second;
    bool same;
  };
  static void check(const Case& c) {
    SCOPED_TRACE(c.first + " | " + c.second);
    const sys::FileId a = sys::identify(c.first);
    const sys::FileId b = sys::identify(c.second);
    EXPECT_NE(a.kind, sys::FileId::Kind::Unknown);
    EXPECT_NE(b.kind, sys::FileId::Kind::Unknown);
    EXPECT_EQ(sys::same_file(a, b), c.same);
    EXPECT_EQ(sys::same_file(b, a), c.same);
  }
  // The folder's absolute name, with `/` after it.
  std::string here() const { return dir_.generic_string() + "/"; }
};

TEST_F(SameFile, OnEverySystem) {
  const Case cases[] = {
      {"job.prx", "job.prx", true},
      {"job.prx", "./job.prx", true},
      {"job.prx", "sub/../job.prx", true},
      {"job.prx", here() + "job.prx", true},
      {"job.prx", "hard.prx", true},
      {"job.prx", "job.naq", false},
      {"new.elm", "new.elm", true},
      {"new.elm", "./sub/../new.elm", true},
      {"new.elm", here() + "new.elm", true},
      {"new.elm", "new.ema", false},
      {"new.elm", "sub/new.elm", false},
      {"job.prx", "job.prx.elm", false},
  };
  for (const Case& c : cases) check(c);
  // Nothing above was created.
  EXPECT_FALSE(fs::exists("new.elm"));
}

TEST_F(SameFile, PosixSpellings) {
  if (kWindows) GTEST_SKIP() << "POSIX names: case counts, symbolic links, /dev/null";
  fs::create_symlink("job.prx", "link.prx");
  fs::create_symlink("new.elm", "ahead.link");
  const Case cases[] = {
      {"job.prx", "link.prx", true},
      {"new.elm", "ahead.link", true},  // a link names the file it would create
      {"JOB.PRX", "job.prx", false},
      {"NEW.ELM", "new.elm", false},
      {"/dev/null", "/dev/null", false},  // any number of outputs may go there
  };
  for (const Case& c : cases) check(c);
  EXPECT_EQ(sys::identify("/dev/null").kind, sys::FileId::Kind::Device);
}

TEST_F(SameFile, WindowsSpellings) {
  if (!kWindows) GTEST_SKIP() << "Windows names: case, separators, drive letters, NUL";
  std::string lower_drive = here();
  lower_drive[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(lower_drive[0])));
  std::string backslashed = here();
  for (char& ch : backslashed) ch = ch == '/' ? '\\' : ch;
  const Case cases[] = {
      {"JOB.PRX", "job.prx", true},
      {"Job.Prx", "SUB\\..\\job.prx", true},
      {"NEW.ELM", "new.elm", true},
      {"sub/new.elm", "SUB\\NEW.ELM", true},
      {"new.elm", backslashed + "NEW.elm", true},
      {"new.elm", lower_drive + "new.elm", true},
      {utf8(u8"ÉCIJA.ELM"), utf8(u8"écija.elm"), true},
      {"NUL", "nul", false},  // any number of outputs may go there
      {"NUL", "NUL", false},
  };
  for (const Case& c : cases) check(c);
  EXPECT_EQ(sys::identify("NUL").kind, sys::FileId::Kind::Device);
}

#ifdef _WIN32
using Utf16 = InFolder;

TEST_F(Utf16, NamesConvertBothWays) {
  struct Case {
    std::string utf8;
    std::wstring utf16;
  };
  const Case cases[] = {
      {"", L""},
      {"JOB.PRX", L"JOB.PRX"},
      {"Z\xC3\xBCrich", L"Z\u00FCrich"},
      {"\xE2\x82\xAC", L"\u20AC"},
      {"\xF0\x9D\x84\x9E", std::wstring{wchar_t(0xD834), wchar_t(0xDD1E)}},  // outside the BMP: a pair
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    std::wstring wide;
    ASSERT_TRUE(sys::to_utf16(c.utf8, wide));
    EXPECT_EQ(wide, c.utf16);
    std::string back;
    ASSERT_TRUE(sys::to_utf8(c.utf16, back));
    EXPECT_EQ(back, c.utf8);
  }
}

TEST_F(Utf16, BrokenTextIsRefused) {
  std::wstring wide;
  EXPECT_FALSE(sys::to_utf16("\xC3", wide));  // cut short
  EXPECT_FALSE(sys::to_utf16("\xED\xA0\x80", wide));  // an encoded surrogate
  EXPECT_FALSE(sys::to_utf16("Z\xFCrich", wide));  // Latin-1, not UTF-8
  std::string narrow;
  EXPECT_FALSE(sys::to_utf8(std::wstring{wchar_t(0xD800)}, narrow));  // a lone surrogate
  const sys::Opened f = sys::open_output("Z\xFCrich.ELM");
  EXPECT_LT(f.fd, 0);
  EXPECT_EQ(f.error, EILSEQ);
}
#endif

}  // namespace
