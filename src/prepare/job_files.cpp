#include "prepare/job_files.hpp"

#include <utility>

#include "prepare/csv_table.hpp"
#include "record/record_error.hpp"
#include "record/text.hpp"
#include "system/system.hpp"

namespace prepare {

namespace {

using record::Fault;
using record::RecordError;
using record::Role;

// A PRX file is written a year block at a time, through a buffer of this
// size at most.
constexpr std::size_t kPrxBuffer = std::size_t{1} << 17;

std::string temporary_name(const std::string& name) { return name + ".tmp-" + std::to_string(sys::process_id()); }

void open_onto(record::OutStream& stream, const std::string& temporary, const std::string& name) {
  if (name.empty()) throw RecordError(Fault::CannotOpen, stream.role(), name, 0, {}, "blank file name");
  const sys::Opened f = sys::open_output(temporary);
  if (f.fd < 0) {
    throw RecordError(Fault::CannotOpen, stream.role(), name, 0, {},
                      "its temporary file \"" + record::escape_controls(temporary) + "\": " + sys::error_text(f.error));
  }
  stream.attach(f.fd, name, true);
}

void append_table(std::string& out, std::string_view table, std::span<const std::string> names,
                  std::span<const std::string> codes) {
  for (std::size_t k = 0; k < names.size(); ++k) {
    out += table;
    out += ',';
    out += std::to_string(k + 1);
    out += ',';
    // As a spreadsheet cell, so that a name never runs as a formula there
    // and reads back to itself (prepare/names_file.cpp).
    append_csv_field(out, record::cell_text(codes[k]));
    out += ',';
    append_csv_field(out, record::cell_text(names[k]));
    out += '\n';
  }
}

}  // namespace

JobFiles::JobFiles(JobFileNames names)
    : names_(std::move(names)),
      temporary_{temporary_name(names_.prx), temporary_name(names_.naq), temporary_name(names_.names)},
      prx_(Role::PRX, kPrxBuffer),
      naq_(Role::NAQ, record::kFirstBuffer),
      csv_(Role::Names, record::kFirstBuffer) {
  try {
    open_onto(prx_, temporary_.prx, names_.prx);
    open_onto(naq_, temporary_.naq, names_.naq);
    open_onto(csv_, temporary_.names, names_.names);
  } catch (...) {
    prx_.close_quietly();
    naq_.close_quietly();
    csv_.close_quietly();
    if (prx_.attached()) sys::remove(temporary_.prx);
    if (naq_.attached()) sys::remove(temporary_.naq);
    throw;
  }
}

JobFiles::~JobFiles() {
  if (in_place_) return;
  prx_.close_quietly();
  naq_.close_quietly();
  csv_.close_quietly();
  sys::remove(temporary_.prx);
  sys::remove(temporary_.naq);
  sys::remove(temporary_.names);
}

void JobFiles::complete(const JobNames& names) {
  naq_.write_bytes(naq_text(names));
  csv_.write_bytes(names_csv_text(names));
  prx_.close();
  naq_.close();
  csv_.close();
  const std::pair<const std::string*, const std::string*> moves[] = {
      {&temporary_.names, &names_.names}, {&temporary_.naq, &names_.naq}, {&temporary_.prx, &names_.prx}};
  const Role roles[] = {Role::Names, Role::NAQ, Role::PRX};
  // All three are tested before any is moved, so that a name that cannot
  // be replaced leaves the earlier set whole.
  for (std::size_t k = 0; k < 3; ++k) {
    if (const int err = sys::replaceable(*moves[k].second); err != 0) {
      throw RecordError(Fault::WriteFailed, roles[k], *moves[k].second, 0, {}, sys::error_text(err));
    }
  }
  for (std::size_t k = 0; k < 3; ++k) {
    if (const int err = sys::rename(*moves[k].first, *moves[k].second); err != 0) {
      throw RecordError(Fault::WriteFailed, roles[k], *moves[k].second, 0, {},
                        "giving it its name: " + sys::error_text(err));
    }
  }
  in_place_ = true;
}

std::string naq_text(const JobNames& names) {
  std::string t = names.title;
  t += '\n';
  t += std::to_string(names.years.size()) + ' ' + std::to_string(names.locations.size()) + ' ' +
       std::to_string(names.genotypes.size()) + '\n';
  for (const auto codes : {names.year_codes, names.location_codes, names.genotype_codes}) {
    for (const std::string& c : codes) {
      t += c;
      t += '\n';
    }
  }
  return t;
}

std::string names_csv_text(const JobNames& names) {
  std::string t = "table,number,code,name\n";
  append_table(t, "year", names.years, names.year_codes);
  append_table(t, "location", names.locations, names.location_codes);
  append_table(t, "genotype", names.genotypes, names.genotype_codes);
  return t;
}

}  // namespace prepare
