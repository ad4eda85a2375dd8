#pragma once
// Fields of the CSV tables: names made into RFC 4180 fields, numbers as the
// shortest text that reads back to the same value. Nothing here allocates
// except csv_name, which runs once per name and job.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "record/numbers.hpp"

namespace tables {

// The longest text append_real and append_int write.
inline constexpr std::size_t kMaxNumber = record::kMaxNumberText;

// A name as the tables show it, before it is made a CSV field: trailing
// blanks dropped, bytes that are not valid UTF-8 replaced as
// record::append_valid_utf8 does, written as a spreadsheet cell
// (record::cell_text).
std::string cell_name(std::string_view raw);

// A name as a CSV field: trailing blanks dropped, bytes that are not valid
// UTF-8 replaced as record::append_valid_utf8 does, written as a
// spreadsheet cell (record::cell_text), and quoted as append_csv_text
// quotes.
std::string csv_name(std::string_view raw);

// Text that is valid UTF-8 as a CSV field: quoted, with its quotes doubled,
// when it holds a comma, a quote, a line end or a leading or trailing blank.
void append_csv_text(std::string& out, std::string_view text);

// Writes a 32-bit integer at `out`; returns the end.
char* append_int(char* out, std::int64_t value);

// Writes the shortest decimal text that reads back to `value` ('.' whatever
// the locale); Inf, -Inf and NaN for the values that are not finite, as R
// and pandas read them. Returns the end.
char* append_real(char* out, double value);

// A real field and the comma after it: NA where there is none (NaN),
// else as append_real writes it. Returns the end.
inline char* append_real_field(char* out, double value) {
  if (std::isnan(value)) {
    std::memcpy(out, "NA,", 3);
    return out + 3;
  }
  out = append_real(out, value);
  *out++ = ',';
  return out;
}

inline void append_real_field(std::string& text, double value) {
  char field[kMaxNumber + 1];
  text.append(field, append_real_field(field, value));
}

}  // namespace tables
