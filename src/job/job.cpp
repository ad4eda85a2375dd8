#include "job/job.hpp"

#include <memory>
#include <string>
#include <string_view>

#include "job/driver.hpp"
#include "job/files.hpp"
#include "job/warnings.hpp"
#include "job/workspace.hpp"
#include "report/report.hpp"
#include "tables/tables.hpp"

namespace job {

namespace {

// Room for a chunk of table rows and its last line, so that every chunk
// reaches the file whole.
constexpr std::size_t kTableBuffer = std::size_t{1} << 17;
static_assert(kTableBuffer >= tables::Writer::kChunk + tables::Writer::kMaxLine);
constexpr std::size_t kReportBuffer = std::size_t{1} << 18;

// The streams and writers of the added outputs of one run, and the files
// the tables open as the year blocks come.
struct Added final : screening::OutputFiles {
  const FileNames* typed = nullptr;
  std::string base;
  std::unique_ptr<record::OutStream> pairs, locations, html, matrix;
  std::unique_ptr<tables::Writer> tables;
  std::unique_ptr<report::Writer> report;
  std::vector<AddedFile> files;  // every added output opened so far
  std::vector<record::OutStream*> streams;
  std::vector<screening::AddedOutput*> outputs;

  Added(const AddedOutputs& asked, const std::vector<screening::AddedOutput*>& given, const FileNames& names)
      : typed(&names), base(asked.base), outputs(given) {
    if (asked.tables) {
      pairs = std::make_unique<record::OutStream>(record::Role::Pairs, kTableBuffer);
      locations = std::make_unique<record::OutStream>(record::Role::Locations, kTableBuffer);
      matrix = std::make_unique<record::OutStream>(record::Role::Matrix, kTableBuffer);
      files.push_back({record::Role::Pairs, asked.base + ".pairs.csv", pairs.get()});
      files.push_back({record::Role::Locations, asked.base + ".locations.csv", locations.get()});
      tables = std::make_unique<tables::Writer>(*pairs, *locations, *this);
      outputs.push_back(tables.get());
    }
    if (asked.report) {
      html = std::make_unique<record::OutStream>(record::Role::Report, kReportBuffer);
      files.push_back({record::Role::Report, asked.base + ".html", html.get()});
      report = std::make_unique<report::Writer>(*html);
      outputs.push_back(report.get());
    }
    for (const AddedFile& f : files) streams.push_back(f.stream);
    if (matrix) streams.push_back(matrix.get());
  }

  // One stream serves every matrix file of the job in turn: the tables close
  // each before they ask for the next.
  record::OutStream& open(std::string_view suffix) override {
    const AddedFile file{record::Role::Matrix, base + std::string(suffix), matrix.get()};
    open_later(file, *typed, files);
    files.push_back(file);
    return *matrix;
  }
};
}  // namespace

Job::Job(record::Console& console, std::vector<screening::AddedOutput*> outputs, std::FILE* warnings)
    : console_(console), outputs_(std::move(outputs)), warnings_(warnings) {}

Outcome Job::run(const FileNames& names, const AddedOutputs& asked, const WorkspaceSetting& setting) {
  Added added(asked, outputs_, names);
  try {
    open_files(names, files_, added.files);
  } catch (...) {
    close_quietly(added.streams);
    throw;
  }
  return run_open(added.outputs, added.streams, setting);
}

Outcome Job::run_attached(const WorkspaceSetting& setting) { return run_open(outputs_, {}, setting); }

Outcome Job::run_open(std::span<screening::AddedOutput* const> outputs, std::span<record::OutStream* const> added,
                      const WorkspaceSetting& setting) {
  WarningReporter warnings(warnings_);
  Workspace workspace;
  Outcome outcome;
  try {
    const Sizing sizing = size_workspace(files_, console_.out, setting, !outputs.empty(), workspace);
    outcome.refusal = sizing.refusal;
    if (outcome.completed()) {
      Driver driver(files_, console_.out, workspace, warnings, outputs);
      outcome = driver.run(sizing.dims);
    }
    files_.elm.close();
    files_.ema.close();
    files_.mae.close();
    for (record::OutStream* s : added) s->close();
  } catch (...) {
    // What was counted is said before the fault that ends the job.
    warnings.flush();
    close_quietly(added);
    throw;
  }
  warnings.flush();
  files_.prx.close();
  files_.naq.close();
  return outcome;
}

void Job::close_quietly(std::span<record::OutStream* const> added) noexcept {
  for (record::OutStream* s : added) s->close_quietly();
  files_.elm.close_quietly();
  files_.ema.close_quietly();
  files_.mae.close_quietly();
  files_.prx.close();
  files_.naq.close();
}

}  // namespace job
