#pragma once
// The one error type of the program: a fatal fault of the record layer, raised
// where it is found and reported once by the entry.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace record {

// The files a run touches, by the role they play in the job.
// Pairs, Locations and Report are the added outputs: the two CSV tables and
// the HTML report.
enum class Role : std::uint8_t { PRX, NAQ, ELM, EMA, MAE, Console, Pairs, Locations, Report };

std::string_view role_name(Role role);

enum class Fault : std::uint8_t {
  CannotOpen,
  EndOfFile,
  Unreadable,
  OutOfRange,
  WriteFailed,
};

class RecordError : public std::runtime_error {
 public:
  // record is 0 where no record applies (open and write faults).
  RecordError(Fault fault, Role role, std::string_view file, std::int64_t record,
              std::string_view text, std::string_view detail = {});

  Fault fault() const { return fault_; }
  Role role() const { return role_; }
  std::int64_t record() const { return record_; }

 private:
  Fault fault_;
  Role role_;
  std::int64_t record_;
};

// Offending text as it goes into a message: cut to a readable length, with
// control bytes and bytes outside printable ASCII shown as \xNN.
std::string quote_text(std::string_view text);

}  // namespace record
