#pragma once
// <JOB>.names.csv as prepare writes it beside a job: every name of the
// years, locations and genotypes in full, with the 8-byte code the NAQ file
// holds for it (header table,number,code,name; rows of the tables year,
// location and genotype, each by number), each code and name written as a
// spreadsheet cell (record::cell_text) and read back to itself. The tables
// and the report show the full names where the file stands beside the job.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace prepare {

struct FullNames {
  // By location number - 1: the code and the full name.
  std::vector<std::string> location_codes, location_names;
};

// The full names of `path`; none when there is no such file. A file that
// cannot be read as names.csv is an error (record::RecordError) naming it.
std::optional<FullNames> read_names_file(const std::string& path);

}  // namespace prepare
