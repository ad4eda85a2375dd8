#pragma once
// Text of the report page: names and numbers as they go into HTML.

#include <string>
#include <string_view>

#include "record/text.hpp"

namespace report {

// Appends text safe in HTML content and in quoted attributes: & < > " '
// as references, bytes that are not valid UTF-8 replaced as
// record::append_valid_utf8 does (and NUL as U+FFFD), so that a name looks
// the same in the page as in the CSV tables.
void append_escaped(std::string& out, std::string_view text);
std::string escaped(std::string_view text);

// Numbers with '.' whatever the locale: `decimals` digits after the point,
// or `digits` significant digits in the shorter of fixed and exponent form.
void append_fixed(std::string& out, double value, int decimals);
void append_general(std::string& out, double value, int digits);
void append_int(std::string& out, long long value);

}  // namespace report
