#include "tables/csv.hpp"

#include <cmath>
#include <cstring>

#include "record/numbers.hpp"
#include "record/text.hpp"

namespace tables {

std::string cell_name(std::string_view raw) {
  std::string text;
  record::append_valid_utf8(text, record::trim_blanks(raw));
  return record::cell_text(text);
}

std::string csv_name(std::string_view raw) {
  std::string field;
  append_csv_text(field, cell_name(raw));
  return field;
}

void append_csv_text(std::string& out, std::string_view text) {
  // The emptiness test must come before front() and back(), which are undefined on empty text.
  const bool quote = text.find_first_of(",\"\r\n") != std::string_view::npos ||
                     (!text.empty() && (text.front() == ' ' || text.back() == ' '));
  if (!quote) {
    out += text;
    return;
  }
  out += '"';
  for (const char c : text) {
    // So a "b" becomes "a ""b""".
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

char* append_int(char* out, std::int64_t value) { return record::write_int(out, value); }

char* append_real(char* out, double value) {
  if (std::isfinite(value)) return record::write_shortest(out, value);
  // NaN is tested first: it compares false with 0 and would otherwise come out as -Inf.
  const char* word = std::isnan(value) ? "NaN" : value > 0 ? "Inf" : "-Inf";
  const std::size_t n = std::strlen(word);
  std::memcpy(out, word, n);
  return out + n;
}

}  // namespace tables
