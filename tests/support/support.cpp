#include "support/support.hpp"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include <random>
#include <thread>

#include "system/system.hpp"
#else
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testing_support {

// ---------------------------------------------------------------------------
// Records.

Records split(std::string_view bytes) {
  Records out;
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

namespace {

template <typename Range>
std::string join_range(const Range& records, std::string_view end) {
  std::string s;
  for (const auto& r : records) (s += r) += end;
  return s;
}

}  // namespace

std::string join(const Records& records, std::string_view end) { return join_range(records, end); }

std::string join(std::initializer_list<std::string_view> records, std::string_view end) {
  return join_range(records, end);
}

std::string first_difference(const std::string& got, const std::string& want) {
  std::size_t at = 0, line = 1;
  while (at < got.size() && at < want.size() && got[at] == want[at]) {
    if (got[at] == '\n') ++line;
    ++at;
  }
  if (at == got.size() && at == want.size()) return "identical";
  auto record_at = [](const std::string& s, std::size_t p) {
    const std::size_t start = p == 0 ? 0 : s.rfind('\n', p - 1) + 1;  // npos + 1 is 0
    return s.substr(start, s.find('\n', start) - start);
  };
  return "first difference in record " + std::to_string(line) + "\n  got:  [" + record_at(got, at) +
         "]\n  want: [" + record_at(want, at) + "]";
}

std::string times(int n, std::string_view field) {
  std::string s;
  for (int k = 0; k < n; ++k) s += field;
  return s;
}

std::string pad(std::string_view text, std::size_t n) {
  std::string r(text.substr(0, std::min(text.size(), n)));
  r.resize(n, ' ');
  return r;
}

// ---------------------------------------------------------------------------
// Files and directories.

#ifdef _WIN32
TempDir::TempDir() {
  // No mkdtemp: a random name, taken only if nobody has it yet. Tests type
  // absolute names into the dialogue, which keeps 50 characters of a name:
  // the folder goes at the root of the temporary folder's drive, where the
  // path is as short as /tmp's, and in the temporary folder itself only
  // where the root refuses it.
  static std::mt19937_64 random(std::random_device{}() ^ GetCurrentProcessId());
  const std::filesystem::path temp = std::filesystem::temp_directory_path();
  for (const std::filesystem::path& base : {temp.root_path(), temp}) {
    for (int attempt = 0; attempt < 20; ++attempt) {
      const std::filesystem::path p = base / ("proxscreen-" + std::to_string(random() % 1000000));
      std::error_code ec;
      if (std::filesystem::create_directory(p, ec)) {
        path_ = p.generic_string();
        return;
      }
    }
  }
  throw std::runtime_error("no temporary directory could be made");
}
#else
TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "proxscreen-test-XXXXXX").string();
  if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}
#endif

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

namespace {

// A file name of the tests, UTF-8 as the program takes it, as the system
// names it: on Windows the library would read the bytes in the ANSI code page.
std::filesystem::path system_path(std::string_view utf8) {
#ifdef _WIN32
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
#else
  return std::filesystem::path(std::string(utf8));
#endif
}

}  // namespace

void TempDir::write(std::string_view name, std::string_view content) const {
  std::ofstream f(system_path(file(name)), std::ios::binary);
  f << content;
}

std::string TempDir::read(std::string_view name) const { return slurp(file(name)); }

bool TempDir::exists(std::string_view name) const { return std::filesystem::exists(system_path(file(name))); }

