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

// The place a message begins with: "proxscreen: NAME:RECORD: " for a record,
// "proxscreen: NAME: " for the file as a whole.
inline std::string place(std::string_view name, std::int64_t record) {
  std::string p = "proxscreen: ";
  p += name;
  if (record > 0) p += ":" + std::to_string(record);
  p += ": ";
  return p;
}

// The offending text as the message shows it after the role, without the
// mark of a cut; empty when the message shows none.
inline std::string shown_text(const std::string& message, std::string_view role) {
  const std::size_t at = message.find(std::string(role) + ": \"");
  if (at == std::string::npos) return {};
  const std::size_t open = at + role.size() + 3;
  const std::size_t close = message.find('"', open);
  if (close == std::string::npos) return {};
  std::string text = message.substr(open, close - open);
  if (text.size() >= 3 && text.compare(text.size() - 3, 3, "...") == 0) text.resize(text.size() - 3);
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// Records of `file`; a last record without LF, once read, leaves the next
// read in the record after it.
inline std::int64_t records_of(std::string_view file) {
  std::int64_t lines = 1;
  for (char c : file) lines += c == '\n';
  return lines;
}

// An empty result when the message about `file` (named `name`, in the role
// `role` such as "PRX file") is sound, else what is wrong with it.
inline std::string check(const record::RecordError& e, std::string_view file, std::string_view name,
                         std::string_view role) {
  const std::string m = e.what();
  if (m.rfind(place(name, e.record()), 0) != 0) return "message does not begin with the file and record";
  // The role leads the detail ("PRX file: ..."), or a detail told in the
  // words of what was being read names it ("the year block of the PRX file").
  if (m.find(std::string(role)) == std::string::npos) return "message does not name the role";
  if (m.size() > 400) return "message too long";
  const std::int64_t lines = records_of(file);
  const bool open_end = !file.empty() && file.back() != '\n';
  if (e.fault() == record::Fault::EndOfFile) {
    if (e.record() < lines || e.record() > lines + (open_end ? 1 : 0)) return "end of file met elsewhere than at the end";
  } else if (e.record() < 1 || e.record() > lines) {
    return "record number outside the file";
  }
  const std::string text = shown_text(m, role);
  if (!text.empty() && escaped(record_of(file, e.record())).find(text) == std::string::npos)
    return "the text shown is not in the record named";
  return {};
}

// An empty result when a warning line (without its LF) about `file`, named
// `name`, is sound: "proxscreen: NAME:RECORD: warning: ..." with a record in
// the file, or "proxscreen: NAME: warning: ..." for a closing count.
inline std::string check_warning(std::string_view line, std::string_view file, std::string_view name) {
  const std::string head = "proxscreen: " + std::string(name) + ":";
  if (line.rfind(head, 0) != 0) return "warning does not begin with the file";
  std::string_view rest = line.substr(head.size());
  if (rest.rfind(" warning: ", 0) == 0) return {};
  std::int64_t record = 0;
  std::size_t k = 0;
  while (k < rest.size() && rest[k] >= '0' && rest[k] <= '9' && k < 12) record = record * 10 + (rest[k++] - '0');
  if (k == 0 || rest.substr(k).rfind(": warning: ", 0) != 0) return "warning without its place and kind";
  if (record < 1 || record > records_of(file)) return "warning names a record outside the file";
  if (line.size() > 600) return "warning too long";
  return {};
}

}  // namespace fuzzcheck
