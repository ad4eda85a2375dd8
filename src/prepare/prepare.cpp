#include "prepare/prepare.hpp"

#include <optional>
#include <vector>

#include "prepare/codes.hpp"
#include "prepare/correlations.hpp"
#include "prepare/fisher_z.hpp"
#include "prepare/prx_file.hpp"
#include "prepare/trials.hpp"
#include "record/record_error.hpp"

namespace prepare {

namespace {

// The header of the table, or a fatal error for a table without one.
std::vector<std::string_view> header_of(CsvReader& reader, CsvRow& row) {
  if (!reader.next(row)) {
    throw record::RecordError(record::Fault::EndOfFile, record::Role::Table, reader.file(), 0, {},
                              "the table is empty; it needs a header line and one row for each plot or genotype mean");
  }
  return row.fields;
}

// The table's trials; nothing, with the problem in the summary, when its
// columns are not to be found as the settings name them.
std::optional<TrialTable> read_table(ByteSource& source, const Settings& settings, Summary& summary) {
  CsvReader reader(source, settings.table);
  CsvRow row;
  const std::vector<std::string_view> header = header_of(reader, row);
  const ResolvedColumns columns = resolve_columns(header, settings.columns);
  if (!columns.ok()) {
    summary.column_problem = columns.problem;
    return std::nullopt;
  }
  return read_trials(reader, columns.columns);
}

// The codes of the three name tables, and the names the files hold.
struct Codes {
  std::vector<std::string> years, locations, genotypes;
};

// Every year in turn into the sums, each block written as it is complete.
void write_years(const TrialTable& table, const Settings& settings, record::OutStream& prx, Summary& summary) {
  ProximitySums sums(table.locations.size(), SumsRule{settings.weighted, fisher_z(settings.own_r)});
  YearMeansBuilder builder(table);
  YearMeans means;
  YearComparer comparer(ComparisonRule{settings.min_genotypes}, settings.threads);
  for (std::uint32_t y = 0; y < table.years.size(); ++y) {
    builder.build(y, means);
    const YearTally tally = comparer.compare(means, sums);
    sums.end_year();
    summary.comparisons += tally.comparisons;
    summary.too_few += tally.too_few;
    summary.constant += tally.constant;
    write_prx_block(prx, y + 1, sums, settings.threads);
  }
}

}  // namespace

std::string default_title(std::string_view table) {
  const std::size_t slash = table.find_last_of("/\\");
  return "Prepared from " + std::string(slash == std::string_view::npos ? table : table.substr(slash + 1));
}

namespace {

// The job's three files from the table's trials.
void write_job(const TrialTable& table, const Settings& settings, Summary& summary) {
  summary.rows = table.rows;
  summary.missing = table.missing;
  summary.years = table.years.size();
  summary.locations = table.locations.size();
  summary.genotypes = table.genotypes.size();
  summary.trials = table.trials.size();
  const Codes codes{name_codes(table.years), name_codes(table.locations), name_codes(table.genotypes)};

  JobFiles files(settings.files);
  write_prx_head(files.prx(), PrxHead{static_cast<std::int64_t>(summary.years),
                                      static_cast<std::int64_t>(summary.locations),
                                      static_cast<std::int64_t>(summary.genotypes), settings.weighted,
                                      settings.correlations});
  write_years(table, settings, files.prx(), summary);
  const JobNames names{naq_title(settings.title ? *settings.title : default_title(settings.table)),
                       table.years, table.locations, table.genotypes,
                       codes.years, codes.locations, codes.genotypes};
  files.complete(names);
}

}  // namespace

Summary prepare_job(ByteSource& source, const Settings& settings) {
  Summary summary;
  std::optional<TrialTable> read = read_table(source, settings, summary);
  if (read) write_job(*read, settings, summary);
  return summary;
}

Summary prepare_job(const ColumnTable& table, const Settings& settings) {
  Summary summary;
  write_job(read_trials(table), settings, summary);
  return summary;
}

Summary prepare_job(const Settings& settings) {
  FileSource source(settings.table);
  return prepare_job(source, settings);
}

}  // namespace prepare