std::string slurp(const std::string& path) {
  std::ifstream f(system_path(path), std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// ---------------------------------------------------------------------------
// Running the program.

#ifdef _WIN32

namespace {

// A handle closed when it goes.
struct Handle {
  HANDLE h = nullptr;
  Handle() = default;
  explicit Handle(HANDLE handle) : h(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { reset(); }
  void reset() {
    if (h != nullptr) CloseHandle(h);
    h = nullptr;
  }
};

std::wstring wide(const std::string& utf8) {
  std::wstring w;
  if (!sys::to_utf16(utf8, w)) throw std::runtime_error("not UTF-8: " + utf8);
  return w;
}

// One argument as the C runtime's command-line parser takes it back: quoted
// when it holds blanks or quotes, backslashes doubled only before a quote.
void append_argument(std::wstring& line, const std::wstring& arg) {
  if (!line.empty()) line += L' ';
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += arg;
    return;
  }
  line += L'"';
  std::size_t slashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++slashes;
      continue;
    }
    line.append(c == L'"' ? 2 * slashes + 1 : slashes, L'\\');
    slashes = 0;
    line += c;
  }
  line.append(2 * slashes, L'\\');
  line += L'"';
}

// The program as a full path, found once while the current directory is
// still the one the suite started in: under Wine the build's path is a Unix
// path, which names the file only from a drive that maps the Unix root.
const std::wstring& program_full_path() {
  static const std::wstring full = [] {
    const std::wstring given = wide(PROXSCREEN_BIN);
    std::wstring out(MAX_PATH * 4, L'\0');
    const DWORD n = GetFullPathNameW(given.c_str(), static_cast<DWORD>(out.size()), out.data(), nullptr);
    if (n == 0 || n >= out.size()) return given;
    out.resize(n);
    return out;
  }();
  return full;
}
[[maybe_unused]] const std::wstring& g_program_found_early = program_full_path();

// Both ends of a pipe; the child's end is inherited, ours is not.
struct Pipe {
  Handle read, write;
  explicit Pipe(bool child_reads, DWORD size = 0) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE r = nullptr, w = nullptr;
    if (!CreatePipe(&r, &w, &sa, size)) throw std::runtime_error("CreatePipe failed");
    read.h = r;
    write.h = w;
    SetHandleInformation(child_reads ? write.h : read.h, HANDLE_FLAG_INHERIT, 0);
  }
};

// Reads a pipe to its end, or until `keep` bytes are there (the reader then
// leaves, closing its end).
void drain(Handle& from, std::string& into, std::size_t keep) {
  char buf[65536];
  while (into.size() < keep) {
    const DWORD want = static_cast<DWORD>(std::min(sizeof buf, keep - into.size()));
    DWORD got = 0;
    if (!ReadFile(from.h, buf, want, &got, nullptr) || got == 0) break;
    into.append(buf, got);
  }
  from.reset();
}

}  // namespace

RunResult run_program(const std::string& dir, std::string_view input, const RunOptions& options) {
  if (options.file_size >= 0 || options.address_space >= 0) {
    throw std::runtime_error("a file size or address space limit needs POSIX resource limits");
  }
  const std::wstring& program = program_full_path();
  if (GetFileAttributesW(program.c_str()) == INVALID_FILE_ATTRIBUTES) {
    throw std::runtime_error("program not found at " PROXSCREEN_BIN);
  }
  std::wstring line;
  append_argument(line, L"proxscreen");
  for (const std::string& a : options.args) append_argument(line, wide(a));

  Pipe in(true), out(false, options.console_keeps != SIZE_MAX ? 4096 : 0), err(false);
  Handle in_file;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = out.write.h;
  si.hStdError = err.write.h;
  if (options.stdin_path == "-") {
    si.hStdInput = INVALID_HANDLE_VALUE;  // no standard input at all
  } else if (!options.stdin_path.empty()) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    const HANDLE f = CreateFileW(wide(options.stdin_path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 &sa, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + options.stdin_path);
    in_file.h = f;
    si.hStdInput = f;
  } else {
    si.hStdInput = in.read.h;
  }
  PROCESS_INFORMATION pi{};
  const std::wstring wdir = wide(dir);
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                      wdir.c_str(), &si, &pi)) {
    throw std::runtime_error("CreateProcess failed: error " + std::to_string(GetLastError()));
  }
  Handle process(pi.hProcess), thread(pi.hThread);
  // Only the child holds its ends now: its exit ends our reads.
  in.read.reset();
  in_file.reset();
  out.write.reset();
  err.write.reset();

  RunResult r;
  // Answers fed and both outputs drained at once, so that none waits on
  // another; a program that ends without reading all its answers makes the
  // feed fail, not the test.
  std::string answers(input);
  if (answers.empty() || !options.stdin_path.empty()) in.write.reset();
  std::thread feeder([&] {
    if (in.write.h == nullptr) return;
    std::size_t fed = 0;
    while (fed < answers.size()) {
      DWORD put = 0;
      const DWORD want = static_cast<DWORD>(std::min<std::size_t>(answers.size() - fed, 65536));
      if (!WriteFile(in.write.h, answers.data() + fed, want, &put, nullptr)) break;
      fed += put;
    }
    in.write.reset();
  });
  if (options.console_keeps == 0) out.read.reset();
  std::thread console([&] {
    if (out.read.h != nullptr) drain(out.read, r.out, options.console_keeps);
  });
  std::thread errors([&] { drain(err.read, r.err, SIZE_MAX); });

  if (WaitForSingleObject(process.h, static_cast<DWORD>(options.timeout_ms)) != WAIT_OBJECT_0) {
    r.timed_out = true;
    TerminateProcess(process.h, 1);
    WaitForSingleObject(process.h, INFINITE);
  }
  feeder.join();
  console.join();
  errors.join();
  DWORD code = 0;
  if (!r.timed_out && GetExitCodeProcess(process.h, &code)) r.status = static_cast<int>(code);
  PROCESS_MEMORY_COUNTERS mem{};
  if (K32GetProcessMemoryInfo(process.h, &mem, sizeof mem)) {
    r.max_rss_kb = static_cast<long>(mem.PeakWorkingSetSize / 1024);
  }
  return r;
}

