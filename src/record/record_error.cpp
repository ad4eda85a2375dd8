#include "record/record_error.hpp"

#include <utility>

#include "record/text.hpp"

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
    case Role::Matrix: return "matrix table";
    case Role::Table: return "table";
    case Role::Names: return "names table";
    case Role::Similar: return "similar-pairs table";
    case Role::DropOrder: return "drop-order table";
    case Role::Keep: return "keep table";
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
    case Fault::MissingField: return "missing field";
  }
  return "error";
}

// What a message says after the kind: the file's role, the offending text,
// the detail.
std::string compose(Role role, std::string_view text, std::string_view detail) {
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
  return d;
}

}  // namespace

RecordError::RecordError(Fault fault, Role role, std::string_view file, std::int64_t record,
                         std::string_view text, std::string_view detail)
    : RecordError(fault, role, file, record, compose(role, text, detail)) {}

RecordError::RecordError(Fault fault, Role role, std::string_view file, std::int64_t record, std::string detail)
    : std::runtime_error(fault_name(fault).data()),
      fault_(fault),
      role_(role),
      file_(file),
      record_(record),
      detail_(std::move(detail)),
      message_(message_line(file, record, fault_name(fault), detail_)) {}

RecordError RecordError::restated(std::string_view detail) const {
  return RecordError(fault_, role_, file_, record_, std::string(detail));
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

}  // namespace record
