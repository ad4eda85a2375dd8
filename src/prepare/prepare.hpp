#pragma once
// Preparing a job from a table of trial results: the one entry of the
// prepare library, which the command line and the web page drive alike.
// The table's genotype means are correlated trial against trial, year by
// year, into the cumulative sums of a PRX file; the names of its years,
// locations and genotypes go into the NAQ file as 8-byte codes and whole
// into names.csv.

#include <cstdint>
#include <optional>
#include <string>

#include "prepare/columns.hpp"
#include "prepare/csv_table.hpp"
#include "prepare/job_files.hpp"
#include "prepare/trials.hpp"

namespace prepare {

// What a prepare is asked to do; the defaults are those of the command line.
struct Settings {
  std::string table;   // the table's name in messages (and its file)
  JobFileNames files;  // where the job goes
  ColumnChoice columns{};
  std::int32_t min_genotypes = 5;  // the fewest common genotypes for a comparison
  double own_r = 0.999;            // each location's own correlation
  bool weighted = true;            // PII sums n z (WEIGHT W), else z (U)
  bool correlations = false;       // PRXTYP C; else R, converted to SEDs
  std::optional<std::string> title;  // else "Prepared from <table's file name>"
  // Threads for the comparisons and the PRX text; the bytes are the same
  // with any number.
  unsigned threads = 1;
};

// What a prepare did, for the summary line.
struct Summary {
  // A column that could not be found, or was found more than once: the
  // command line must name it. Nothing was written.
  std::string column_problem;
  std::int64_t rows = 0;
  std::int64_t missing = 0;  // rows without a value, skipped
  std::size_t years = 0, locations = 0, genotypes = 0, trials = 0;
  std::int64_t comparisons = 0;  // pairs of trials that added a correlation
  std::int64_t too_few = 0;      // pairs with too few common genotypes
  std::int64_t constant = 0;     // pairs whose means do not vary in a trial
};

// Reads the table from `source` and writes the job's three files. A fault
// of the table or of a file is a fatal RecordError, and nothing is left
// under the job's names that was not there before.
Summary prepare_job(ByteSource& source, const Settings& settings);

// The same from a table of columns, named in messages by its own name.
Summary prepare_job(const ColumnTable& table, const Settings& settings);

// The same with the table read from the file `settings.table`.
Summary prepare_job(const Settings& settings);

// The title a job takes when none is given: "Prepared from" and the
// table's file name without its folder.
std::string default_title(std::string_view table);

}  // namespace prepare