#else

namespace {

// In the child: standard input, output and error in place, the
// surroundings set, then the program. Never returns.
[[noreturn]] void exec_program(const std::string& dir, const RunOptions& o, char* const argv[], const int in[2],
                               const int out[2], const int err[2]) {
  if (o.stdin_path == "-") {
    ::close(0);
  } else if (!o.stdin_path.empty()) {
    const int fd = ::open(o.stdin_path.c_str(), O_RDONLY);
    if (fd < 0) ::_exit(126);
    ::dup2(fd, 0);
    ::close(fd);
  } else {
    ::dup2(in[0], 0);
  }
  ::dup2(out[1], 1);
  ::dup2(err[1], 2);
  for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
  // The program must be ready for these itself, whatever its parent did.
  ::signal(SIGPIPE, SIG_DFL);
  ::signal(SIGXFSZ, SIG_DFL);
  if (o.file_size >= 0) {
    const rlimit lim{static_cast<rlim_t>(o.file_size), static_cast<rlim_t>(o.file_size)};
    ::setrlimit(RLIMIT_FSIZE, &lim);
  }
  if (o.address_space >= 0) {
    const rlimit lim{static_cast<rlim_t>(o.address_space), static_cast<rlim_t>(o.address_space)};
    ::setrlimit(RLIMIT_AS, &lim);
  }
  if (::chdir(dir.c_str()) != 0) ::_exit(127);
  ::execv(PROXSCREEN_BIN, argv);
  ::_exit(127);
}

}  // namespace

