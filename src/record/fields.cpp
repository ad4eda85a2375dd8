#include "record/fields.hpp"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace record {

namespace {

constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

void stars(char* out, int width) { std::memset(out, '*', static_cast<std::size_t>(width)); }

}  // namespace

void format_int(char* out, int width, std::int64_t value) {
  // Digits are produced right to left into a scratch area, two at a time.
  char tmp[24];
  char* end = tmp + sizeof tmp;
  char* p = end;
  const bool neg = value < 0;
  std::uint64_t u = neg ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  while (u >= 100) {
    const unsigned r = static_cast<unsigned>(u % 100);
    u /= 100;
    p -= 2;
    std::memcpy(p, kPairs + 2 * r, 2);
  }
  if (u >= 10) {
    p -= 2;
    std::memcpy(p, kPairs + 2 * u, 2);
  } else {
    *--p = static_cast<char>('0' + u);
  }
  if (neg) *--p = '-';
  const int len = static_cast<int>(end - p);
  if (len > width) {
    stars(out, width);
    return;
  }
  std::memset(out, ' ', static_cast<std::size_t>(width - len));
  std::memcpy(out + (width - len), p, static_cast<std::size_t>(len));
}

void format_exp(char* out, int width, int digits, double value) {
  const bool neg = std::signbit(value) && value != 0.0;
  // Sign, "0.", the digits, and E+xx or +xxx.
  const int len = (neg ? 1 : 0) + 2 + digits + 4;
  if (len > width || !std::isfinite(value) || digits < 1 || digits > 40) {
    stars(out, width);
    return;
  }
  char d[48];
  int exp10 = 0;  // value = 0.d1d2... x 10^exp10
  if (value == 0.0) {
    std::memset(d, '0', static_cast<std::size_t>(digits));
  } else {
    const double a = std::fabs(value);
    bool exact = digits > 16 || a < std::numeric_limits<double>::min();
    if (!exact) {
      // The shortest form that reads back as this double: its digits decide
      // the rounding unless they sit exactly on the half-way point, where only
      // the exact binary value can tell (and where a tie goes away from zero).
      char buf[40];
      const auto res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific);
      const char* q = buf;
      char sd[20];
      int n = 0;
      for (; q < res.ptr && *q != 'e'; ++q)
        if (*q != '.') sd[n++] = *q;
      // q at 'e'
      ++q;
      const bool eneg = *q == '-';
      ++q;
      int e = 0;
      for (; q < res.ptr; ++q) e = e * 10 + (*q - '0');
      if (eneg) e = -e;
      if (n <= digits) {
        std::memcpy(d, sd, static_cast<std::size_t>(n));
        std::memset(d + n, '0', static_cast<std::size_t>(digits - n));
        exp10 = e + 1;
      } else if (n == digits + 1 && sd[digits] == '5') {
        exact = true;
      } else {
        std::memcpy(d, sd, static_cast<std::size_t>(digits));
        exp10 = e + 1;
        if (sd[digits] >= '5') {
          int k = digits - 1;
          while (k >= 0 && d[k] == '9') d[k--] = '0';
          if (k >= 0) {
            ++d[k];
          } else {
            d[0] = '1';
            ++exp10;
          }
        }
      }
    }
    if (exact) {
      int e = 0;
      round_exact(a, digits, d, e);
      exp10 = e + 1;
    }
  }
  char* p = out;
  std::memset(p, ' ', static_cast<std::size_t>(width - len));
  p += width - len;
  if (neg) *p++ = '-';
  *p++ = '0';
  *p++ = '.';
  std::memcpy(p, d, static_cast<std::size_t>(digits));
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
