#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>

#include "system/system.hpp"

namespace sys {

Opened open_input(const std::string& name) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {-1, errno};
  struct stat st {};
  // A directory can be opened for reading and would fail only at the first read, so it is turned
  // away here with the same error.
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return {-1, EISDIR};
  }
  return {fd, 0};
}

Opened open_output(const std::string& name) {
  // An existing file is emptied at once, before anything is written. A directory needs no check of
  // its own, as opening one for writing fails.
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return {-1, errno};
  return {fd, 0};
}

namespace {

// The interrupt noted, 0 before any; a lock-free atomic, which a signal
// handler may set.
std::atomic<int> g_interrupt{0};
static_assert(std::atomic<int>::is_always_lock_free);
// The thread that reads and writes the job's files: a signal that reaches
// another thread is passed on to it, so that a read or write it waits in
// returns.
pthread_t g_job_thread;

void note_interrupt(int signal) {
  const int saved = errno;
  int none = 0;
  g_interrupt.compare_exchange_strong(none, signal);
  // WebAssembly built without shared memory has only the job's thread.
#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)
  if (!pthread_equal(pthread_self(), g_job_thread)) pthread_kill(g_job_thread, signal);
#endif
  errno = saved;
}

// Where a read or write of the program was cut short by a signal: it goes
// on, unless the signal was an interrupt, which stops it.
bool stopped_by_interrupt() { return errno == EINTR && g_interrupt.load(std::memory_order_relaxed) != 0; }

}  // namespace

Moved read(int fd, char* data, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd, data, size);
    if (n >= 0) return {static_cast<std::size_t>(n), 0};
    if (errno != EINTR || stopped_by_interrupt()) return {0, errno};
  }
}

Moved write(int fd, const char* data, std::size_t size) {
  Moved m;
  while (m.count < size) {
    const ssize_t n = ::write(fd, data + m.count, size - m.count);
    if (n < 0) {
      if (errno == EINTR && !stopped_by_interrupt()) continue;
      m.error = errno;
      break;
    }
    m.count += static_cast<std::size_t>(n);
  }
  return m;
}

void catch_interrupts() {
  g_job_thread = pthread_self();
  struct sigaction noted {};
  noted.sa_handler = note_interrupt;
  // No SA_RESTART: a read or write that waits returns EINTR.
  noted.sa_flags = 0;
  sigemptyset(&noted.sa_mask);
  for (const int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&noted.sa_mask, s);
  for (const int s : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction before {};
    if (::sigaction(s, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    ::sigaction(s, &noted, nullptr);
  }
}

int interrupt_signal() {
  // The numbers are POSIX's own, which the interface gives on every system.
  static_assert(SIGHUP == kHangUp && SIGINT == kInterrupt && SIGTERM == kTerminate);
  return g_interrupt.load(std::memory_order_relaxed);
}

namespace {

// Where the lock of a claimed output lies: far beyond the end of any file,
// so that it never meets the file's own bytes.
constexpr off_t kClaimAt = off_t{1} << 62;

// A lock of one byte at `at`, taken (F_WRLCK) or asked about.
struct flock byte_at(off_t at, short type) {
  struct flock l {};
  l.l_type = type;
  l.l_whence = SEEK_SET;
  l.l_start = at;
  l.l_len = 1;
  return l;
}

// The errno values of a lock held elsewhere; any other failure is a file
// system without locks.
bool held_elsewhere(int error) { return error == EAGAIN || error == EACCES; }

// Takes the lock that tells other runs this process writes the file: 0, or
// the errno value of the failure. An open-file lock excludes the other runs
// (closing another descriptor of the same file never releases it, as it
// would release a record lock); the record lock on the byte after it is
// there only to name this process to them.
int lock_claim(int fd) {
  bool excluded = false;
#ifdef F_OFD_SETLK
  struct flock excluding = byte_at(kClaimAt, F_WRLCK);
  excluded = ::fcntl(fd, F_OFD_SETLK, &excluding) == 0;
  if (!excluded && held_elsewhere(errno)) return errno;
#endif
  struct flock naming = byte_at(kClaimAt + 1, F_WRLCK);
  if (::fcntl(fd, F_SETLK, &naming) == 0) return 0;
  // Where the open-file lock excludes the other runs, the record lock only
  // names this process; a system without open-file locks has only this one.
  return excluded ? 0 : errno;
}

// The process whose record lock names it as the file's writer; 0 when none
// does (it ended meanwhile).
std::uint64_t claim_holder(int fd) {
  struct flock naming = byte_at(kClaimAt + 1, F_WRLCK);
  if (::fcntl(fd, F_GETLK, &naming) != 0 || naming.l_type == F_UNLCK || naming.l_pid <= 0) return 0;
  return static_cast<std::uint64_t>(naming.l_pid);
}

}  // namespace

Claimed claim_output(const std::string& name) {
  Claimed c;
  int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd >= 0) {
    c.created = true;
  } else if (errno == EEXIST) {
    // There already, or a link to a file still to be made.
    fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  }
  if (fd < 0) {
    c.error = errno;
    return c;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    c.fd = fd;
    return c;
  }
  // A lock held elsewhere may be let go while it is asked about: asked again.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int error = lock_claim(fd);
    if (!held_elsewhere(error)) {
      c.fd = fd;
      return c;
    }
    c.holder = claim_holder(fd);
    if (c.holder != 0) break;
  }
  ::close(fd);
  c.in_use = true;
  return c;
}

int empty_output(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return 0;
  return ::ftruncate(fd, 0) == 0 ? 0 : errno;
}

int truncate(int fd, std::uint64_t size) {
  return ::ftruncate(fd, static_cast<off_t>(size)) == 0 ? 0 : errno;
}