RunResult run_program(const std::string& dir, std::string_view input, const RunOptions& options) {
  if (::access(PROXSCREEN_BIN, X_OK) != 0) throw std::runtime_error("program not found at " PROXSCREEN_BIN);
  // The arguments are made before the fork: the child only calls the system.
  std::string name = "proxscreen";
  std::vector<std::string> args = options.args;
  std::vector<char*> argv{name.data()};
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int in[2], out[2], err[2];
  if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0) throw std::runtime_error("pipe failed");
  // A small pipe, so that a reader who leaves early is noticed soon.
  if (options.console_keeps != SIZE_MAX) ::fcntl(out[1], F_SETPIPE_SZ, 4096);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) exec_program(dir, options, argv.data(), in, out, err);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);

  RunResult r;
  // A program that ends without reading all its answers closes the pipe: the
  // write must fail with EPIPE, not kill the test.
  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &previous);
  // Feed the answers and drain both outputs without blocking on any.
  std::size_t fed = 0;
  int in_fd = in[1];
  if (input.empty() || !options.stdin_path.empty()) {
    ::close(in_fd);
    in_fd = -1;
  } else {
    ::fcntl(in_fd, F_SETFL, O_NONBLOCK);
  }
  int out_fd = out[0], err_fd = err[0];
  if (options.console_keeps == 0) {
    ::close(out_fd);
    out_fd = -1;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options.timeout_ms);
  char buf[65536];
  while (out_fd >= 0 || err_fd >= 0) {
    pollfd fds[3];
    int n = 0;
    if (out_fd >= 0) fds[n++] = {out_fd, POLLIN, 0};
    if (err_fd >= 0) fds[n++] = {err_fd, POLLIN, 0};
    if (in_fd >= 0) fds[n++] = {in_fd, POLLOUT, 0};
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) {
      r.timed_out = true;
      ::kill(pid, SIGKILL);
      break;
    }
    const int ready = ::poll(fds, static_cast<nfds_t>(n), static_cast<int>(left));
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int k = 0; k < n; ++k) {
      if (fds[k].revents == 0) continue;
      if (fds[k].fd == in_fd) {
        const ssize_t w = ::write(in_fd, input.data() + fed, input.size() - fed);
        if (w > 0) fed += static_cast<std::size_t>(w);
        if ((w < 0 && errno != EAGAIN) || fed == input.size()) {
          ::close(in_fd);
          in_fd = -1;
        }
        continue;
      }
      const bool console = fds[k].fd == out_fd;
      const std::size_t want = console ? std::min(sizeof buf, options.console_keeps - r.out.size()) : sizeof buf;
      const ssize_t got = ::read(fds[k].fd, buf, want);
      if (got <= 0) {
        ::close(fds[k].fd);
        (console ? out_fd : err_fd) = -1;
        continue;
      }
      (console ? r.out : r.err).append(buf, static_cast<std::size_t>(got));
      if (console && r.out.size() >= options.console_keeps) {  // the reader leaves
        ::close(out_fd);
        out_fd = -1;
      }
    }
  }
  for (int fd : {in_fd, out_fd, err_fd})
    if (fd >= 0) ::close(fd);
  ::sigaction(SIGPIPE, &previous, nullptr);
  int st = 0;
  rusage ru{};
  ::wait4(pid, &st, 0, &ru);
  if (WIFEXITED(st)) r.status = WEXITSTATUS(st);
  if (WIFSIGNALED(st)) r.signal = WTERMSIG(st);
  r.max_rss_kb = ru.ru_maxrss;
  return r;
}

#endif

// ---------------------------------------------------------------------------
// The dialogue.

std::string default_dialogue() { return std::string(kQuestion) + kJobRequest; }

std::string named_dialogue() {
  return std::string(kQuestion) + kPrxPrompt + kNaqPrompt + kElmPrompt + kEmaPrompt + kMaePrompt;
}

std::string default_answers(std::string_view job) { return "Y\n" + std::string(job) + "\n"; }

std::string named_answers(std::string_view prx, std::string_view naq, std::string_view elm, std::string_view ema,
                          std::string_view mae) {
  return "N\n" + join({prx, naq, elm, ema, mae}, "\n");
}

RunResult run_job(const TempDir& dir, std::string_view prx, std::string_view naq, const RunOptions& options) {
  dir.write("job.PRX", prx);
  dir.write("job.NAQ", naq);
  return run_program(dir.path(), default_answers("job"), options);
}

Records console_after_dialogue(const RunResult& r) {
  const std::string d = default_dialogue();
  EXPECT_EQ(r.out.substr(0, d.size()), d);
  return split(std::string_view(r.out).substr(std::min(d.size(), r.out.size())));
}

Records console_year(std::string_view year_name, bool back_transform, bool to_sed) {
  Records v = {"", "   For year " + pad(year_name, 8), " Read cummulative matrices",
               " Calculate weighted or unweighted averages"};
  if (back_transform) v.push_back(" Reconvert zs to rs");
  if (to_sed) v.push_back(" Convert CORs to SEDs");
  for (const char* s : {" Record locations with no comparisions", " Eliminate locations with empty cells",
                        " Recalculate marginal frequencies", " Write marginal frequencies",
                        " Write eliminated natrices", " Calculate and write reduced matrices"})
    v.emplace_back(s);
  return v;
}

}  // namespace testing_support
