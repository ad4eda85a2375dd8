#pragma once
// A job: its five files, its workspace and the run from the PRX header to
// the end of the PRX file. The console belongs to the process; several jobs
// may run one after another in it, each with fresh state.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "job/dialogue.hpp"
#include "job/refusal.hpp"
#include "job/warnings.hpp"
#include "matrices/prx_reader.hpp"
#include "job/workspace.hpp"
#include "record/units.hpp"
#include "screening/screened_year.hpp"
#include "writers/reduced.hpp"

namespace job {

// The outputs a job writes beside its three files when asked, named from
// one base: <base>.pairs.csv and <base>.locations.csv (the tables),
// <base>.html (the report).
struct AddedOutputs {
  bool tables = false;
  bool report = false;
  std::string base;
};

class Job {
 public:
  // The observers, if any, see the job and every screened year; the
  // warnings about likely mistakes in the input go to `warnings`.
  explicit Job(record::Console& console, std::vector<screening::YearObserver*> observers = {},
               std::FILE* warnings = stderr);
  Job(const Job&) = delete;
  Job& operator=(const Job&) = delete;

  // Opens the five files and runs the job on them. The outputs are closed at
  // the end; a fatal fault is a record::RecordError, thrown once every file
  // of the job has been closed quietly.
  Outcome run(const FileNames& names, const AddedOutputs& added = {});
  // The same on files attached beforehand (in memory, for tests and the
  // fuzz targets).
  Outcome run_attached();

  record::JobFiles& files() { return files_; }

 private:
  Outcome run_job(const Header& header);  // JOBRUN
  void screen_year(std::int32_t year, std::int64_t year_record, bool weighted, bool back_transform, bool to_sed);
  void report_block(const matrices::BlockFindings& found);
  void progress(std::string_view elm_text, std::string_view console_text);
  void progress(std::string_view text) { progress(text, text); }
  void close_quietly() noexcept;
  void close_added();

  record::Console& console_;
  record::JobFiles files_;
  Workspace workspace_;
  std::vector<screening::YearObserver*> observers_;
  // The added outputs of the present run, if asked for.
  std::unique_ptr<record::OutStream> pairs_, locations_, html_;
  std::unique_ptr<screening::YearObserver> tables_, report_;
  std::size_t own_observers_ = 0;  // observers given to the constructor

  // The state of the job once the workspace is partitioned.
  matrices::YearState year_;
  matrices::NameTables names_;
  screening::JobFacts facts_;
  char title_[50] = {};
  std::vector<screening::Elimination> eliminations_;  // reserved for MAXL once per job
  std::vector<std::int64_t> row_records_;  // where each row of a year block began, sized once per job
  WarningReporter warnings_;
  // Copies for the observers only, sized once per job: the proximities
  // after the transforms and the counts as read.
  std::vector<double> values_before_;
  std::vector<std::int32_t> genotype_before_, location_before_, year_before_;
};

// The warning for a year whose reduced matrices could not keep exactly the
// compared cells; `record` is the year's first record.
Warning reduction_warning(std::int64_t record, const writers::CellsLeftBehind& left);

}  // namespace job
