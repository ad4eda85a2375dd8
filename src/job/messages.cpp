/*
 * Builds the text of one message line from its parts. Only the file name is escaped, so `kind` and
 * `detail` must come without line breaks.
 */
#include "job/messages.hpp"

namespace job {

std::string escape_controls(std::string_view name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(name.size());
  // Read as unsigned, bytes from 0x80 up pass unchanged, so UTF-8 names survive; a tab becomes
  // \x09.
  for (const unsigned char c : name) {
    if (c < 0x20 || c == 0x7F) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string message_line(std::string_view file, std::int64_t record, std::string_view kind,
                         std::string_view detail) {
  std::string m = "proxscreen: ";
  m += escape_controls(file);
  if (record > 0) {
    m += ':';
    m += std::to_string(record);
  }
  m += ": ";
  m += kind;
  m += ": ";
  m += detail;
  return m;
}

}  // namespace job
