#pragma once
// The three files of a prepared job, JOB.PRX, JOB.NAQ and JOB.names.csv.
// They are written under temporary names beside their own and take their
// own names only when all three are complete, so that a failed prepare
// leaves an earlier set of those names as it was.

#include <span>
#include <string>

#include "record/out_stream.hpp"

namespace prepare {

struct JobFileNames {
  std::string prx, naq, names;
};

// The names of a job's three files, and its title and counts, as the NAQ
// file and names.csv hold them: each table's full names and their codes.
struct JobNames {
  std::string title;
  std::span<const std::string> years, locations, genotypes;
  std::span<const std::string> year_codes, location_codes, genotype_codes;
};

class JobFiles {
 public:
  // Creates the three temporary files; a failure is a fatal open error
  // naming the file.
  explicit JobFiles(JobFileNames names);
  // Removes the temporary files unless they were put in place.
  ~JobFiles();
  JobFiles(const JobFiles&) = delete;
  JobFiles& operator=(const JobFiles&) = delete;

  record::OutStream& prx() { return prx_; }

  // Writes the NAQ file and names.csv, closes all three and gives each its
  // own name, replacing what had it. A failure is a fatal write error.
  void complete(const JobNames& names);

 private:
  JobFileNames names_, temporary_;
  record::OutStream prx_, naq_, csv_;
  bool in_place_ = false;
};

// The NAQ file: the title, the counts of years, locations and genotypes,
// then every code, one a record.
std::string naq_text(const JobNames& names);

// names.csv: "table,number,code,name", then a row for each year, location
// and genotype, each table by number.
std::string names_csv_text(const JobNames& names);

}  // namespace prepare
