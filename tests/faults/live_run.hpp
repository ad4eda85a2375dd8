#pragma once
// A run of the program that a test watches while it goes on: started in a
// folder with standard streams of the test's choosing (a file, the null
// device, or closed), interrupted or killed at a point the test chooses,
// then waited for. The program's inputs may be pipes the test writes part
// of (a FIFO on POSIX, a named pipe on Windows), so that the run stands
// where the test wants it when the signal comes.

#include <gtest/gtest.h>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/support.hpp"
#include "system/system.hpp"

namespace faults {

// Where a standard stream of a live run goes.
struct Stream {
  enum class Kind { Null, Closed, File };
  Kind kind = Kind::Null;
  std::string path{};  // for a File: read from (standard input) or written to, created or emptied
  static Stream null() { return {}; }
  static Stream closed() { return {Kind::Closed}; }
  static Stream file(std::string p) { return {Kind::File, std::move(p)}; }
};

struct LiveOptions {
  std::vector<std::string> args{};
  Stream in{}, out{}, err{};
  // The test will interrupt the run: on Windows it shares a console with
  // the test, through which Ctrl+C reaches it.
  bool interruptible = false;
};

// How a live run ended.
struct Ended {
  bool done = false;   // it ended within the time given
  int status = -1;     // its exit status, -1 when a signal ended it
  int signal = 0;      // that signal (POSIX)
};

#ifdef _WIN32

// A console of the test's own, which the runs it starts share and through
// which it sends them Ctrl+C: the console a test program is started with
// (none, or Wine's stand-in for a terminal) takes no such events. The test
// itself lets them pass; its standard streams stay where they were.
inline bool share_console() {
  static const bool shared = [] {
    const HANDLE kept[] = {GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE),
                           GetStdHandle(STD_ERROR_HANDLE)};
    FreeConsole();
    if (!AllocConsole()) return false;
    if (const HWND window = GetConsoleWindow(); window != nullptr) ShowWindow(window, SW_HIDE);
    SetStdHandle(STD_INPUT_HANDLE, kept[0]);
    SetStdHandle(STD_OUTPUT_HANDLE, kept[1]);
    SetStdHandle(STD_ERROR_HANDLE, kept[2]);
    SetConsoleCtrlHandler([](DWORD event) -> BOOL { return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT; },
                          TRUE);
    return true;
  }();
  return shared;
}

class LiveRun {
 public:
  LiveRun(const std::string& dir, const LiveOptions& o) {
    std::wstring line = L"proxscreen";
    for (const std::string& a : o.args) line += L" \"" + wide(a) + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = open_stream(o.in, true);
    si.hStdOutput = open_stream(o.out, false);
    si.hStdError = open_stream(o.err, false);
    PROCESS_INFORMATION pi{};
    const std::wstring program = full_path(PROXSCREEN_BIN), folder = wide(dir);
    // The test's own standard streams (ctest's pipes) are not the run's,
    // nor those of a console's host: none of them holds the pipes open and
    // keeps ctest waiting after the test has ended.
    for (const DWORD s : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
      SetHandleInformation(GetStdHandle(s), HANDLE_FLAG_INHERIT, 0);
    }
    console_ = o.interruptible && share_console();
    // In the test's process group, where Ctrl+C is not turned off as it is
    // in a group of its own.
    const BOOL started = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        folder.c_str(), &si, &pi);
    for (HANDLE h : opened_) CloseHandle(h);
    if (!started) throw std::runtime_error("CreateProcess failed: error " + std::to_string(GetLastError()));
    CloseHandle(pi.hThread);
    process_ = pi.hProcess;
    pid_ = pi.dwProcessId;
  }
  ~LiveRun() {
    if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) TerminateProcess(process_, 1);
    WaitForSingleObject(process_, 10000);
    CloseHandle(process_);
  }
  LiveRun(const LiveRun&) = delete;
  LiveRun& operator=(const LiveRun&) = delete;

  std::uint64_t pid() const { return pid_; }
  // The console event that stands for `signal` (sys::kInterrupt Ctrl+C,
  // sys::kTerminate Ctrl+Break), sent to every process of the shared
  // console; false where it cannot be sent (a run started without
  // `interruptible`, a system that sends no such event, as Wine does not
  // send Ctrl+Break). The console's closing cannot be sent at all.
  bool interrupt(int signal) {
    if (!console_) return false;
    const DWORD event = signal == sys::kInterrupt ? CTRL_C_EVENT : signal == sys::kTerminate ? CTRL_BREAK_EVENT : 99;
    return event != 99 && GenerateConsoleCtrlEvent(event, 0) != 0;
  }
  void kill() { TerminateProcess(process_, 9); }
  Ended wait(int timeout_ms) {
    Ended e;
    if (WaitForSingleObject(process_, static_cast<DWORD>(timeout_ms)) != WAIT_OBJECT_0) return e;
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    e.done = true;
    e.status = static_cast<int>(code);
    return e;
  }

 private:
  static std::wstring wide(const std::string& utf8) {
    std::wstring w;
    if (!sys::to_utf16(utf8, w)) throw std::runtime_error("not UTF-8: " + utf8);
    return w;
  }
  static std::wstring full_path(const std::string& name) {
    std::wstring out(32768, L'\0');
    const DWORD n = GetFullPathNameW(wide(name).c_str(), static_cast<DWORD>(out.size()), out.data(), nullptr);
    out.resize(n);
    return out;
  }
  HANDLE open_stream(const Stream& s, bool input) {
    if (s.kind == Stream::Kind::Closed) return INVALID_HANDLE_VALUE;
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    const std::wstring name = s.kind == Stream::Kind::Null ? std::wstring(L"NUL") : wide(s.path);
    const HANDLE h = CreateFileW(name.c_str(), input ? GENERIC_READ : GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &sa,
                                 input ? OPEN_EXISTING : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open a stream for the run");
    opened_.push_back(h);
    return h;
  }

  HANDLE process_ = nullptr;
  std::uint64_t pid_ = 0;
  std::vector<HANDLE> opened_;
  bool console_ = false;
};

