#include <charconv>
#include <cstring>

#include "record/fields.hpp"

namespace record {

// A double is a binary fraction with at most 767 significant decimal digits,
// so printing it with more digits than that gives its exact decimal expansion;
// the rounding half away from zero is then done on those digits.
void round_exact(double value, int digits, char* out_digits, int& exp10) {
  constexpr int kExactDigits = 780;
  char buf[kExactDigits + 40];
  const double a = value < 0 ? -value : value;
  const auto res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, kExactDigits);
  // buf: d.ddd...e+XX
  // The search starts at the last character written: the byte at res.ptr
  // is whatever the stack held, and may well be an 'e'.
  const char* e = res.ptr - 1;
  while (e > buf && *e != 'e') --e;
  int ev = 0;
  const char* q = e + 1;
  const bool eneg = *q == '-';
  ++q;
  for (; q < res.ptr; ++q) ev = ev * 10 + (*q - '0');
  exp10 = eneg ? -ev : ev;

  // Significant digits without the point.
  char* sd = buf;  // reuse: compact in place
  int n = 0;
  for (const char* p = buf; p < e; ++p)
    if (*p != '.') sd[n++] = *p;

  std::memcpy(out_digits, sd, static_cast<std::size_t>(digits));
  if (n > digits && sd[digits] >= '5') {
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

}  // namespace record
