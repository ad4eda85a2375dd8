#pragma once
// The run of one job once its workspace holds it: title, options, counts,
// names, then the year blocks of the PRX file through the per-year pipeline
// until the file ends. One driver a run: it holds the run's state.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "diagnostics/refusals.hpp"
#include "diagnostics/warnings.hpp"
#include "job/facts.hpp"
#include "job/snapshot.hpp"
#include "job/streams.hpp"
#include "job/workspace.hpp"
#include "matrices/domain.hpp"
#include "matrices/prx_reader.hpp"
#include "screening/marginals.hpp"
#include "prepare/names_file.hpp"

namespace job {

class Driver {
 public:
  // `snapshots`, when added outputs are asked for, receive every screened
  // block.
  Driver(JobStreams& files, record::OutStream& console, Workspace& workspace, diagnostics::WarningReporter& warnings,
         SnapshotSink* snapshots);
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;

  // The locations' full names (a names.csv beside the job, `file`), which
  // the added outputs show when its codes are the NAQ file's location names.
  void offer_full_names(const prepare::FullNames& names, std::string_view file);

  // Runs the job of the PRX header `dims` to the end of the PRX file; the
  // refusal when the NAQ counts differ from the header.
  std::optional<diagnostics::Refusal> run(const matrices::Dimensions& dims);

 private:
  void read_title();
  void read_options();
  // The refusal of NAQ counts that differ from the PRX header.
  std::optional<diagnostics::Refusal> compare_counts();
  void read_names();
  void take_full_names();
  // Reads the year index that opens the next block; false at the end of
  // the PRX file.
  bool next_block(std::int32_t& year);
  void screen_year(std::int32_t block, std::int32_t year);
  void write_year_headings(std::int32_t year);
  void read_block(std::int32_t year);
  // Steps 3: the averages, the back-transform and the conversion to SEDs;
  // `snapshot` keeps the correlations before a conversion.
  void average_and_transform(Snapshot* snapshot);
  Snapshot* snapshot_sums(std::int32_t block, std::int32_t year);
  void hand_over(Snapshot* snapshot);
  void reduce(std::int64_t year_record);
  void report_wrapped(std::span<const screening::WrappedMarginal> chosen_on,
                      std::span<const screening::WrappedMarginal> after, std::int64_t year_record);
  void report_block(const matrices::BlockFindings& found, std::string_view year);
  void check_values(matrices::Domain domain, std::span<const std::int32_t> counts, bool converted);
  void progress(std::string_view elm_text, std::string_view console_text);
  void progress(std::string_view text) { progress(text, text); }

  JobStreams& files_;
  record::OutStream& con_;
  Workspace& workspace_;
  diagnostics::WarningReporter& warnings_;
  SnapshotSink* snapshots_;
  const prepare::FullNames* full_names_ = nullptr;
  std::string full_names_file_;

  JobFacts facts_;
  char title_[record::kTitleLength] = {};
  matrices::YearState year_;
  matrices::NameTables names_;
  std::vector<screening::Elimination> eliminations_;  // reserved for MAXL
  std::vector<std::int64_t> row_records_;  // where each row of a year block began
};

}  // namespace job