// An input the test feeds as it likes: a named pipe, which the program opens
// by its name like a file.
class FedInput {
 public:
  // `name` tells the pipe apart; it stands outside any folder.
  FedInput(const testing_support::TempDir&, const std::string& name)
      : name_("\\\\.\\pipe\\proxscreen-" + name + "-" + std::to_string(GetCurrentProcessId())) {
    std::wstring w;
    sys::to_utf16(name_, w);
    pipe_ = CreateNamedPipeW(w.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 1 << 16, 1 << 16, 0,
                             nullptr);
    if (pipe_ == INVALID_HANDLE_VALUE) throw std::runtime_error("CreateNamedPipe failed");
  }
  ~FedInput() { close(); }
  FedInput(const FedInput&) = delete;
  FedInput& operator=(const FedInput&) = delete;
  // The name the program opens.
  const std::string& name() const { return name_; }
  // Waits for the program to open it, then writes `bytes`.
  void feed(std::string_view bytes) {
    if (!connected_) {
      connected_ = ConnectNamedPipe(pipe_, nullptr) != 0 || GetLastError() == ERROR_PIPE_CONNECTED;
      ASSERT_TRUE(connected_) << "the program never opened " << name_;
    }
    DWORD put = 0;
    ASSERT_TRUE(WriteFile(pipe_, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr));
    ASSERT_EQ(put, bytes.size());
  }
  void close() {
    if (pipe_ != INVALID_HANDLE_VALUE) CloseHandle(pipe_);
    pipe_ = INVALID_HANDLE_VALUE;
  }

 private:
  std::string name_;
  HANDLE pipe_ = INVALID_HANDLE_VALUE;
  bool connected_ = false;
};

#else

class LiveRun {
 public:
  LiveRun(const std::string& dir, const LiveOptions& o) {
    // Everything the child needs is made before the fork: it only calls the
    // system.
    std::string name = "proxscreen";
    std::vector<std::string> args = o.args;
    std::vector<char*> argv{name.data()};
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const Stream* streams[3] = {&o.in, &o.out, &o.err};
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ > 0) return;
    for (int fd = 0; fd < 3; ++fd) {
      const Stream& s = *streams[fd];
      if (s.kind == Stream::Kind::Closed) continue;
      const char* path = s.kind == Stream::Kind::Null ? "/dev/null" : s.path.c_str();
      const int f = ::open(path, fd == 0 ? O_RDONLY : O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (f < 0) ::_exit(126);
      if (f != fd) {
        ::dup2(f, fd);
        ::close(f);
      }
    }
    for (int fd = 0; fd < 3; ++fd) {
      if (streams[fd]->kind == Stream::Kind::Closed) ::close(fd);
    }
    // The program meets the signals as a user's shell leaves them.
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) ::signal(s, SIG_DFL);
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    ::execv(PROXSCREEN_BIN, argv.data());
    ::_exit(127);
  }
  ~LiveRun() {
    if (!reaped_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  LiveRun(const LiveRun&) = delete;
  LiveRun& operator=(const LiveRun&) = delete;

  std::uint64_t pid() const { return static_cast<std::uint64_t>(pid_); }
  // The signal (sys::kInterrupt, kTerminate, kHangUp: POSIX's own numbers).
  bool interrupt(int signal) { return ::kill(pid_, signal) == 0; }
  void kill() { ::kill(pid_, SIGKILL); }
  Ended wait(int timeout_ms) {
    Ended e;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    int st = 0;
    for (;;) {
      const pid_t got = ::waitpid(pid_, &st, WNOHANG);
      if (got == pid_) break;
      if (got < 0 || std::chrono::steady_clock::now() > deadline) return e;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    reaped_ = true;
    e.done = true;
    if (WIFEXITED(st)) e.status = WEXITSTATUS(st);
    if (WIFSIGNALED(st)) e.signal = WTERMSIG(st);
    return e;
  }

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
};

// An input the test feeds as it likes: a FIFO, which the program opens by
// its name like a file.
class FedInput {
 public:
  FedInput(const testing_support::TempDir& dir, const std::string& name) : name_(dir.file(name)) {
    if (::mkfifo(name_.c_str(), 0644) != 0) throw std::runtime_error("mkfifo failed");
  }
  ~FedInput() { close(); }
  FedInput(const FedInput&) = delete;
  FedInput& operator=(const FedInput&) = delete;
  const std::string& name() const { return name_; }
  // Waits for the program to open it, then writes `bytes`.
  void feed(std::string_view bytes) {
    if (fd_ < 0) fd_ = ::open(name_.c_str(), O_WRONLY);
    ASSERT_GE(fd_, 0) << "cannot open " << name_;
    while (!bytes.empty()) {
      const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      ASSERT_GT(n, 0);
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  std::string name_;
  int fd_ = -1;
};

#endif

// Waits until `done()` holds, up to `timeout_ms`; false when it never did.
template <class Done>
bool wait_until(Done done, int timeout_ms = 30000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace faults
