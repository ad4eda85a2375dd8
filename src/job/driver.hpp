#pragma once
// The run of one job once its workspace holds it: title, options, counts,
// names, then the year blocks of the PRX file through the per-year pipeline
// until the file ends. One driver a run: it holds the run's state.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "job/output_worker.hpp"
#include "job/refusal.hpp"
#include "job/warnings.hpp"
#include "job/workspace.hpp"
#include "matrices/domain.hpp"
#include "matrices/job_facts.hpp"
#include "matrices/prx_reader.hpp"
#include "record/units.hpp"
#include "screening/added_output.hpp"

namespace job {

class Driver {
 public:
  Driver(record::JobFiles& files, record::OutStream& console, Workspace& workspace, WarningReporter& warnings,
         OutputWorker& outputs);
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;

  // Runs the job of the PRX header `dims` to the end of the PRX file;
  // refused when the NAQ counts differ from the header. `room`: the bytes
  // the job may still take beyond its workspace.
  Outcome run(const Dimensions& dims, std::int64_t room);

 private:
  void read_title();
  void read_options();
  // The refusal of NAQ counts that differ from the PRX header, kind None
  // when they agree.
  Refusal compare_counts();
  void read_names();
  // Reads the year index that opens the next block; false at the end of
  // the PRX file.
  bool next_block(std::int32_t& year);
  void screen_year(std::int32_t block, std::int32_t year);
  void report_block(const matrices::BlockFindings& found, std::string_view year);
  void check_values(matrices::Domain domain, std::span<const std::int32_t> counts, bool converted);
  void show_outputs(std::int32_t block, std::int32_t year);
  void progress(std::string_view elm_text, std::string_view console_text);
  void progress(std::string_view text) { progress(text, text); }

  record::JobFiles& files_;
  record::OutStream& con_;
  Workspace& workspace_;
  WarningReporter& warnings_;
  OutputWorker& outputs_;

  matrices::JobFacts facts_;
  char title_[record::kTitleLength] = {};
  matrices::YearState year_;
  matrices::NameTables names_;
  std::vector<screening::Elimination> eliminations_;  // reserved for MAXL
  std::vector<std::int64_t> row_records_;  // where each row of a year block began
  // For the added outputs only: the proximities after the transforms and
  // the counts as read, before screening clears anything. One set in the
  // workspace, and a second while the outputs run on their own thread, so
  // that each block fills the set they are not writing from.
  struct Copies {
    std::span<double> values;
    std::span<std::int32_t> genotype, location, year;
  };
  void add_second_copies(std::int64_t room);
  Copies copies_[2];
};

}  // namespace job
