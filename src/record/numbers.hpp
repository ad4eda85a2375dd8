#pragma once
// Conversion of the tokens of free-form input: integers as optionally signed
// decimal digits, reals with or without a point and with an optional E or D
// exponent in either case.

#include <cstdint>
#include <string_view>

namespace record {

enum class Conversion : std::uint8_t { Ok, Unreadable, OutOfRange };

// Converts an optionally signed run of decimal digits to a 32-bit integer.
Conversion parse_int(std::string_view token, std::int32_t& out);
// Converts a real to the nearest 64-bit real; a value too small for one is
// zero (with its sign), one too large is OutOfRange.
Conversion parse_real(std::string_view token, double& out);

}  // namespace record
