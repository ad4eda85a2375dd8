#include "job/job.hpp"

#include "job/files.hpp"
#include "report/report.hpp"
#include "tables/tables.hpp"

namespace job {

namespace {

// The tables and the report as observers of the job.
class TablesObserver final : public screening::YearObserver {
 public:
  TablesObserver(record::OutStream& pairs, record::OutStream& locations) : writer_(pairs, locations) {}
  void begin(const screening::JobFacts& job) override { writer_.begin(job); }
  void year(const screening::JobFacts& job, const screening::ScreenedYear& y) override { writer_.year(job, y); }
  void end() override {}

 private:
  tables::Writer writer_;
};

class ReportObserver final : public screening::YearObserver {
 public:
  explicit ReportObserver(record::OutStream& html) : writer_(html) {}
  void begin(const screening::JobFacts& job) override { writer_.begin(job); }
  void year(const screening::JobFacts& job, const screening::ScreenedYear& y) override { writer_.year(job, y); }
  void end() override { writer_.end(); }

 private:
  report::Writer writer_;
};

// Room for a chunk of table rows and its last line, so that every chunk
// reaches the file whole.
constexpr std::size_t kTableBuffer = std::size_t{1} << 17;
static_assert(kTableBuffer >= tables::Writer::kChunk + tables::Writer::kMaxLine);

}  // namespace

Job::Job(record::Console& console, std::vector<screening::YearObserver*> observers, std::FILE* warnings)
    : console_(console), observers_(std::move(observers)), own_observers_(observers_.size()), warnings_(warnings) {}

Outcome Job::run(const FileNames& names, const AddedOutputs& added) {
  observers_.resize(own_observers_);
  tables_.reset();
  report_.reset();
  pairs_.reset();
  locations_.reset();
  html_.reset();
  std::vector<AddedFile> files;
  if (added.tables) {
    pairs_ = std::make_unique<record::OutStream>(record::Role::Pairs, kTableBuffer);
    locations_ = std::make_unique<record::OutStream>(record::Role::Locations, kTableBuffer);
    files.push_back({record::Role::Pairs, added.base + ".pairs.csv", pairs_.get()});
    files.push_back({record::Role::Locations, added.base + ".locations.csv", locations_.get()});
  }
  if (added.report) {
    html_ = std::make_unique<record::OutStream>(record::Role::Report, std::size_t{1} << 18);
    files.push_back({record::Role::Report, added.base + ".html", html_.get()});
  }
  try {
    open_files(names, files_, files);
  } catch (...) {
    close_quietly();
    throw;
  }
  if (added.tables) {
    tables_ = std::make_unique<TablesObserver>(*pairs_, *locations_);
    observers_.push_back(tables_.get());
  }
  if (added.report) {
    report_ = std::make_unique<ReportObserver>(*html_);
    observers_.push_back(report_.get());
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
    close_added();
  } catch (...) {
    // What was counted is said before the fault that ends the job.
    warnings_.end_year();
    close_quietly();
    throw;
  }
  warnings_.end_year();
  files_.prx.close();
  files_.naq.close();
  return outcome;
}

void Job::close_added() {
  for (record::OutStream* s : {pairs_.get(), locations_.get(), html_.get()})
    if (s != nullptr) s->close();
}

void Job::close_quietly() noexcept {
  for (record::OutStream* s : {pairs_.get(), locations_.get(), html_.get()})
    if (s != nullptr) s->close_quietly();
  files_.elm.close_quietly();
  files_.ema.close_quietly();
  files_.mae.close_quietly();
  files_.prx.close();
  files_.naq.close();
}

Warning reduction_warning(std::int64_t record, const writers::CellsLeftBehind& left) {
  return {WarningKind::CellsLeftBehind, record, {}, 1,
          std::to_string(left.empty_between_retained) + " empty cells between retained locations, " +
              std::to_string(left.filled_of_dropped) +
              " non-empty cells of dropped locations; the reduced matrices keep whole locations"};
}

}  // namespace job
