#include "job/job.hpp"

#include "job/files.hpp"

namespace job {

Job::Job(record::Console& console, std::vector<screening::YearObserver*> observers)
    : console_(console), observers_(std::move(observers)) {}

Outcome Job::run(const FileNames& names) {
  try {
    open_files(names, files_);
  } catch (...) {
    close_quietly();
    throw;
  }
  return run_attached();
}

Outcome Job::run_attached() {
  Outcome outcome;
  try {
    const Sizing sizing = size_workspace(files_, console_.out, workspace_);
    outcome.refusal = sizing.refusal;
    if (outcome.completed()) outcome = run_job(sizing.header);
    files_.elm.close();
    files_.ema.close();
    files_.mae.close();
  } catch (...) {
    close_quietly();
    throw;
  }
  files_.prx.close();
  files_.naq.close();
  return outcome;
}

void Job::close_quietly() noexcept {
  files_.elm.close_quietly();
  files_.ema.close_quietly();
  files_.mae.close_quietly();
  files_.prx.close();
  files_.naq.close();
}

std::string reduction_warning(const record::Name& year, const writers::CellsLeftBehind& left) {
  return "proxscreen: warning: year \"" + record::quote_text(std::string_view(year.data(), year.size())) +
         "\": " + std::to_string(left.empty_between_retained) + " empty cells between retained locations, " +
         std::to_string(left.filled_of_dropped) +
         " non-empty cells of dropped locations; the reduced matrices keep whole locations\n";
}

}  // namespace job
