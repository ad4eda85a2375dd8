#include "record/numbers.hpp"

#include <fast_float/fast_float.h>
#include <fmt/compile.h>
#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace record {

namespace {

// from_chars of [first, last) whose exponent letter, at `letter`, is a D: the
// library knows only E, so a copy with E in its place is converted. The
// result points into [first, last) as if the token itself had been read.
[[gnu::noinline]] fast_float::from_chars_result from_chars_d(const char* first, const char* last, const char* letter,
                                                             double& v) {
  const std::size_t n = static_cast<std::size_t>(last - first);
  char near[64];
  std::string far;
  char* copy = near;
  if (n > sizeof near) {
    far.assign(first, n);
    copy = far.data();
  } else {
    std::memcpy(near, first, n);
  }
  copy[letter - first] = 'E';
  fast_float::from_chars_result res = fast_float::from_chars(copy, copy + n, v, fast_float::chars_format::general);
  res.ptr = first + (res.ptr - copy);
  return res;
}

}  // namespace

Conversion parse_real(std::string_view t, double& out) {
  // Check the form first: the library conversion would also take inf and
  // nan, which are not numbers of this file.
  const std::size_t len = t.size();
  std::size_t i = 0;
  bool neg = false;
  if (i < len && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
  const std::size_t start = i;
  std::size_t int_digits = 0, frac_digits = 0;
  std::int64_t lead = 0;  // decimal exponent of the first non-zero digit, less one
  bool nonzero = false;
  std::int64_t pos_exp = 0;  // place value of the digit being read
  while (i < len && t[i] >= '0' && t[i] <= '9') {
    if (!nonzero && t[i] != '0') nonzero = true;
    if (nonzero) ++pos_exp;
    ++int_digits;
    ++i;
  }
  lead = pos_exp;
  if (i < len && t[i] == '.') {
    ++i;
    while (i < len && t[i] >= '0' && t[i] <= '9') {
      if (!nonzero) {
        if (t[i] != '0') nonzero = true;
        else --lead;
      }
      ++frac_digits;
      ++i;
    }
  }
  if (int_digits + frac_digits == 0) return Conversion::Unreadable;
  std::int64_t exp = 0;
  std::size_t letter = len;
  if (i < len && (t[i] == 'E' || t[i] == 'e' || t[i] == 'D' || t[i] == 'd')) {
    letter = i;
    ++i;
    bool eneg = false;
    if (i < len && (t[i] == '+' || t[i] == '-')) eneg = t[i++] == '-';
    if (i == len) return Conversion::Unreadable;
    for (; i < len; ++i) {
      const unsigned d = static_cast<unsigned char>(t[i]) - '0';
      if (d > 9) return Conversion::Unreadable;
      if (exp < 100000000) exp = exp * 10 + d;
    }
    if (eneg) exp = -exp;
  }
  if (i != len) return Conversion::Unreadable;
  if (!nonzero) {
    out = neg ? -0.0 : 0.0;
    return Conversion::Ok;
  }
  // The conversion takes no leading plus; the minus is put back afterwards.
  const char* const first = t.data() + start;
  const char* const last = t.data() + len;
  double v = 0;
  const fast_float::from_chars_result res =
      letter < len && (t[letter] == 'D' || t[letter] == 'd')
          ? from_chars_d(first, last, t.data() + letter, v)
          : fast_float::from_chars(first, last, v, fast_float::chars_format::general);
  if (res.ec == std::errc::result_out_of_range || (res.ec == std::errc() && std::isinf(v))) {
    // Either too large for a 64-bit real, or so small that it is zero.
    if (lead + exp > 0) return Conversion::OutOfRange;
    v = 0.0;
  } else if (res.ec != std::errc() || res.ptr != last) {
    return Conversion::Unreadable;
  }
  out = neg ? -v : v;
  return Conversion::Ok;
}

namespace {

// The significant digits of a number's text (its point, sign, leading and
// trailing zeros taken out) and the decimal exponent of the first of them:
// text = 0.d1d2... x 10^(exp10 + 1). The text is fmt's, of a finite non-zero
// value: digits with at most one point, then perhaps e and a signed exponent.
constexpr int kExactDigits = 780;

struct Digits {
  char digits[kExactDigits + 20];
  int count = 0;
  int exp10 = 0;
};

void split_digits(const char* first, const char* last, Digits& d) {
  const char* p = first;
  if (*p == '-') ++p;
  int point = -1;  // digits before the point, counting leading zeros
  int seen = 0;    // digits read, counting leading zeros
  int lead = -1;   // digits read before the first non-zero one
  int written = 0;
  for (; p < last && *p != 'e'; ++p) {
    if (*p == '.') {
      point = seen;
      continue;
    }
    if (lead < 0 && *p != '0') lead = seen;
    if (lead >= 0) d.digits[written++] = *p;
    ++seen;
  }
  if (point < 0) point = seen;
  int e = 0;
  if (p < last) {
    const bool eneg = p[1] == '-';
    for (const char* q = p + 2; q < last; ++q) e = e * 10 + (*q - '0');
    if (eneg) e = -e;
  }
  while (written > 0 && d.digits[written - 1] == '0') --written;
  d.count = written;
  d.exp10 = e + point - lead - 1;
}

constexpr double kTwoTo53 = 9007199254740992.0;

}  // namespace

void round_exact(double value, int digits, char* out_digits, int& exp10) {
  const double a = value < 0 ? -value : value;
  char buf[kExactDigits + 40];
  Digits d;
  // First 20 digits more than asked, correctly rounded at the last: they
  // decide the rounding at `digits` unless they lie within one unit of the
  // half-way point (5000...), where only the exact expansion can. A carry
  // out of nines into the asked digits comes out the same either way.
  constexpr int kMore = 20;
  split_digits(buf, fmt::format_to(buf, "{:.{}e}", a, digits + kMore - 1), d);
  int n = d.count;
  for (int k = n; k < digits + kMore; ++k) d.digits[k] = '0';  // the zeros taken off
  const std::string_view more(d.digits + digits, kMore);
  const bool near_half = more == "50000000000000000000" || more == "50000000000000000001" ||
                         more == "49999999999999999999";
  if (near_half) {
    // A double is a binary fraction with at most 767 significant decimal
    // digits, so its text with more digits than that is its exact decimal
    // expansion.
    split_digits(buf, fmt::format_to(buf, FMT_COMPILE("{:.780e}"), a), d);
    n = d.count;
  } else {
    n = digits + kMore;
  }
  exp10 = d.exp10;
  // The digits beyond the exact expansion are zeros.
  for (int k = 0; k < digits; ++k) out_digits[k] = k < n ? d.digits[k] : '0';
  if (n > digits && d.digits[digits] >= '5') {
    // Any digit 5 or more in the next place is at or beyond the half-way
    // point of the exact value: away from zero.
    int k = digits - 1;
    while (k >= 0 && out_digits[k] == '9') out_digits[k--] = '0';
    if (k >= 0) {
      ++out_digits[k];
    } else {
      out_digits[0] = '1';
      ++exp10;
    }
  }
}

char* write_int(char* out, std::int64_t value) { return std::to_chars(out, out + kMaxNumberText, value).ptr; }

namespace {

constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The count of decimal digits of a significand of at most 17 digits.
inline int digit_count(std::uint64_t u) { return fmt::detail::count_digits(u); }

// Writes the `n` digits of `u` (below 10^8) ending at `end`, two at a time
// in 32-bit arithmetic.
inline void put_digits32(char* end, std::uint32_t u, int n) {
  for (; n >= 2; n -= 2) {
    end -= 2;
    std::memcpy(end, kPairs + 2 * (u % 100), 2);
    u /= 100;
  }
  if (n == 1) *--end = static_cast<char>('0' + u);
}

// Writes the `n` digits of `u` ending at `end`: the last eight, then the
// rest.
inline void put_digits(char* end, std::uint64_t u, int n) {
  if (n > 8) {
    put_digits32(end, static_cast<std::uint32_t>(u % 100000000), 8);
    put_digits32(end - 8, static_cast<std::uint32_t>(u / 100000000), n - 8);
  } else {
    put_digits32(end, static_cast<std::uint32_t>(u), n);
  }
}

}  // namespace

char* write_shortest(char* out, double value) {
  char* p = out;
  if (std::signbit(value)) *p++ = '-';
  if (value == 0.0) {
    *p++ = '0';
    return p;
  }
  // The shortest digits that read back to the value, and their place: fmt's
  // Dragonbox, the search that fmt's own shortest form runs, without fmt's
  // choice of layout, which is not the one of the tables.
  const auto dec = fmt::detail::dragonbox::to_decimal(std::fabs(value));
  std::uint64_t sig = dec.significand;
  int exp = dec.exponent;
  while (sig % 10 == 0) {
    sig /= 10;
    ++exp;
  }
  const int n = digit_count(sig);
  const int e = exp + n - 1;  // value = d1.d2... x 10^e
  const int ea = e < 0 ? -e : e;
  const int exp_len = n + (n > 1 ? 1 : 0) + 2 + (ea >= 100 ? 3 : 2);
  const int fixed_len = e >= 0 ? (n <= e + 1 ? e + 1 : n + 1) : n - e + 1;
  if (fixed_len <= exp_len) {
    if (e < 0) {
      // 0.00ddd: the digits go straight to their place.
      const int zeros = -e - 1;
      p[0] = '0';
      p[1] = '.';
      std::memset(p + 2, '0', static_cast<std::size_t>(zeros));
      p += 2 + zeros;
      put_digits(p + n, sig, n);
      return p + n;
    }
    if (n > e + 1) {
      // ddd.ddd: the digits, then the fraction moved one place for the point.
      put_digits(p + n, sig, n);
      std::memmove(p + e + 2, p + e + 1, static_cast<std::size_t>(n - e - 1));
      p[e + 1] = '.';
      return p + n + 1;
    }
    // A whole number: as many characters whichever of the numbers that
    // read back to it is written, so the exact one, as printf writes it.
    if (std::fabs(value) >= kTwoTo53) return fmt::format_to(out, FMT_COMPILE("{:.0f}"), value);
    put_digits(p + n, sig, n);
    p += n;
    std::memset(p, '0', static_cast<std::size_t>(e + 1 - n));
    return p + (e + 1 - n);
  }
  // d.ddde-xx: the digits written one place on, then the first moved back
  // before the point.
  put_digits(p + 1 + n, sig, n);
  p[0] = p[1];
  if (n > 1) {
    p[1] = '.';
    p += n + 1;
  } else {
    p += 1;
  }
  *p++ = 'e';
  *p++ = e < 0 ? '-' : '+';
  if (ea >= 100) *p++ = static_cast<char>('0' + ea / 100);
  std::memcpy(p, kPairs + 2 * (ea % 100), 2);
  return p + 2;
}

char* write_fixed(char* out, char* end, double value, int decimals) {
  const auto r = fmt::format_to_n(out, static_cast<std::size_t>(end - out), "{:.{}f}", value, decimals);
  return r.size <= static_cast<std::size_t>(end - out) ? r.out : nullptr;
}

char* write_general(char* out, char* end, double value, int digits) {
  const auto r = fmt::format_to_n(out, static_cast<std::size_t>(end - out), "{:.{}g}", value, digits);
  return r.size <= static_cast<std::size_t>(end - out) ? r.out : nullptr;
}

}  // namespace record
