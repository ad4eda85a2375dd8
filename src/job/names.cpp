#include "job/names.hpp"

#include <algorithm>
#include <string>

namespace job {

namespace {

const record::Layout NAME_RECORD{"A"};
const record::Layout NAME_LISTING{"1X, 10A8"};

// The columns of a name record kept for the warnings: far more than a name.
constexpr std::size_t kKept = 256;

// Reads one table; each name keeps the first 8 columns of its record, and
// `texts` the record as far as the warnings look.
std::vector<diagnostics::Warning> read_table(record::InStream& naq, matrices::Names table, diagnostics::NameTable which) {
  std::vector<std::string> texts;
  std::vector<diagnostics::NameRecord> records;
  // Room for the tables of real jobs; a header may promise more names than
  // the NAQ file holds.
  const std::size_t room = std::min<std::size_t>(table.size(), std::size_t{1} << 16);
  texts.reserve(room);
  records.reserve(room);
  char line[kKept];
  for (std::size_t k = 0; k < table.size(); ++k) {
    record::restate_end_of_file([&] { naq.read(NAME_RECORD, {std::span<char>(line)}); },
                                [&](const record::RecordError&) {
                                  return "the NAQ file ends in the " + std::string(diagnostics::item_word(which)) +
                                         " names, before name " + std::to_string(k + 1) + " of " +
                                         std::to_string(table.size());
                                });
    std::copy_n(line, table[k].size(), table[k].begin());
    texts.emplace_back(line, std::min(naq.record_length(), kKept));
    records.push_back({{}, naq.record() - 1});
  }
  for (std::size_t k = 0; k < records.size(); ++k) records[k].text = texts[k];
  return diagnostics::name_warnings(which, records);
}

}  // namespace

std::vector<diagnostics::Warning> read_names(record::InStream& naq, record::OutStream& elm, const matrices::NameTables& names) {
  // All names are read before any is listed.
  std::vector<diagnostics::Warning> found = read_table(naq, names.years, diagnostics::NameTable::Years);
  std::vector<diagnostics::Warning> more = read_table(naq, names.locations, diagnostics::NameTable::Locations);
  found.insert(found.end(), more.begin(), more.end());
  more = read_table(naq, names.genotypes, diagnostics::NameTable::Genotypes);
  found.insert(found.end(), more.begin(), more.end());
  elm.write(NAME_LISTING, {names.years});
  elm.write(NAME_LISTING, {names.locations});
  elm.write(NAME_LISTING, {names.genotypes});
  return found;
}

}  // namespace job
