#pragma once
// Text as the program shows it again: names, titles and file names from the
// input files and the command line go into messages, CSV tables and HTML.
// The same name looks the same in all of them: trailing blanks dropped, and
// bytes that are not UTF-8 replaced in one way everywhere.

#include <cstddef>
#include <string>
#include <string_view>

#include "record/values.hpp"

namespace record {

// The text without its trailing blanks (the fill of a fixed-length text).
std::string_view trim_blanks(std::string_view text);
inline std::string_view trim_blanks(const Name& name) { return trim_blanks(std::string_view(name.data(), name.size())); }

// The length of the well-formed UTF-8 sequence at the start of `text` (no
// overlong forms, no surrogates, nothing above U+10FFFF), or 0 when there is
// none; `text` is not empty.
std::size_t utf8_length(std::string_view text);

// The length of the maximal ill-formed part at the start of `text`, where
// utf8_length is 0: the bytes one U+FFFD stands for, as the Unicode standard
// recommends and as R and Python decode.
std::size_t ill_formed_length(std::string_view text);

// The replacement character, U+FFFD, in UTF-8.
inline constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Appends `text` as valid UTF-8: every maximal ill-formed part becomes one
// U+FFFD.
void append_valid_utf8(std::string& out, std::string_view text);

// A file name or an argument as it stands in a message: as given, except
// that control bytes and DEL show as \xNN, so that one message stays one line.
std::string escape_controls(std::string_view name);

// A name as a field of the CSV tables, the matrix files and prepare's
// names.csv, which analysts open in spreadsheets and terminals: no control
// character is written raw and no field runs as a formula. `text` is valid
// UTF-8. Each byte of a control character (C0, DEL, and the two bytes of a
// C1 control) is written \xNN, as messages show them, and so is a backslash
// that would read as the start of such an escape (\x5C); then a field that
// starts with =, +, - or @, which a spreadsheet takes for a formula, or with
// ' before one of those or another ', gets a ' in front, which a
// spreadsheet takes as the mark of a text and hides. "=1+2" is written
// '=1+2, a tab \x09. What is written reads back to the name by
// name_from_cell.
void append_cell_text(std::string& out, std::string_view text);
std::string cell_text(std::string_view text);
// The name a field of append_cell_text stands for.
std::string name_from_cell(std::string_view field);

// The number of letters (Unicode code points) of `text` as UTF-8; each
// maximal ill-formed part counts as one, as it shows as one U+FFFD.
std::size_t count_letters(std::string_view text);

// The length of the longest start of `text` that holds whole letters only
// (each ill-formed part counting as one) and at most `bytes` bytes: where a
// text is cut without cutting a letter.
std::size_t whole_letters(std::string_view text, std::size_t bytes);

// A name or a title as it goes into a message: UTF-8 as it is, so that
// "Zürich" reads as typed; control characters (C0, DEL, C1) and the bytes
// of ill-formed parts show as \xNN, so that one message stays one line of
// valid text.
std::string shown_text(std::string_view text);

// Offending text as it goes into a message: cut to a readable length, with
// control bytes and bytes outside printable ASCII shown as \xNN.
std::string quote_text(std::string_view text);

}  // namespace record
