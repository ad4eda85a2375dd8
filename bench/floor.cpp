// The floor: the least work any implementation of proxscreen must do on a
// job, to time proxscreen against. It is a yardstick, not part of the
// program, and it checks and screens nothing.
//
//   floor count ELM EMA MAE
//       Reads proxscreen's three output files of a job and prints one line:
//       REALS INTS ELM_BYTES EMA_BYTES MAE_BYTES, where REALS is the number
//       of E16.8 fields (a token "0.dddddddd" with an exponent, or sixteen
//       asterisks), INTS the number of integer fields (a token of digits with
//       an optional minus, or a run of asterisks of another length) and the
//       byte counts are the file sizes. Run once, untimed, before "run".
//
//   floor run PRX OUT_PREFIX REALS INTS ELM_BYTES EMA_BYTES MAE_BYTES
//       The timed work, in this order:
//       1. reads the PRX file once, front to back, through a 256 KiB buffer
//          (the size of proxscreen's input buffer) with read(2), splits it
//          into tokens at blanks, tabs, commas, CR and LF, and converts every
//          token with std::from_chars: a token holding '.', 'E' or 'e' as a
//          double, any other as a 32-bit integer (the four option letters
//          fail to convert and are passed over). The last 65536 reals and
//          integers are kept in two rings, all are summed into a checksum;
//       2. formats REALS doubles with std::to_chars, scientific with
//          precision 7 (the eight significant digits of E16.8), each a ring
//          value times 1/7 so that it has as many digits as an average, and
//          INTS integers with std::to_chars (plain), each followed by a blank,
//          with CR LF after every 10 reals and every 28 integers;
//       3. writes those bytes, then blank records up to the total, into
//          OUT_PREFIX.MAE, OUT_PREFIX.EMA and OUT_PREFIX.ELM, filled in that
//          order to exactly MAE_BYTES, EMA_BYTES and ELM_BYTES, through a
//          256 KiB buffer with write(2) (proxscreen's output buffers are of
//          that size), and prints the checksum on standard output.
//       So it converts every number proxscreen reads, formats as many numbers
//       as proxscreen writes, and writes as many bytes to the same kind of
//       destination, with nothing else: no layouts, no fixed columns, no
//       exact rounding, no screening.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace {

constexpr std::size_t kBuffer = 1 << 18;

[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "floor: %s\n", what.c_str());
  std::exit(1);
}

[[noreturn]] void usage() {
  std::fprintf(stderr,
               "usage: floor count ELM EMA MAE\n"
               "       floor run PRX OUT_PREFIX REALS INTS ELM_BYTES EMA_BYTES MAE_BYTES\n");
  std::exit(2);
}

bool is_sep(char c) { return c == ' ' || c == '\t' || c == ',' || c == '\r' || c == '\n'; }

// Calls f(token) for every token of the file, read through one buffer.
template <typename F>
std::uint64_t for_each_token(const char* path, F&& f) {
  const int fd = ::open(path, O_RDONLY);
  if (fd < 0) die(std::string("cannot open ") + path + ": " + std::strerror(errno));
  std::unique_ptr<char[]> buf(new char[kBuffer]);
  std::size_t have = 0;
  std::uint64_t bytes = 0;
  for (;;) {
    const ssize_t n = ::read(fd, buf.get() + have, kBuffer - have);
    if (n < 0) {
      if (errno == EINTR) continue;
      die(std::string("cannot read ") + path + ": " + std::strerror(errno));
    }
    bytes += static_cast<std::uint64_t>(n);
    const std::size_t end = have + static_cast<std::size_t>(n);
    const bool last = n == 0;
    std::size_t p = 0, t0 = 0;
    bool in_token = false;
    for (; p < end; ++p) {
      const bool sep = is_sep(buf[p]);
      if (in_token && sep) {
        f(std::string_view(buf.get() + t0, p - t0));
        in_token = false;
      } else if (!in_token && !sep) {
        t0 = p;
        in_token = true;
      }
    }
    if (in_token && last) f(std::string_view(buf.get() + t0, end - t0));
    if (last) break;
    // A token cut by the end of the buffer moves to its start.
    have = in_token ? end - t0 : 0;
    if (have == kBuffer) die(std::string("token longer than the buffer in ") + path);
    if (have > 0) std::memmove(buf.get(), buf.get() + t0, have);
  }
  ::close(fd);
  return bytes;
}

bool all_of(std::string_view s, char lo, char hi) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [&](char c) { return c >= lo && c <= hi; });
}

int count(char** files) {
  std::uint64_t reals = 0, ints = 0, bytes[3] = {};
  for (int k = 0; k < 3; ++k) {
    bytes[k] = for_each_token(files[k], [&](std::string_view t) {
      if (all_of(t, '*', '*')) {
        (t.size() == 16 ? reals : ints) += 1;
        return;
      }
      std::string_view u = t;
      if (!u.empty() && u[0] == '-') u.remove_prefix(1);
      if (all_of(u, '0', '9')) {
        ++ints;
        return;
      }
      // 0.dddddddd then E+xx / E-xx, or +xxx / -xxx beyond 99.
      if (u.size() < 2 || u[0] != '0' || u[1] != '.') return;
      const std::size_t e = u.find_first_of("E+-", 2);
      if (e == std::string_view::npos || !all_of(u.substr(2, e - 2), '0', '9')) return;
      std::string_view x = u.substr(e + (u[e] == 'E' ? 1 : 0));
      if (x.size() >= 2 && (x[0] == '+' || x[0] == '-') && all_of(x.substr(1), '0', '9')) ++reals;
    });
  }
  std::printf("%llu %llu %llu %llu %llu\n", static_cast<unsigned long long>(reals),
              static_cast<unsigned long long>(ints), static_cast<unsigned long long>(bytes[0]),
              static_cast<unsigned long long>(bytes[1]), static_cast<unsigned long long>(bytes[2]));
  return 0;
}

