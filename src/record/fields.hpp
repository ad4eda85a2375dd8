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

}  // namespace record
