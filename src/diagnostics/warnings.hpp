#pragma once
// Warnings for likely mistakes in the input: checks that take plain data and
// return what they found, and a reporter that writes each finding as one line
// on standard error, bounded per file, kind and year. Nothing here changes
// what a job computes or what reaches the console and the three files.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "matrices/domain.hpp"
#include "matrices/options.hpp"
#include "matrices/prx_reader.hpp"
#include "screening/marginals.hpp"
#include "writers/reduced.hpp"

namespace diagnostics {

enum class WarningKind : std::uint8_t {
  ByteOrderMark,   // a file that begins with a UTF-8 byte-order mark
  OptionLetter,    // a letter of the option record that is likely misread
  NameCut,         // a name record longer than the 8 characters of a name
  NameRepeated,    // two names of one table the same as stored
  NegativeCount,   // a negative comparison count or marginal
  DecimalComma,    // a proximity written with a comma between its digits
  LeftoverValues,  // values left on the record after a matrix row was filled
  CorrelationOutOfRange,  // a correlation outside [-1, 1]
  NegativeSed,     // an SED below 0
  NotFinite,       // a value that is not a finite number
  CellsLeftBehind, // a reduced matrix that keeps empty cells or drops filled ones
  NamesFile,       // a names.csv beside the job that does not fit its NAQ file
  UnfilledValue,   // a value of a year block left out (a null value, a slash): it counts as 0
  WrappedMarginal, // a recomputed marginal beyond the 32-bit counts
  NotCumulative,   // a year block whose counts fall below those of the block before
};

struct Warning {
  WarningKind kind;
  std::int64_t record = 0;  // of the first case; 0 for the file as a whole
  std::string group;        // a matrix, bounded on its own; empty: one bound for the kind in the file
  std::int64_t cases = 1;   // the cases this warning stands for; its line shows the first
  std::string detail;       // the text after "warning: "
  // The detail names its year itself, where it reads best; otherwise the
  // reporter puts the year first.
  bool names_year = false;
};

// A year as messages name it: "year 3 (1996)", or "year 3" with a blank name.
std::string year_label(std::int32_t index, std::string_view name);

// A name or title in a message: in double quotes, UTF-8 as it is, control
// characters escaped.
std::string quoted_name(std::string_view text);

// --- Files -----------------------------------------------------------------

// The warning for a file that began with a UTF-8 byte-order mark.
Warning byte_order_mark();

// --- Option record ---------------------------------------------------------

// One warning per letter that a user would likely misread (each option
// bounded on its own), in the order of
// the record: a lower-case w, z or r (taken as not W, not Z, not R), S for
// PRXTYP (only R converts to SEDs), and any letter outside W or U, R, S or C,
// C or S, N or Z.
std::vector<Warning> option_warnings(const matrices::Options& letters, std::int64_t record);

// --- Name tables -----------------------------------------------------------

enum class NameTable : std::uint8_t { Years, Locations, Genotypes };

// The word for an entry of a table: "location" in "location 5".
std::string_view item_word(NameTable table);

// A name record of the NAQ file as read, without its line end.
struct NameRecord {
  std::string_view text;
  std::int64_t record = 0;
};

// Names whose records hold more than 8 characters before trailing blanks (the
// name keeps the first 8), then names that are the same as an earlier name of
// the table as stored (8 characters, blank-filled), each naming the earlier one.
std::vector<Warning> name_warnings(NameTable table, std::span<const NameRecord> names);

// --- Year blocks -----------------------------------------------------------

// The matrices of a year block: proximities, then genotype, location and year
// comparisons.
using Matrix = matrices::BlockMatrix;

// A count matrix as read: each location's marginal and the packed lower
// triangle (row i holds cells (i,1) to (i,i)), and the record on which each row
// begins (may be empty when unknown).
struct CountRows {
  Matrix matrix;
  std::span<const std::int32_t> marginal;
  std::span<const std::int32_t> cells;
  std::span<const std::int64_t> row_records;
};

// One warning for all negative marginals and cells of a count matrix: the
// first in file order (a row's marginal before its cells), with the number of
// cases in all.
std::optional<Warning> negative_counts(const CountRows& rows);

// A warning when `left`, what the read of row `row` of `matrix` left unread
// on its record, holds values: most often a full square matrix, whose rows
// give their lower triangle.
std::optional<Warning> leftover_values(Matrix matrix, std::int32_t row, std::string_view left, std::int64_t record);

// The same for a row as the year block's read noted it.
std::optional<Warning> leftover_values(const matrices::LeftOverRow& row);

// The warning for a proximity row holding a value that a comma between
// digits split in two (`year` as year_label names it): what was written and
// what it was read as.
Warning decimal_comma(const matrices::CommaRow& row, std::string_view year);

// The warning for the values of a year block that its read left without one
// (`year` as year_label names it): the first by its record, matrix, row and
// cell, and how many there are in the block.
Warning unfilled_values(const matrices::UnfilledCell& first, std::int64_t count, std::string_view year);

// The warning for the marginals whose recomputed sums went beyond the
// 32-bit counts, `count` of them in the year: the first by its location
// with its true value; `record` is the year's first record.
Warning wrapped_marginal(const screening::WrappedMarginal& first, std::span<const record::Name> locations,
                         std::int64_t record, std::int64_t count);

// --- Values out of their domain --------------------------------------------

// Where and how a year's values were checked: as correlations or SEDs, with
// the option letters that decided it, the location names and the record on
// which each proximity row begins.
struct DomainCheck {
  matrices::Domain domain = matrices::Domain::Correlation;
  const matrices::Options* options = nullptr;
  bool converted = false;  // SEDs converted from correlations by this job
  std::span<const record::Name> locations;
  std::span<const std::int64_t> row_records;  // of the proximity rows, from row 1
};

// One warning per kind found: the first cell by its row and column, both
// locations by number and name, its value and the count of further cells.
// Where the option letters leave open what the values are, the warning
// says which reading the check took.
std::vector<Warning> domain_warnings(const matrices::DomainFindings& found, const DomainCheck& check);

// --- Reduced matrices ------------------------------------------------------

// The warning for a year whose reduced matrices could not keep exactly the
// compared cells; `record` is the year's first record.
Warning reduction_warning(std::int64_t record, const writers::CellsLeftBehind& left);

// --- The full names beside a job -----------------------------------------

// The warning for a names.csv whose names do not fit the NAQ file's (`why`
// says how), and which the outputs therefore leave aside.
Warning names_file_warning(std::string_view why);

// --- Blocks that are not cumulative ----------------------------------------

// Where the blocks of a PRX file stopped being cumulative: the block, and
// the first cell (i, j) one of whose counts fell below the block before.
struct CumulationFall {
  std::int32_t block = 0, year = 0;  // the block's place in the file and its year index
  std::string_view year_name;
  std::int32_t i = 0, j = 0;
  std::string_view name_i, name_j;
  char matrix = 'E';  // E, Z or K: EII, ZII or KII
  std::int32_t before = 0, after = 0;
};

// The warning, given once a job: the blocks are cumulative by the PRX
// file's own definition, and from that block on the years' own values that
// the tables and the report show cannot be told.
Warning not_cumulative(const CumulationFall& fall);

// --- Reporter --------------------------------------------------------------

// Writes warnings to `out`, one line each, `proxscreen: FILE:RECORD: warning:
// ...`: the first warning of a file, kind and group in a year is written, the
// cases after it are counted, and the count is written as one closing line
// `proxscreen: FILE: warning: N more ...` when the year ends or on flush().
class WarningReporter {
 public:
  explicit WarningReporter(std::FILE* out) : out_(out) {}

  void report(std::string_view file, const Warning& warning);

  // The year block whose warnings follow: its index and name (trailing
  // blanks are dropped). Closes what was counted before it.
  void begin_year(std::int32_t index, std::string_view name);
  // Closes the year's counts; later warnings belong to no year.
  void end_year();
  // Writes the closing lines of everything counted so far and starts afresh.
  // The job calls it when it ends, whatever the outcome.
  void flush();

  // Lines written so far, closing lines included.
  std::int64_t lines() const { return static_cast<std::int64_t>(written_.size()); }
  // Those lines as written, without their line ends.
  std::span<const std::string> written() const { return written_; }
  // True when a line could not be written out whole (standard error on a
  // full disk, or gone): the run must not look clean.
  bool lost() const { return lost_; }

 private:
  struct Counted {
    std::string file;
    WarningKind kind;
    std::string group;
    std::string year;  // "year 2 (Y02)", or empty
    std::int64_t further = 0;
  };

  void write_line(const std::string& line);

  std::FILE* out_;
  std::string year_;
  std::vector<Counted> counted_;
  std::vector<std::string> written_;
  bool lost_ = false;
};

}  // namespace diagnostics
