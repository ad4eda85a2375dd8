#include "record/record_error.hpp"

namespace record {

std::string_view role_name(Role role) {
  switch (role) {
    case Role::PRX: return "PRX";
    case Role::NAQ: return "NAQ";
    case Role::ELM: return "ELM";
    case Role::EMA: return "EMA";
    case Role::MAE: return "MAE";
    case Role::Console: return "console";
    case Role::Pairs: return "pairs table";
    case Role::Locations: return "locations table";
    case Role::Report: return "report";
  }
  return "?";
}

namespace {

std::string_view fault_name(Fault fault) {
  switch (fault) {
    case Fault::CannotOpen: return "cannot open";
    case Fault::ReadFailed: return "read failed";
    case Fault::EndOfFile: return "end of file";
    case Fault::Unreadable: return "unreadable value";
    case Fault::OutOfRange: return "value out of range";
    case Fault::WriteFailed: return "write failed";
  }
  return "error";
}

std::string compose(Fault fault, Role role, std::string_view file, std::int64_t record,
                    std::string_view text, std::string_view detail) {
  std::string d(role_name(role));
  if (role != Role::Console) d += " file";
  if (!text.empty()) {
    d += ": \"";
    d += quote_text(text);
    d += '"';
  }
  if (!detail.empty()) {
    d += " (";
    d += detail;
    d += ')';
  }
  return message_line(file, record, fault_name(fault), d);
}

}  // namespace

RecordError::RecordError(Fault fault, Role role, std::string_view file, std::int64_t record,
                         std::string_view text, std::string_view detail)
    : std::runtime_error(compose(fault, role, file, record, text, detail)),
      fault_(fault), role_(role), record_(record) {}

std::string escape_controls(std::string_view name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(name.size());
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
  // A blank name (typed as nothing) still leaves the line its shape.
  m += file.empty() ? std::string("(blank name)") : escape_controls(file);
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

std::string quote_text(std::string_view text) {
  constexpr std::size_t kShown = 60;
  std::string out;
  const bool cut = text.size() > kShown;
  if (cut) text = text.substr(0, kShown);
  static const char hex[] = "0123456789ABCDEF";
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7F && c != '\\' && c != '"') {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  if (cut) out += "...";
  return out;
}

}  // namespace record
