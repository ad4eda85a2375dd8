#include "prepare/names_file.hpp"

#include <charconv>

#include "prepare/csv_table.hpp"
#include "record/record_error.hpp"
#include "record/text.hpp"
#include "system/system.hpp"

namespace prepare {

namespace {

[[noreturn]] void unreadable(const std::string& path, std::int64_t line, std::string_view text,
                             const std::string& detail) {
  throw record::RecordError(record::Fault::Unreadable, record::Role::Names, path, line, text, detail);
}

}  // namespace

std::optional<FullNames> read_names_file(const std::string& path) {
  if (sys::identify(path).kind != sys::FileId::Kind::File) return std::nullopt;
  FileSource source(path);
  CsvReader reader(source, path);
  CsvRow row;
  if (!reader.next(row) || row.fields.size() != 4 || row.fields[0] != "table" || row.fields[3] != "name") {
    unreadable(path, 1, row.fields.empty() ? std::string_view() : row.fields[0],
               "not a names file: its header is table,number,code,name");
  }
  FullNames names;
  while (reader.next(row)) {
    if (row.fields.size() != 4) unreadable(path, row.line, {}, "a row of names.csv has four fields");
    if (row.fields[0] != "location") continue;
    std::size_t number = 0;
    const std::string_view n = row.fields[1];
    if (std::from_chars(n.data(), n.data() + n.size(), number).ec != std::errc() ||
        number != names.location_names.size() + 1) {
      unreadable(path, row.line, n, "locations are numbered 1, 2, ... in order");
    }
    names.location_codes.push_back(record::name_from_cell(row.fields[2]));
    names.location_names.push_back(record::name_from_cell(row.fields[3]));
  }
  return names;
}

}  // namespace prepare
