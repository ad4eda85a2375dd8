#include "tables/csv.hpp"

#include <cmath>
#include <cstring>

#include "record/numbers.hpp"

namespace tables {

namespace {

// The length of the well-formed UTF-8 sequence at s[0], or, when there is
// none, the negated length of its maximal ill-formed part (at least 1).
int utf8_sequence(const unsigned char* s, std::size_t n) {
  const unsigned char b = s[0];
  if (b < 0x80) return 1;
  int need;
  unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
  if (b >= 0xC2 && b <= 0xDF) {
    need = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    need = 3;
    if (b == 0xE0) lo = 0xA0;  // no overlong forms
    if (b == 0xED) hi = 0x9F;  // no surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    need = 4;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;  // nothing beyond U+10FFFF
  } else {
    return -1;
  }
  for (int k = 1; k < need; ++k) {
    if (static_cast<std::size_t>(k) >= n) return -k;
    const unsigned char c = s[k];
    const bool ok = k == 1 ? (c >= lo && c <= hi) : (c >= 0x80 && c <= 0xBF);
    if (!ok) return -k;
  }
  return need;
}

}  // namespace

std::string csv_name(std::string_view raw) {
  while (!raw.empty() && raw.back() == ' ') raw.remove_suffix(1);
  std::string text;
  text.reserve(raw.size() * 3);
  const auto* s = reinterpret_cast<const unsigned char*>(raw.data());
  std::size_t i = 0;
  while (i < raw.size()) {
    const int len = utf8_sequence(s + i, raw.size() - i);
    if (len > 0) {
      text.append(raw.data() + i, static_cast<std::size_t>(len));
      i += static_cast<std::size_t>(len);
    } else {
      text += "\xEF\xBF\xBD";
      i += static_cast<std::size_t>(-len);
    }
  }
  const bool quote = text.find_first_of(",\"\r\n") != std::string::npos ||
                     (!text.empty() && (text.front() == ' ' || text.back() == ' '));
  if (!quote) return text;
  std::string field = "\"";
  for (const char c : text) {
    if (c == '"') field += '"';
    field += c;
  }
  field += '"';
  return field;
}

char* append_int(char* out, std::int64_t value) { return record::write_int(out, value); }

char* append_real(char* out, double value) {
  if (std::isfinite(value)) return record::write_shortest(out, value);
  const char* word = std::isnan(value) ? "NaN" : value > 0 ? "Inf" : "-Inf";
  const std::size_t n = std::strlen(word);
  std::memcpy(out, word, n);
  return out + n;
}

}  // namespace tables
