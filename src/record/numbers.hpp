#pragma once
// Conversion of the tokens of free-form input: integers as optionally signed
// decimal digits, reals with or without a point and with an optional E or D
// exponent in either case.

#include <cstdint>
#include <string_view>

namespace record {

enum class Conversion : std::uint8_t { Ok, Unreadable, OutOfRange };

Conversion parse_int(std::string_view token, std::int32_t& out);
// `token` is changed while it is converted and restored before the return.
Conversion parse_real(char* token, std::size_t len, double& out);

}  // namespace record
