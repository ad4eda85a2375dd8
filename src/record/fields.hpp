#pragma once
// Field conversions of formatted output: In and En.d. Each writes exactly
// `width` characters at `out`. These are the per-value hot path of every
// listing and matrix file.

#include <cstdint>

namespace record {

// In: right-justified, minus sign for negatives; `width` asterisks when the
// digits and sign do not fit.
void format_int(char* out, int width, std::int64_t value);

// En.d: 0.d1...dd with exponent E+xx (or +xxx beyond 99), rounded half away
// from zero on the exact binary value; zero without sign; asterisks when the
// field is too narrow or the value is not finite.
void format_exp(char* out, int width, int digits, double value);

// The exact path of En.d: the first `digits` significant digits of |value|
// rounded half away from zero, and the decimal exponent of the first digit
// in scientific form (value = d1.d2... x 10^exp10). `value` is finite and
// non-zero, `digits` between 1 and 40.
void round_exact(double value, int digits, char* out_digits, int& exp10);

}  // namespace record
