#pragma once
// Text of the report page: names and numbers as they go into HTML.

#include <string>
#include <string_view>

#include "record/values.hpp"

namespace report {

// A name without its trailing blanks.
std::string_view trimmed(const record::Name& name);
std::string_view trimmed(std::string_view text);

// Appends text safe in HTML content and in quoted attributes: & < > " '
// as references, every byte that is not part of valid UTF-8 (and NUL) as
// U+FFFD, one replacement per byte.
void append_escaped(std::string& out, std::string_view text);
std::string escaped(std::string_view text);

// Numbers with '.' whatever the locale: `decimals` digits after the point,
// or `digits` significant digits in the shorter of fixed and exponent form.
void append_fixed(std::string& out, double value, int decimals);
void append_general(std::string& out, double value, int digits);
void append_int(std::string& out, long long value);

}  // namespace report
