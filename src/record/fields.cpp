#include "record/fields.hpp"

#include <cmath>
#include <cstring>

#include "record/numbers.hpp"

namespace record {

namespace {

constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

void stars(char* out, int width) { std::memset(out, '*', static_cast<std::size_t>(width)); }

// Runs of one character (blanks before a value, zeros of a zero) stored in
// overlapping fixed-size pieces: no library call per field.
inline void fill(char* out, std::size_t n, const char (&eight)[9]) {
  if (n >= 8) {
    for (std::size_t k = 0; k + 8 < n; k += 8) std::memcpy(out + k, eight, 8);
    std::memcpy(out + n - 8, eight, 8);
  } else if (n >= 4) {
    std::memcpy(out, eight, 4);
    std::memcpy(out + n - 4, eight, 4);
  } else if (n > 0) {
    out[0] = eight[0];
    out[n / 2] = eight[0];
    out[n - 1] = eight[0];
  }
}
inline void blanks(char* out, std::size_t n) { fill(out, n, "        "); }

constexpr std::uint64_t kPow10[20] = {1ull,
                                      10ull,
                                      100ull,
                                      1000ull,
                                      10000ull,
                                      100000ull,
                                      1000000ull,
                                      10000000ull,
                                      100000000ull,
                                      1000000000ull,
                                      10000000000ull,
                                      100000000000ull,
                                      1000000000000ull,
                                      10000000000000ull,
                                      100000000000000ull,
                                      1000000000000000ull,
                                      10000000000000000ull,
                                      100000000000000000ull,
                                      1000000000000000000ull,
                                      10000000000000000000ull};

inline int count_digits(std::uint64_t u) {
  int n = 1;
  while (n < 20 && u >= kPow10[n]) ++n;
  return n;
}

// Writes the n decimal digits of u (u < 10^n) ending just before `end`.
inline void put_digits(char* end, std::uint64_t u, int n) {
  while (n >= 2) {
    end -= 2;
    std::memcpy(end, kPairs + 2 * (u % 100), 2);
    u /= 100;
    n -= 2;
  }
  if (n == 1) end[-1] = static_cast<char>('0' + u);
}

__extension__ typedef unsigned __int128 u128;

// The fast path of En.d: the double is an integer M times 2^E, so its
// product with 10^k is an integer product and a shift, or a division, in
// 128 bits; the digits and the half-way test come out exact. It covers the
// values whose scaling fits those bits (about 10^-11 to 10^26 for eight
// digits); the rest, and subnormals, take the exact path. Returns false
// where it does not apply.
bool round_fast(double a, int digits, std::uint64_t& q, int& exp10) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &a, sizeof bits);
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  if (biased == 0 || biased == 0x7FF) return false;
  const std::uint64_t M = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  const int E = biased - 1075;  // a = M x 2^E, with a in [2^(E+52), 2^(E+53))
  // The decimal exponent of a is this estimate or one more.
  // floor(x log10 2) as 78913 x / 2^18, exact for |x| below 1650.
  const int e10 = ((E + 52) * 78913) >> 18;
  int k = digits - 1 - e10;
  const std::uint64_t lo = kPow10[digits - 1], hi = kPow10[digits];
  for (int tries = 0; tries < 2; ++tries) {
    if (k > 19 || k < -19) return false;
    u128 q0 = 0;
    bool up = false;
    if (k >= 0) {
      if (E >= 0) return false;
      const int s = -E;
      if (s >= 127) return false;
      const u128 n = static_cast<u128>(M) * kPow10[k];
      q0 = n >> s;
      const u128 rem = n & ((static_cast<u128>(1) << s) - 1);
      up = rem >= (static_cast<u128>(1) << (s - 1));
    } else {
      const std::uint64_t d = kPow10[-k];
      if (E >= 0) {
        if (E > 70) return false;
        const u128 n = static_cast<u128>(M) << E;
        q0 = n / d;
        up = 2 * (n % d) >= d;
      } else {
        if (-E > 60) return false;
        const u128 dd = static_cast<u128>(d) << -E;
        q0 = M / dd;
        up = 2 * (M % dd) >= dd;
      }
    }
    if (q0 >= hi) {
      --k;
      continue;
    }
    if (q0 < lo) {
      ++k;
      continue;
    }
    q = static_cast<std::uint64_t>(q0) + (up ? 1 : 0);
    exp10 = digits - k;  // value = 0.q x 10^exp10
    if (q == hi) {
      q = lo;
      ++exp10;
    }
    return true;
  }
  return false;
}

}  // namespace

void format_int(char* out, int width, std::int64_t value) {
  const bool neg = value < 0;
  const std::uint64_t u = neg ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  const int n = count_digits(u);
  const int len = n + (neg ? 1 : 0);
  if (len > width) {
    stars(out, width);
    return;
  }
  blanks(out, static_cast<std::size_t>(width - len));
  if (neg) out[width - len] = '-';
  put_digits(out + width, u, n);
}

void format_exp(char* out, int width, int digits, double value) {
  const bool neg = std::signbit(value) && value != 0.0;
  // Sign, "0.", the digits, and E+xx or +xxx.
  const int len = (neg ? 1 : 0) + 2 + digits + 4;
  if (len > width || !std::isfinite(value) || digits < 1 || digits > 40) {
    stars(out, width);
    return;
  }
  char* p = out;
  blanks(p, static_cast<std::size_t>(width - len));
  p += width - len;
  if (neg) *p++ = '-';
  *p++ = '0';
  *p++ = '.';
  int exp10 = 0;  // value = 0.d1d2... x 10^exp10
  std::uint64_t q = 0;
  if (value == 0.0) {
    fill(p, static_cast<std::size_t>(digits), "00000000");
  } else if (digits <= 17 && round_fast(std::fabs(value), digits, q, exp10)) {
    put_digits(p + digits, q, digits);
  } else {
    int e = 0;
    round_exact(value, digits, p, e);
    exp10 = e + 1;
  }
  p += digits;
  const int ea = exp10 < 0 ? -exp10 : exp10;
  if (ea <= 99) {
    *p++ = 'E';
    *p++ = exp10 < 0 ? '-' : '+';
    std::memcpy(p, kPairs + 2 * ea, 2);
  } else {
    *p++ = exp10 < 0 ? '-' : '+';
    *p++ = static_cast<char>('0' + ea / 100);
    std::memcpy(p, kPairs + 2 * (ea % 100), 2);
  }
}

}  // namespace record
