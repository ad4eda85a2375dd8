#pragma once
// Text of the report page: names and numbers as they go into HTML and into
// the viewer's JSON. A name is shown as record::trim_blanks and
// record::append_valid_utf8 make it for every output, so that it looks the
// same in the page, in its viewer and in the CSV tables.

#include <cstdint>
#include <string>
#include <string_view>

#include "record/text.hpp"

namespace report {

// Appends text safe in HTML content and in quoted attributes: & < > " '
// as references, bytes that are not valid UTF-8 replaced as
// record::append_valid_utf8 does (and NUL as U+FFFD).
void append_escaped(std::string& out, std::string_view text);
std::string escaped(std::string_view text);

// Appends text as a JSON string, quotes included, that may stand inside a
// script element: invalid UTF-8 and NUL replaced as append_escaped does,
// " and \ and control characters escaped, and every < written \u003c, so
// that neither an end tag nor the opening of an HTML comment can occur.
void append_json_string(std::string& out, std::string_view text);

// Numbers with '.' whatever the locale: `decimals` digits after the point,
// or `digits` significant digits in the shorter of fixed and exponent form,
// or the shortest text that reads back to the same value.
void append_fixed(std::string& out, double value, int decimals);
void append_general(std::string& out, double value, int digits);
void append_shortest(std::string& out, double value);
void append_int(std::string& out, long long value);
// 1st, 2nd, 3rd, 4th, ..., 11th, 12th, 13th, ..., 21st
std::string ordinal(long long k);

}  // namespace report
