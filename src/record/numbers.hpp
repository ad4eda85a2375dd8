#pragma once
// Every conversion between numbers and text of the program, one path for
// every build: reading the tokens of free-form input (integers as optionally
// signed decimal digits, reals with or without a point and with an optional E
// or D exponent in either case), the exact digits behind En.d, and the number
// text of the CSV tables and the HTML report. Reals are read by fast_float
// and written by fmt, so that every build of the program writes the same
// bytes whatever its C++ library offers.

#include <cstdint>
#include <string_view>

namespace record {

enum class Conversion : std::uint8_t { Ok, Unreadable, OutOfRange };

// Converts an optionally signed run of decimal digits to a 32-bit integer.
// Inline: integers are most of what a PRX file holds, and the free-form
// read takes each through this.
inline Conversion parse_int(std::string_view t, std::int32_t& out) {
  std::size_t i = 0;
  bool neg = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
  if (i == t.size()) return Conversion::Unreadable;
  std::uint64_t v = 0;
  bool big = false;
  for (; i < t.size(); ++i) {
    const unsigned d = static_cast<unsigned char>(t[i]) - '0';
    if (d > 9) return Conversion::Unreadable;
    if (!big) {
      v = v * 10 + d;
      if (v > (std::uint64_t{1} << 31)) big = true;
    }
  }
  if (big || (!neg && v > 0x7FFFFFFFu)) return Conversion::OutOfRange;
  out = neg ? static_cast<std::int32_t>(-static_cast<std::int64_t>(v)) : static_cast<std::int32_t>(v);
  return Conversion::Ok;
}

// Converts a real to the nearest 64-bit real; a value too small for one is
// zero (with its sign), one too large is OutOfRange.
Conversion parse_real(std::string_view token, double& out);

// The first `digits` significant digits of |value| rounded half away from
// zero, and the decimal exponent of the first digit in scientific form
// (value = d1.d2... x 10^exp10). `value` is finite and non-zero, `digits`
// between 1 and 40. The exact path of En.d, for the rare near-tie.
void round_exact(double value, int digits, char* out_digits, int& exp10);

// The longest text write_int and write_shortest write.
inline constexpr std::size_t kMaxNumberText = 32;

// Writes the decimal digits of `value`, led by a minus when it is negative;
// returns the end.
char* write_int(char* out, std::int64_t value);

// Writes the shortest decimal text that reads back to the finite `value`, in
// the shorter of fixed and exponent form (fixed on a tie: 10000 but 1e+05,
// 0.001 but 1e-04), an exponent of at least two digits with its sign, and
// '.' whatever the locale. A fixed form of a whole number beyond the digits
// needed shows the value's exact digits (2^64 is 18446744073709551616).
// Returns the end.
char* write_shortest(char* out, double value);

// Writes `value` with `decimals` digits after the point, correctly rounded
// (as printf's %.*f), into [out, end). Returns the end of the text, or
// nullptr when it does not fit.
char* write_fixed(char* out, char* end, double value, int decimals);

// Writes `value` with `digits` significant digits in the shorter of fixed
// and exponent form, trailing zeros dropped (as printf's %.*g), into
// [out, end). Returns the end of the text, or nullptr when it does not fit.
char* write_general(char* out, char* end, double value, int digits);

}  // namespace record
