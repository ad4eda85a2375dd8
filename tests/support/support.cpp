#include "support/support.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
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

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "proxscreen-test-XXXXXX").string();
  if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void TempDir::write(std::string_view name, std::string_view content) const {
  std::ofstream f(file(name), std::ios::binary);
  f << content;
}

std::string TempDir::read(std::string_view name) const { return slurp(file(name)); }

bool TempDir::exists(std::string_view name) const { return std::filesystem::exists(file(name)); }

std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// ---------------------------------------------------------------------------
// Running the program.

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

RunResult run_job(const TempDir& dir, std::string_view prx, std::string_view naq) {
  dir.write("job.PRX", prx);
  dir.write("job.NAQ", naq);
  return run_program(dir.path(), default_answers("job"));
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
