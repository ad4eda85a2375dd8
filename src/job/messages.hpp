#pragma once
// The form of every line the program writes to standard error about a file:
// `proxscreen: FILE:RECORD: kind: detail`, the form editors and terminals
// recognise, or `proxscreen: FILE: kind: detail` for the file as a whole.

#include <cstdint>
#include <string>
#include <string_view>

namespace job {

// A file name or an argument as it stands in a message: as given, except
// that control bytes and DEL show as \xNN, so that one message stays one line.
std::string escape_controls(std::string_view name);

// One message line without its line end. A record of 0 or less leaves the
// record out: the message is about the file as a whole.
std::string message_line(std::string_view file, std::int64_t record, std::string_view kind,
                         std::string_view detail);

}  // namespace job
