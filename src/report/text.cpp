#include "report/text.hpp"

#include "record/numbers.hpp"

#include "record/text.hpp"

namespace report {

void append_escaped(std::string& out, std::string_view text) {
  while (!text.empty()) {
    const std::size_t n = record::utf8_length(text);
    if (n == 0 || text[0] == '\0') {
      // NUL has no place in HTML: it is replaced as an ill-formed byte is.
      out += record::kReplacement;
      text.remove_prefix(n == 0 ? record::ill_formed_length(text) : 1);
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
  // A null end leaves `out` as it was.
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
