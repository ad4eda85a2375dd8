#pragma once
// What a fuzz target checks in the message of an input fault: it names the
// file, its record number lies in the file, an end of file is met after the
// last record, and the offending text it shows stands in that record.

#include <cstdint>
#include <string>
#include <string_view>

#include "record/record_error.hpp"

namespace fuzzcheck {

// Record n (from 1) of `file`, without its LF.
inline std::string_view record_of(std::string_view file, std::int64_t n) {
  std::size_t start = 0;
  for (std::int64_t k = 1; k < n; ++k) {
    const std::size_t lf = file.find('\n', start);
    if (lf == std::string_view::npos) return {};
    start = lf + 1;
  }
  const std::size_t lf = file.find('\n', start);
  return file.substr(start, lf == std::string_view::npos ? std::string_view::npos : lf - start);
}

// A whole record escaped as messages escape offending text, uncut, in lower
// case so that the case of hexadecimal digits does not matter.
inline std::string escaped(std::string_view text) {
  static const char hex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7F && c != '\\' && c != '"') {
      out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    } else {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// The offending text as the message shows it, without the mark of a cut;
// empty when the message shows none.
inline std::string shown_text(const std::string& message) {
  const std::size_t rec = message.find(", record ");
  if (rec == std::string::npos) return {};
  const std::size_t open = message.find(": \"", rec);
  if (open == std::string::npos) return {};
  const std::size_t close = message.find('"', open + 3);
  if (close == std::string::npos) return {};
  std::string text = message.substr(open + 3, close - open - 3);
  if (text.size() >= 3 && text.compare(text.size() - 3, 3, "...") == 0) text.resize(text.size() - 3);
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// An empty result when the message is sound, else what is wrong with it.
inline std::string check(const record::RecordError& e, std::string_view file, std::string_view names) {
  const std::string m = e.what();
  if (m.find(names) == std::string::npos) return "message does not name the file";
  if (m.size() > 400) return "message too long";
  // Records of the file; a last record without LF, once read, leaves the
  // next read in the record after it.
  std::int64_t lines = 1;
  for (char c : file) lines += c == '\n';
  const bool open_end = !file.empty() && file.back() != '\n';
  if (e.fault() == record::Fault::EndOfFile) {
    if (e.record() < lines || e.record() > lines + (open_end ? 1 : 0)) return "end of file met elsewhere than at the end";
  } else if (e.record() < 1 || e.record() > lines) {
    return "record number outside the file";
  }
  const std::string text = shown_text(m);
  if (!text.empty() && escaped(record_of(file, e.record())).find(text) == std::string::npos)
    return "the text shown is not in the record named";
  return {};
}

}  // namespace fuzzcheck
