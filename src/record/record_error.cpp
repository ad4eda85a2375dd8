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
  std::string m = "proxscreen: ";
  m += fault_name(fault);
  m += ": ";
  m += role_name(role);
  if (role == Role::Console) {
    if (!file.empty()) { m += " ("; m += file; m += ')'; }
  } else {
    m += " file \"";
    m += quote_text(file);
    m += '"';
  }
  if (record > 0) {
    m += ", record ";
    m += std::to_string(record);
  }
  if (!text.empty()) {
    m += ": \"";
    m += quote_text(text);
    m += '"';
  }
  if (!detail.empty()) {
    m += " (";
    m += detail;
    m += ')';
  }
  return m;
}

}  // namespace

RecordError::RecordError(Fault fault, Role role, std::string_view file, std::int64_t record,
                         std::string_view text, std::string_view detail)
    : std::runtime_error(compose(fault, role, file, record, text, detail)),
      fault_(fault), role_(role), record_(record) {}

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