int close(int fd) {
  // After EINTR the descriptor is gone all the same on Linux.
  return ::close(fd) == 0 || errno == EINTR ? 0 : errno;
}

int rename(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int replaceable(const std::string& name) {
  struct stat st {};
  // No file under the name means nothing stands in the way; other failures of stat also give 0.
  if (::stat(name.c_str(), &st) != 0) return 0;
  return S_ISDIR(st.st_mode) ? EISDIR : 0;
}

int remove(const std::string& name) { return ::unlink(name.c_str()) == 0 ? 0 : errno; }

std::uint64_t process_id() { return static_cast<std::uint64_t>(::getpid()); }

bool process_exists(std::uint64_t id) {
  const auto pid = static_cast<pid_t>(id);
  if (id == 0 || static_cast<std::uint64_t>(pid) != id || pid < 0) return true;
  // EPERM: there, but another user's.
  return ::kill(pid, 0) == 0 || errno != ESRCH;
}

std::vector<FileBeside> files_beginning(const std::string& start) {
  std::vector<FileBeside> found;
  const std::size_t cut = start.rfind('/');
  const std::string folder = cut == std::string::npos ? std::string() : start.substr(0, cut + 1);
  const std::string_view part = cut == std::string::npos ? std::string_view(start)
                                                           : std::string_view(start).substr(cut + 1);
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.empty() ? "." : folder.c_str()), ::closedir);
  if (!dir) return found;
  while (const dirent* e = ::readdir(dir.get())) {
    const std::string_view own(e->d_name);
    if (own.size() < part.size() || own.substr(0, part.size()) != part) continue;
    struct stat st {};
    if (::fstatat(::dirfd(dir.get()), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    found.push_back({folder + std::string(own), std::string(own.substr(part.size()))});
  }
  return found;
}

FileId identify(const std::string& name) {
  FileId id;
  struct stat st {};
  // stat follows links, so different names of one existing file get the same volume and index.
  if (::stat(name.c_str(), &st) == 0) {
    id.kind = S_ISCHR(st.st_mode) ? FileId::Kind::Device : FileId::Kind::File;
    id.volume = static_cast<std::uint64_t>(st.st_dev);
    id.index = static_cast<std::uint64_t>(st.st_ino);
    return id;
  }
  // A link to a file not yet there names the file it would create.
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path p = fs::absolute(name, ec);
  std::error_code absent;  // a name of nothing yet is no error here
  // The hop limit ends a circle of links. A relative target counts from the link's own directory:
  // /a/out pointing to b/x becomes /a/b/x.
  for (int hops = 0; hops < 40 && !ec && fs::is_symlink(fs::symlink_status(p, absent)); ++hops) {
    const fs::path target = fs::read_symlink(p, ec);
    p = target.is_absolute() ? target : p.parent_path() / target;
  }
  if (ec) return id;
  // The part of the path that exists has its links resolved, the rest is only tidied, so different
  // spellings of one future file agree.
  p = fs::weakly_canonical(p, ec);
  if (ec) return id;
  id.kind = FileId::Kind::Path;
  id.path = p.lexically_normal().string();
  return id;
}

void setup_console() {
  // The lowest free descriptor is the next one opened: a closed standard
  // one is taken by the null device before any file of the job can take it.
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int null = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (null >= 0 && null != fd) {
      ::dup2(null, fd);
      ::close(null);
    }
  }
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

std::FILE* error_stream() { return stderr; }

std::vector<std::string> arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

bool started_alone() { return false; }

std::uint64_t available_memory() {
  // Linux counts what it can give without swapping, the page cache it can
  // drop included, as MemAvailable.
  std::ifstream meminfo("/proc/meminfo");
  std::string label;
  std::uint64_t kib = 0;
  while (meminfo >> label >> kib) {
    if (label == "MemAvailable:") return kib * 1024;
    meminfo.ignore(256, '\n');
  }
  // Elsewhere, the pages free now.
#ifdef _SC_AVPHYS_PAGES
  const long pages = sysconf(_SC_AVPHYS_PAGES);
  const long page_size = sysconf(_SC_PAGE_SIZE);
  if (pages > 0 && page_size > 0) return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size);
#endif
  return 0;
}

void prefer_large_pages([[maybe_unused]] void* data, [[maybe_unused]] std::size_t bytes) {
#ifdef MADV_HUGEPAGE
  // Only whole large pages inside the array can be asked for.
  constexpr std::uintptr_t kLarge = std::uintptr_t{2} << 20;
  if (bytes < 2 * kLarge) return;
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  // The start is rounded up and the end down: an array from 3 to 8 MiB asks for 4 to 8 MiB.
  const std::uintptr_t first = (start + kLarge - 1) & ~(kLarge - 1);
  const std::uintptr_t end = (start + bytes) & ~(kLarge - 1);
  // A refusal (no such pages, or not this memory) leaves the ordinary ones.
  if (end > first) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#endif
}

void lower_thread_priority() {
#ifdef __linux__
  // On Linux the nice value is each thread's own; elsewhere it would be
  // the whole process's.
  constexpr int kBehind = 10;
  const auto self = static_cast<id_t>(::gettid());
  errno = 0;
  const int nice = ::getpriority(PRIO_PROCESS, self);
  if (errno == 0 && nice < kBehind) ::setpriority(PRIO_PROCESS, self, kBehind);
#endif
}

void wait_for_enter(std::string_view prompt) {
  std::fwrite(prompt.data(), 1, prompt.size(), stdout);
  // The prompt may lack a newline and would otherwise wait in the buffer.
  std::fflush(stdout);
  for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar()) {
  }
}

}  // namespace sys