// One byte stream spread over the output files, each filled to its size.
class Sink {
 public:
  Sink(const std::string& prefix, const std::uint64_t sizes[3]) : buf_(new char[kBuffer]) {
    static constexpr const char* kExt[3] = {".MAE", ".EMA", ".ELM"};
    for (int k = 0; k < 3; ++k) {
      const std::string path = prefix + kExt[k];
      fd_[k] = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd_[k] < 0) die("cannot create " + path + ": " + std::strerror(errno));
      left_[k] = sizes[k];
      total_ += sizes[k];
    }
  }
  // Room for a field of up to 32 bytes at the end of the buffer.
  char* reserve() {
    if (kBuffer - len_ < 32) drain();
    return buf_.get() + len_;
  }
  void commit(char* end) { len_ = static_cast<std::size_t>(end - buf_.get()); }
  void finish() {
    // Blank records up to the sizes proxscreen wrote.
    while (written_ + len_ < total_) {
      char* p = reserve();
      std::memcpy(p, "                              \r\n", 32);
      commit(p + std::min<std::uint64_t>(32, total_ - written_ - len_));
    }
    drain();
    for (int k = 0; k < 3; ++k)
      if (::close(fd_[k]) != 0) die(std::string("cannot close an output file: ") + std::strerror(errno));
    if (overflow_ > 0)
      std::fprintf(stderr, "floor: %llu formatted bytes beyond the sizes given were not written\n",
                   static_cast<unsigned long long>(overflow_));
  }

 private:
  void drain() {
    const char* p = buf_.get();
    std::size_t n = len_;
    while (n > 0 && file_ < 3) {
      const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(n, left_[file_]));
      std::size_t done = 0;
      while (done < take) {
        const ssize_t w = ::write(fd_[file_], p + done, take - done);
        if (w < 0) {
          if (errno == EINTR) continue;
          die(std::string("cannot write: ") + std::strerror(errno));
        }
        done += static_cast<std::size_t>(w);
      }
      p += take;
      n -= take;
      left_[file_] -= take;
      written_ += take;
      if (left_[file_] == 0) ++file_;
    }
    overflow_ += n;
    len_ = 0;
  }

  std::unique_ptr<char[]> buf_;
  std::size_t len_ = 0;
  int fd_[3] = {-1, -1, -1};
  std::uint64_t left_[3] = {};
  std::uint64_t total_ = 0, written_ = 0, overflow_ = 0;
  int file_ = 0;
};

std::uint64_t number(const char* s) {
  char* end = nullptr;
  const unsigned long long v = std::strtoull(s, &end, 10);
  if (*s == '\0' || *end != '\0') usage();
  return v;
}

int run(char** argv) {
  const char* prx = argv[0];
  const std::string prefix = argv[1];
  const std::uint64_t reals = number(argv[2]), ints = number(argv[3]);
  const std::uint64_t sizes[3] = {number(argv[6]), number(argv[5]), number(argv[4])};  // MAE, EMA, ELM

  constexpr std::size_t kRing = 1 << 16;
  std::unique_ptr<double[]> rring(new double[kRing]());
  std::unique_ptr<std::int32_t[]> iring(new std::int32_t[kRing]());
  std::uint64_t nr = 0, ni = 0;
  double rsum = 0;
  std::uint64_t isum = 0;

  // 1. Read and convert every number of the PRX file.
  for_each_token(prx, [&](std::string_view t) {
    const char* b = t.data();
    const char* e = b + t.size();
    if (t.find_first_of(".Ee") != std::string_view::npos) {
      double v;
      if (std::from_chars(b, e, v).ec == std::errc()) {
        rring[nr++ % kRing] = v;
        rsum += v;
      }
    } else {
      std::int32_t v;
      if (std::from_chars(b, e, v).ec == std::errc()) {
        iring[ni++ % kRing] = v;
        isum += static_cast<std::uint32_t>(v);
      }
    }
  });

  // 2 and 3. Format as many numbers as proxscreen writes, write as many bytes.
  Sink sink(prefix, sizes);
  const std::size_t rn = static_cast<std::size_t>(std::min<std::uint64_t>(nr, kRing));
  const std::size_t in = static_cast<std::size_t>(std::min<std::uint64_t>(ni, kRing));
  for (std::uint64_t k = 0; k < reals; ++k) {
    const double v = rn == 0 ? 0.0 : rring[k % rn] * (1.0 / 7.0);
    char* p = sink.reserve();
    p = std::to_chars(p, p + 24, v, std::chars_format::scientific, 7).ptr;
    *p++ = ' ';
    if (k % 10 == 9) {
      *p++ = '\r';
      *p++ = '\n';
    }
    sink.commit(p);
  }
  for (std::uint64_t k = 0; k < ints; ++k) {
    const std::int32_t v = in == 0 ? 0 : iring[k % in];
    char* p = sink.reserve();
    p = std::to_chars(p, p + 12, v).ptr;
    *p++ = ' ';
    if (k % 28 == 27) {
      *p++ = '\r';
      *p++ = '\n';
    }
    sink.commit(p);
  }
  sink.finish();
  std::printf("read %llu reals, %llu integers; checksum %.17g %llu\n", static_cast<unsigned long long>(nr),
              static_cast<unsigned long long>(ni), rsum, static_cast<unsigned long long>(isum));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "count") == 0) return count(argv + 2);
  if (argc == 9 && std::strcmp(argv[1], "run") == 0) return run(argv + 2);
  usage();
}
