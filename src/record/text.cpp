#include "record/text.hpp"

namespace record {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

void append_hex_byte(std::string& out, unsigned char c) {
  out += "\\x";
  out += kHex[c >> 4];
  out += kHex[c & 15];
}

// How far the sequence at the start of `s` is well formed: its length when
// it is whole, else the negated number of bytes before the first that does
// not fit (at least 1).
std::ptrdiff_t utf8_prefix(std::string_view s) {
  // Reads the first byte unchecked, so the text must not be empty: the loops below test for that,
  // while utf8_length and ill_formed_length leave it to their callers.
  const auto b = static_cast<unsigned char>(s[0]);
  if (b < 0x80) return 1;
  std::ptrdiff_t need;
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
    // A continuation byte with no lead, or a byte that can start no sequence (C0, C1, F5 and
    // above), is an ill-formed part by itself.
    return -1;
  }
  for (std::ptrdiff_t k = 1; k < need; ++k) {
    // E2 82 at the end of the text gives -2, one part of two bytes; E2 41 gives -1, so that 41 is
    // read again as a letter of its own.
    if (static_cast<std::size_t>(k) >= s.size()) return -k;
    const auto c = static_cast<unsigned char>(s[static_cast<std::size_t>(k)]);
    const bool ok = k == 1 ? (c >= lo && c <= hi) : (c >= 0x80 && c <= 0xBF);
    if (!ok) return -k;
  }
  return need;
}

}  // namespace

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

std::size_t utf8_length(std::string_view text) {
  const std::ptrdiff_t n = utf8_prefix(text);
  return n > 0 ? static_cast<std::size_t>(n) : 0;
}

std::size_t ill_formed_length(std::string_view text) {
  const std::ptrdiff_t n = utf8_prefix(text);
  return n < 0 ? static_cast<std::size_t>(-n) : 0;
}

void append_valid_utf8(std::string& out, std::string_view text) {
  while (!text.empty()) {
    const std::ptrdiff_t n = utf8_prefix(text);
    if (n > 0) {
      out.append(text.data(), static_cast<std::size_t>(n));
      text.remove_prefix(static_cast<std::size_t>(n));
    } else {
      out += kReplacement;
      text.remove_prefix(static_cast<std::size_t>(-n));
    }
  }
}

std::string escape_controls(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  // Taken as unsigned: where char is signed, bytes from 0x80 up would be negative and pass for
  // control bytes.
  for (const unsigned char c : name) {
    if (c < 0x20 || c == 0x7F)
      append_hex_byte(out, c);
    else
      out += static_cast<char>(c);
  }
  return out;
}

namespace {

bool hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

int hex_value(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

// An escape \xNN starts at `at`.
bool escape_at(std::string_view text, std::size_t at) {
  return at + 3 < text.size() && text[at] == '\\' && text[at + 1] == 'x' && hex_digit(text[at + 2]) &&
         hex_digit(text[at + 3]);
}

// What a spreadsheet takes for the start of a formula.
bool formula_mark(char c) { return c == '=' || c == '+' || c == '-' || c == '@'; }

}  // namespace

void append_cell_text(std::string& out, std::string_view text) {
  const std::size_t start = out.size();
  for (std::size_t k = 0; k < text.size(); ++k) {
    const auto c = static_cast<unsigned char>(text[k]);
    const bool c1 = c == 0xC2 && k + 1 < text.size() && static_cast<unsigned char>(text[k + 1]) <= 0x9F;
    if (c < 0x20 || c == 0x7F || (c == '\\' && escape_at(text, k))) {
      append_hex_byte(out, c);
    } else if (c1) {
      append_hex_byte(out, c);
      append_hex_byte(out, static_cast<unsigned char>(text[++k]));
    } else {
      out += static_cast<char>(c);
    }
  }
  const std::string_view field = std::string_view(out).substr(start);
  if (!field.empty() && (formula_mark(field[0]) || (field[0] == '\'' && field.size() > 1 &&
                                                     (formula_mark(field[1]) || field[1] == '\'')))) {
    out.insert(start, 1, '\'');
  }
}

std::string cell_text(std::string_view text) {
  std::string out;
  append_cell_text(out, text);
  return out;
}

std::string name_from_cell(std::string_view field) {
  if (field.size() > 1 && field[0] == '\'' && (formula_mark(field[1]) || field[1] == '\'')) field.remove_prefix(1);
  std::string out;
  out.reserve(field.size());
  for (std::size_t k = 0; k < field.size(); ++k) {
    if (escape_at(field, k)) {
      out += static_cast<char>(hex_value(field[k + 2]) * 16 + hex_value(field[k + 3]));
      k += 3;
    } else {
      out += field[k];
    }
  }
  return out;
}

std::size_t count_letters(std::string_view text) {
  std::size_t letters = 0;
  while (!text.empty()) {
    const std::ptrdiff_t n = utf8_prefix(text);
    text.remove_prefix(static_cast<std::size_t>(n > 0 ? n : -n));
    ++letters;
  }
  return letters;
}

std::size_t whole_letters(std::string_view text, std::size_t bytes) {
  std::size_t at = 0;
  while (at < text.size()) {
    const std::ptrdiff_t n = utf8_prefix(text.substr(at));
    const std::size_t len = static_cast<std::size_t>(n > 0 ? n : -n);
    // With "aü" (3 bytes) and a limit of 2, the second letter would end at 3, so the result is 1.
    if (at + len > bytes) break;
    at += len;
  }
  return at;
}

std::string shown_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const std::ptrdiff_t n = utf8_prefix(text);
    const std::size_t len = static_cast<std::size_t>(n > 0 ? n : -n);
    const auto c = static_cast<unsigned char>(text[0]);
    // The C1 controls, U+0080 to U+009F, are controls too.
    const bool c1 = n == 2 && c == 0xC2 && static_cast<unsigned char>(text[1]) < 0xA0;
    if (n < 0 || c1) {
      // Each byte is shown by itself: U+0085 becomes \xC2\x85.
      for (std::size_t k = 0; k < len; ++k) append_hex_byte(out, static_cast<unsigned char>(text[k]));
    } else if (c < 0x20 || c == 0x7F) {
      append_hex_byte(out, c);
    } else {
      out.append(text.data(), len);
    }
    text.remove_prefix(len);
  }
  return out;
}

std::string quote_text(std::string_view text) {
  constexpr std::size_t kShown = 60;
  std::string out;
  const bool cut = text.size() > kShown;
  // The cut counts bytes and may split a letter, which does no harm because bytes outside ASCII
  // are escaped one by one below.
  if (cut) text = text.substr(0, kShown);
  for (const unsigned char c : text) {
    if (c >= 0x20 && c < 0x7F && c != '\\' && c != '"')
      out += static_cast<char>(c);
    else
      append_hex_byte(out, c);
  }
  if (cut) out += "...";
  return out;
}

}  // namespace record
