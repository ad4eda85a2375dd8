#include "report/text.hpp"

#include "record/numbers.hpp"

namespace report {

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

std::string_view trimmed(const record::Name& name) { return trimmed(std::string_view(name.data(), name.size())); }

namespace {

// Length of the valid UTF-8 sequence at the start of `s`, or 0: no overlong
// forms, no surrogates, nothing above U+10FFFF.
std::size_t utf8_length(std::string_view s) {
  const auto b0 = static_cast<unsigned char>(s[0]);
  std::size_t n = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (b0 < 0x80) return 1;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    n = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (s.size() < n) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    const auto b = static_cast<unsigned char>(s[k]);
    if (k == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF)) return 0;
  }
  return n;
}

}  // namespace

void append_escaped(std::string& out, std::string_view text) {
  while (!text.empty()) {
    const std::size_t n = utf8_length(text);
    if (n == 0 || text[0] == '\0') {
      out += "\xEF\xBF\xBD";
      text.remove_prefix(1);
      continue;
    }
    switch (text[0]) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out.append(text.data(), n);
    }
    text.remove_prefix(n);
  }
}

std::string escaped(std::string_view text) {
  std::string out;
  append_escaped(out, text);
  return out;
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

void append_int(std::string& out, long long value) {
  char buf[record::kMaxNumberText];
  out.append(buf, record::write_int(buf, value));
}

}  // namespace report
