#include "job/names.hpp"

namespace job {

namespace {

const record::Layout NAME_RECORD{"A"};
const record::Layout NAME_LISTING{"1X, 10A8"};

void read_table(record::InStream& naq, matrices::Names table) {
  for (record::Name& name : table) naq.read(NAME_RECORD, {std::span<char>(name)});
}

}  // namespace

void read_names(record::InStream& naq, record::OutStream& elm, const matrices::NameTables& names) {
  // All names are read before any is listed.
  read_table(naq, names.years);
  read_table(naq, names.locations);
  read_table(naq, names.genotypes);
  elm.write(NAME_LISTING, {names.years});
  elm.write(NAME_LISTING, {names.locations});
  elm.write(NAME_LISTING, {names.genotypes});
}

}  // namespace job
