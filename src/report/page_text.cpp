#include "report/page_text.hpp"

#include "record/numbers.hpp"

#include "record/text.hpp"

namespace report {

namespace {

// Walks `text` by its well-formed UTF-8 sequences, handing each to `take`;
// a maximal ill-formed part, and NUL, which has no place in HTML, reach it
// as U+FFFD.
template <typename Take>
void walk_valid(std::string_view text, Take take) {
  while (!text.empty()) {
    const std::size_t n = record::utf8_length(text);
    if (n == 0 || text[0] == '\0') {
      take(record::kReplacement);
      text.remove_prefix(n == 0 ? record::ill_formed_length(text) : 1);
      continue;
    }
    take(text.substr(0, n));
    text.remove_prefix(n);
  }
}

}  // namespace

void append_escaped(std::string& out, std::string_view text) {
  walk_valid(text, [&out](std::string_view s) {
    switch (s[0]) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += s;
    }
  });
}

std::string escaped(std::string_view text) {
  std::string out;
  append_escaped(out, text);
  return out;
}

void append_json_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  walk_valid(text, [&out](std::string_view s) {
    const auto c = static_cast<unsigned char>(s[0]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == '<') {
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += s;
    }
  });
  out += '"';
}

void append_fixed(std::string& out, double value, int decimals) {
  char buf[400];  // room for any double in fixed form
  char* const end = record::write_fixed(buf, buf + sizeof buf, value, decimals);
  out.append(buf, static_cast<std::size_t>(end != nullptr ? end - buf : 0));
}

void append_general(std::string& out, double value, int digits) {
  char buf[400];  // room for any double in fixed form
  char* const end = record::write_general(buf, buf + sizeof buf, value, digits);
  out.append(buf, static_cast<std::size_t>(end != nullptr ? end - buf : 0));
}

void append_shortest(std::string& out, double value) {
  char buf[record::kMaxNumberText];
  out.append(buf, static_cast<std::size_t>(record::write_shortest(buf, value) - buf));
}

void append_int(std::string& out, long long value) {
  char buf[record::kMaxNumberText];
  out.append(buf, record::write_int(buf, value));
}

std::string ordinal(long long k) {
  const long long last2 = k % 100, last = k % 10;
  const char* suffix = (last2 >= 11 && last2 <= 13) ? "th" : last == 1 ? "st" : last == 2 ? "nd" : last == 3 ? "rd" : "th";
  std::string out;
  append_int(out, k);
  return out + suffix;
}

}  // namespace report
