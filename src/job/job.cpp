#include "job/job.hpp"

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "job/driver.hpp"
#include "job/files.hpp"
#include "job/output_worker.hpp"
#include "job/refusal_message.hpp"
#include "job/warnings.hpp"
#include "job/workspace.hpp"
#include "report/report.hpp"
#include "sites/groups.hpp"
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
  // The groups of each block, grouped once for the tables and the report.
  sites::SharedGroups groups;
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
      // A block's pairs table, locations table and matrix file are written
      // side by side, on threads of their own.
      tables = std::make_unique<tables::Writer>(*pairs, *locations, *this, &groups, threads_to_spare());
      outputs.push_back(tables.get());
    }
    if (asked.report) {
      html = std::make_unique<record::OutStream>(record::Role::Report, kReportBuffer);
      files.push_back({record::Role::Report, asked.base + ".html", html.get()});
      report = std::make_unique<report::Writer>(*html, &groups);
      outputs.push_back(report.get());
    }
    for (const AddedFile& f : files) streams.push_back(f.stream);
    if (matrix) streams.push_back(matrix.get());
  }

  // One stream serves every matrix file of the job in turn: the tables close
  // each before they ask for the next.
  record::OutStream& open(std::string_view suffix) override {
    AddedFile file{record::Role::Matrix, base + std::string(suffix), matrix.get()};
    open_later(file, *typed, files);
    files.push_back(file);
    return *matrix;
  }
};

// What a fatal error's message adds when the job was to write tables or a
// report: that none was left.
std::string not_written(const AddedOutputs& asked) {
  if (asked.tables && asked.report) return "; the tables and the report were not written";
  if (asked.tables) return "; the tables were not written";
  if (asked.report) return "; the report was not written";
  return {};
}

}  // namespace

Job::Job(record::Console& console, std::vector<screening::AddedOutput*> outputs, std::FILE* warnings)
    : console_(console), outputs_(std::move(outputs)), warnings_(warnings) {}

Outcome Job::run(const FileNames& names, const AddedOutputs& asked, const WorkspaceSetting& setting) {
  Added added(asked, outputs_, names);
  // After a fatal fault: no added output stays, under any name.
  auto fail = [&] {
    close_quietly(added.streams);
    discard(added.files, files_.elm.attached());
  };
  try {
    open_files(names, files_, added.files);
    const Outcome outcome = run_open(added.outputs, added.streams, setting);
    put_in_place(added.files);
    return outcome;
  } catch (record::RecordError& e) {
    fail();
    e.append(not_written(asked));
    throw;
  } catch (...) {
    fail();
    throw;
  }
}

Outcome Job::run_attached(const WorkspaceSetting& setting) { return run_open(outputs_, {}, setting); }

Outcome Job::run_open(std::span<screening::AddedOutput* const> outputs, std::span<record::OutStream* const> added,
                      const WorkspaceSetting& setting) {
  WarningReporter warnings(warnings_);
  Workspace workspace;
  Outcome outcome;
  // The outputs' thread reads the workspace's copies and the driver's facts:
  // it stops before either goes.
  OutputWorker worker(outputs, threads_to_spare());
  // The driver holds the job's facts, which the added outputs keep until
  // their end.
  std::optional<Driver> driver;
  try {
    const Sizing sizing = size_workspace(files_, console_.out, setting, !outputs.empty(), workspace);
    if (files_.prx.byte_order_mark()) warnings.report(files_.prx.name(), byte_order_mark());
    outcome.refusal = sizing.refusal;
    if (outcome.completed()) {
      driver.emplace(files_, console_.out, workspace, warnings, worker);
      outcome = driver->run(sizing.dims, sizing.refusal.memory_limit - sizing.refusal.storage);
    }
    // A fault of the outputs in the last block comes before the closing
    // counts.
    worker.release();
    // The added outputs end with every warning of the job, closing counts
    // included, and with why the job was refused.
    warnings.flush();
    const std::string refusal = outcome.completed() ? std::string() : refusal_line(outcome.refusal);
    worker.end({warnings.written(), refusal});
    files_.elm.close();
    files_.ema.close();
    files_.mae.close();
    for (record::OutStream* s : added) s->close();
  } catch (...) {
    // The outputs finish the block in hand before their files are closed;
    // a fault of theirs came first in the job's order and is the one told.
    const std::exception_ptr first = worker.stop();
    // What was counted is said before the fault that ends the job.
    warnings.flush();
    close_quietly(added);
    if (first) std::rethrow_exception(first);
    throw;
  }
  files_.prx.close();
  files_.naq.close();
  outcome.warnings = warnings.lines();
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
