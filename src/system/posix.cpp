#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "system/system.hpp"

namespace sys {

Opened open_input(const std::string& name) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {-1, errno};
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return {-1, EISDIR};
  }
  return {fd, 0};
}

Opened open_output(const std::string& name) {
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return {-1, errno};
  return {fd, 0};
}

Moved read(int fd, char* data, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd, data, size);
    if (n >= 0) return {static_cast<std::size_t>(n), 0};
    if (errno != EINTR) return {0, errno};
  }
}

Moved write(int fd, const char* data, std::size_t size) {
  Moved m;
  while (m.count < size) {
    const ssize_t n = ::write(fd, data + m.count, size - m.count);
    if (n < 0) {
      if (errno == EINTR) continue;
      m.error = errno;
      break;
    }
    m.count += static_cast<std::size_t>(n);
  }
  return m;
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
  if (::stat(name.c_str(), &st) != 0) return 0;
  return S_ISDIR(st.st_mode) ? EISDIR : 0;
}

int remove(const std::string& name) { return ::unlink(name.c_str()) == 0 ? 0 : errno; }

std::uint64_t process_id() { return static_cast<std::uint64_t>(::getpid()); }

FileId identify(const std::string& name) {
  FileId id;
  struct stat st {};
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
  for (int hops = 0; hops < 40 && !ec && fs::is_symlink(fs::symlink_status(p, absent)); ++hops) {
    const fs::path target = fs::read_symlink(p, ec);
    p = target.is_absolute() ? target : p.parent_path() / target;
  }
  if (ec) return id;
  p = fs::weakly_canonical(p, ec);
  if (ec) return id;
  id.kind = FileId::Kind::Path;
  id.path = p.lexically_normal().string();
  return id;
}

void setup_console() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

std::vector<std::string> arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

bool started_alone() { return false; }

std::uint64_t physical_memory() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || page_size <= 0) return 0;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size);
}

void prefer_large_pages([[maybe_unused]] void* data, [[maybe_unused]] std::size_t bytes) {
#ifdef MADV_HUGEPAGE
  // Only whole large pages inside the array can be asked for.
  constexpr std::uintptr_t kLarge = std::uintptr_t{2} << 20;
  if (bytes < 2 * kLarge) return;
  const auto start = reinterpret_cast<std::uintptr_t>(data);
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
  std::fflush(stdout);
  for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar()) {
  }
}

}  // namespace sys
