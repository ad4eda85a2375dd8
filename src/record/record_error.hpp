#pragma once
// The one error type of the program: a fatal fault of the record layer, raised
// where it is found and reported once by the entry.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "record/text.hpp"

namespace record {

// The files a run touches, by the role they play in the job.
// Pairs, Locations and Report are the added outputs: the two CSV tables and
// the HTML report. Table is the table of trial results a job is prepared
// from, Names the job's names.csv beside the PRX and NAQ files it prepares.
enum class Role : std::uint8_t {
  PRX, NAQ, ELM, EMA, MAE, Console, Pairs, Locations, Report, Matrix, Table, Names,
  Similar, DropOrder, Keep,  // the tables of the evidence for dropping sites
};

// The role as messages name it ("PRX", "console", "pairs table").
std::string_view role_name(Role role);

// The kinds of fatal fault, each with its words in the message.
enum class Fault : std::uint8_t {
  CannotOpen,   // "cannot open"
  ReadFailed,   // "read failed": the file opened but a read of it did not succeed
  EndOfFile,    // "end of file": a record or a value the job needs is not there
  Unreadable,   // "unreadable value"
  OutOfRange,   // "value out of range"
  WriteFailed,  // "write failed"
  MissingField, // "missing field": a row of a table short of a field, or a name left empty
};

class RecordError : public std::runtime_error {
 public:
  // Composes the message "proxscreen: FILE:RECORD: KIND: ROLE file: "TEXT"
  // (DETAIL)", the form editors and terminals recognise. record is 0 where
  // no record applies (open and write faults): the message is then about
  // the file as a whole, "proxscreen: FILE: KIND: ROLE file (DETAIL)". Empty
  // text and detail are left out.
  RecordError(Fault fault, Role role, std::string_view file, std::int64_t record,
              std::string_view text, std::string_view detail = {});

  // The same fault at the same place, told in the words of whoever knows
  // more of what was being read: "proxscreen: FILE:RECORD: KIND: DETAIL".
  RecordError restated(std::string_view detail) const;
  // Adds a note to the end of the message ("; the report was not written").
  void append(std::string_view note) { message_ += note; }

  const char* what() const noexcept override { return message_.c_str(); }
  // The kind of fault.
  Fault fault() const { return fault_; }
  // The role of the file it was found in.
  Role role() const { return role_; }
  // The file's name as given.
  const std::string& file() const { return file_; }
  // The record it was found in, 0 for none.
  std::int64_t record() const { return record_; }
  // What the message says after "KIND: ".
  const std::string& detail() const { return detail_; }

 private:
  RecordError(Fault fault, Role role, std::string_view file, std::int64_t record, std::string detail);

  Fault fault_;
  Role role_;
  std::string file_;
  std::int64_t record_;
  std::string detail_;
  std::string message_;
};

// Runs `read`; a fatal end of file met there is restated with the detail
// `tell(error)` gives, in the words of what was being read.
template <class Read, class Tell>
void restate_end_of_file(Read&& read, Tell&& tell) {
  try {
    read();
  } catch (const RecordError& e) {
    if (e.fault() != Fault::EndOfFile) throw;
    throw e.restated(tell(e));
  }
}

// One line of a message about a file, without its line end:
// "proxscreen: FILE:RECORD: KIND: DETAIL", or with a record of 0 or less
// "proxscreen: FILE: KIND: DETAIL", about the file as a whole. Fatal faults,
// warnings and refusals all take this form.
std::string message_line(std::string_view file, std::int64_t record, std::string_view kind,
                         std::string_view detail);

}  // namespace record
