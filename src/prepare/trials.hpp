#pragma once
// The trials of a table: its rows read into years, locations, trials and
// genotypes, each numbered, and the genotype means of each year's trials.
//
// Locations and genotypes are numbered in the order they first appear in
// the table (every row counts, with or without a value). Years stand in
// ascending numeric order when every year is an integer, else in the order
// they first appear. A trial is one location in one year, or, with a trial
// column, each of its trials there.

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <vector>

#include "prepare/columns.hpp"
#include "prepare/csv_table.hpp"

namespace prepare {

// A trial: its year (the position of its block in the job, from 0) and its
// location (from 0).
struct Trial {
  std::uint32_t year;
  std::uint32_t location;
};

// A row with a value: its trial and genotype (from 0).
struct Observation {
  std::uint32_t trial;
  std::uint32_t genotype;
  double value;
};

struct TrialTable {
  std::vector<std::string> years;      // in the job's order
  std::vector<std::string> locations;  // by first appearance
  std::vector<std::string> genotypes;  // by first appearance
  std::vector<Trial> trials;           // by first appearance
  // Each year's rows with a value, in the job's order of years, each in
  // table order; a deque grows in blocks, never holding a year's
  // observations twice while it grows.
  std::vector<std::deque<Observation>> observations;
  std::int64_t rows = 0;     // rows after the header
  std::int64_t missing = 0;  // rows whose value is missing
};

// Reads every row after the header. A row with fewer fields than the
// header, a year, location, trial or genotype that is empty or not UTF-8,
// a row that goes on beyond the header with fields that are not empty, and
// a value that is not a number are fatal errors naming the line and the
// column; so is a table without rows.
TrialTable read_trials(CsvReader& reader, const Columns& columns);

// A table handed over as columns rather than read as CSV (a data frame of
// the R package): each row's year, location, trial and genotype as text and
// its value as a 64-bit real, NaN where it is missing. Messages name the
// table, a row by its number (from 1) and a column by its name.
struct ColumnTable {
  std::string name;
  std::array<std::string, kColumns> headers;  // each column's name, by Column
  std::span<const std::string_view> year, location, trial, genotype;  // trial: empty for none
  std::span<const double> value;
};

// The same trials from a table of columns; the faults of read_trials, and a
// value that is not finite, are fatal errors naming the row and the column.
TrialTable read_trials(const ColumnTable& table);

// The order of years: by number when every year is an integer (optionally
// signed digits), else as given. The result lists positions in `years`.
std::vector<std::uint32_t> year_order(std::span<const std::string> years);

// The genotype means of the trials of one year: a row for each trial (by
// location, a location's trials in the order of the table's), a column for
// each genotype with a mean in the year (in the order of their numbers). A mean is the average of the
// genotype's values in the trial, replicates and repeated rows alike.
struct YearMeans {
  std::size_t trials = 0;
  std::size_t genotypes = 0;
  std::size_t words = 0;                  // 64-bit words of a row of `present`
  std::vector<std::uint32_t> location;    // each trial's location
  std::vector<std::uint32_t> counts;      // each trial's genotypes with a mean
  std::vector<double> means;              // trials x genotypes, 0 where none
  std::vector<std::uint64_t> present;     // trials x words: bit g, a mean of genotype g

  const double* row(std::size_t t) const { return means.data() + t * genotypes; }
  const std::uint64_t* bits(std::size_t t) const { return present.data() + t * words; }
  bool has(std::size_t t, std::size_t g) const { return (bits(t)[g / 64] >> (g % 64) & 1u) != 0; }
};

// Builds the means of each year in turn from the table's observations.
class YearMeansBuilder {
 public:
  explicit YearMeansBuilder(const TrialTable& table);
  // The means of year `year` (from 0) into `out`.
  void build(std::uint32_t year, YearMeans& out);

 private:
  const TrialTable& table_;
  std::vector<std::uint32_t> trial_start_;  // years + 1 offsets into trials_of_year_
  std::vector<std::uint32_t> trials_of_year_;
  std::vector<std::uint32_t> row_of_trial_;      // a trial's row in its year
  std::vector<std::uint32_t> column_of_genotype_;
  std::vector<std::uint32_t> replicates_;
};

}  // namespace prepare
