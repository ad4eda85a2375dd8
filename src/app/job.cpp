#include "app/job.hpp"

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "app/files.hpp"
#include "diagnostics/warnings.hpp"
#include "job/driver.hpp"
#include "job/snapshot.hpp"
#include "job/workspace.hpp"
#include "outputs/pipeline.hpp"
#include "prepare/names_file.hpp"
#include "record/interrupted.hpp"
#include "record/text.hpp"
#include "report/report.hpp"
#include "tables/decision_tables.hpp"
#include "tables/lines.hpp"
#include "tables/locations_table.hpp"
#include "tables/matrix_files.hpp"
#include "tables/pairs_table.hpp"
#include "tables/similar_table.hpp"

namespace app {

namespace {

// Room for a chunk of table rows and its last line, so that every chunk
// reaches the file whole.
constexpr std::size_t kTableBuffer = std::size_t{1} << 17;
static_assert(kTableBuffer >= tables::Lines::kPiece + tables::Lines::kLongestTableLine);
constexpr std::size_t kReportBuffer = std::size_t{1} << 18;

// The streams and writers of the added outputs of one run, and the files
// the tables open as the year blocks come.
struct OutputSet final : outputs::OutputFiles {
  const FileNames* job_names = nullptr;
  std::string base;
  std::unique_ptr<record::OutStream> pairs, locations, html, matrix;
  std::unique_ptr<tables::PairsTable> pairs_table;
  std::unique_ptr<tables::LocationsTable> locations_table;
  std::unique_ptr<tables::MatrixFiles> matrix_files;
  std::unique_ptr<record::OutStream> similar, drop_order, keep;
  std::unique_ptr<tables::SimilarTable> similar_table;
  std::unique_ptr<tables::DropOrderTable> drop_order_table;
  std::unique_ptr<tables::KeepTable> keep_table;
  std::unique_ptr<report::Writer> report;
  std::vector<AddedFile> files;  // every added output opened so far
  std::vector<record::OutStream*> streams;
  std::vector<outputs::AddedOutput*> outputs;

  OutputSet(const AddedOutputs& asked, const std::vector<outputs::AddedOutput*>& given, const FileNames& names)
      : job_names(&names), base(asked.base), outputs(given) {
    if (asked.tables) {
      pairs = std::make_unique<record::OutStream>(record::Role::Pairs, kTableBuffer);
      locations = std::make_unique<record::OutStream>(record::Role::Locations, kTableBuffer);
      matrix = std::make_unique<record::OutStream>(record::Role::Matrix, kTableBuffer);
      files.push_back({record::Role::Pairs, asked.base + ".pairs.csv", pairs.get()});
      files.push_back({record::Role::Locations, asked.base + ".locations.csv", locations.get()});
      pairs_table = std::make_unique<tables::PairsTable>(*pairs);
      locations_table = std::make_unique<tables::LocationsTable>(*locations);
      matrix_files = std::make_unique<tables::MatrixFiles>(*this);
      outputs.insert(outputs.end(), {pairs_table.get(), locations_table.get(), matrix_files.get()});
      add_evidence_tables(asked);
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

  // The similar pairs, the drop order and, with --keep, the proposed
  // network's rows.
  void add_evidence_tables(const AddedOutputs& asked) {
    similar = std::make_unique<record::OutStream>(record::Role::Similar, kTableBuffer);
    drop_order = std::make_unique<record::OutStream>(record::Role::DropOrder, kTableBuffer);
    files.push_back({record::Role::Similar, asked.base + ".similar.csv", similar.get()});
    files.push_back({record::Role::DropOrder, asked.base + ".drop-order.csv", drop_order.get()});
    similar_table = std::make_unique<tables::SimilarTable>(*similar);
    drop_order_table = std::make_unique<tables::DropOrderTable>(*drop_order);
    outputs.insert(outputs.end(), {similar_table.get(), drop_order_table.get()});
    if (!asked.keep) return;
    keep = std::make_unique<record::OutStream>(record::Role::Keep, kTableBuffer);
    files.push_back({record::Role::Keep, asked.base + ".keep.csv", keep.get()});
    keep_table = std::make_unique<tables::KeepTable>(*keep);
    outputs.push_back(keep_table.get());
  }

  // One stream serves every matrix file of the job in turn: the tables close
  // each before they ask for the next.
  record::OutStream& open(std::string_view suffix) override {
    AddedFile file{record::Role::Matrix, base + std::string(suffix), matrix.get()};
    open_later(file, *job_names, files);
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

// The blocks stopped being cumulative: said once, after the last block,
// from the evidence the outputs' worker made, so that the report's warnings
// show it too.
void report_not_cumulative(const outputs::Pipeline& pipeline, std::string_view prx,
                           diagnostics::WarningReporter& warnings) {
  const sites::BlockEvidence* evidence = pipeline.evidence();
  if (evidence == nullptr || !evidence->not_cumulative()) return;
  const sites::NotCumulative& n = *evidence->not_cumulative();
  const job::JobFacts& facts = *pipeline.facts();
  auto name = [&](std::int32_t loc) -> std::string_view {
    const auto k = static_cast<std::size_t>(loc - 1);
    if (k < facts.location_names.size()) return facts.location_names[k];
    return k < facts.locations.size() ? record::trim_blanks(facts.locations[k]) : std::string_view();
  };
  const diagnostics::CumulationFall fall{n.block,   n.year,   record::trim_blanks(n.year_name),
                                         n.i,       n.j,      name(n.i),
                                         name(n.j), n.matrix, n.before,
                                         n.after};
  warnings.report(prx, diagnostics::not_cumulative(fall));
}

}  // namespace

Job::Job(Console& console, std::vector<outputs::AddedOutput*> outputs, std::FILE* warnings)
    : console_(console), outputs_(std::move(outputs)), warnings_(warnings) {}

Outcome Job::run(const FileNames& names, const AddedOutputs& asked, const job::WorkspaceSetting& setting) {
  OutputSet added(asked, outputs_, names);
  // The outputs given to the job (the R package's) show full names too
  // where the job has a base to find them by.
  const bool shown = asked.tables || asked.report || (!outputs_.empty() && !asked.base.empty());
  names_file_ = shown ? asked.base + ".names.csv" : std::string();
  evidence_ = asked.evidence;
  keep_ = asked.keep;
  // After a fatal fault: no added output stays, under any name.
  auto fail = [&] {
    close_quietly(added.streams);
    discard(added.files, files_.elm.attached());
    if (asked.tables && files_.elm.attached()) remove_other_matrix_files(asked.base, {});
  };
  try {
    open_files(names, files_, added.files);
    remove_stale_temporaries(asked.base);
    const Outcome outcome = run_open(added.outputs, added.streams, setting);
    put_in_place(added.files);
    if (asked.tables) remove_other_matrix_files(asked.base, added.files);
    return outcome;
  } catch (record::RecordError& e) {
    fail();
    e.append(not_written(asked));
    throw;
  } catch (record::Interrupted& e) {
    fail();
    e.append(not_written(asked));
    throw;
  } catch (const sites::KeepListError& e) {
    fail();
    throw sites::KeepListError(e.what() + not_written(asked));
  } catch (...) {
    fail();
    throw;
  }
}

Outcome Job::run_attached(const job::WorkspaceSetting& setting) {
  return run_open(outputs_, {}, setting);
}

Outcome Job::run_open(std::span<outputs::AddedOutput* const> outputs,
                                   std::span<record::OutStream* const> added, const job::WorkspaceSetting& setting) {
  diagnostics::WarningReporter warnings(warnings_);
  job::Workspace workspace;
  Outcome outcome;
  // The added outputs hold what they need with one snapshot of a block at
  // the least, and a second snapshot where the memory limit leaves room for
  // it, so that the job fills one while the outputs read the other.
  const job::AddedMemory added_memory = [&](const matrices::Dimensions& d) {
    return outputs::memory_bytes(outputs, d, 1);
  };
  const job::Sizing sizing =
      job::size_workspace(files_, console_.out, setting, outputs.empty() ? nullptr : added_memory, workspace);
  const bool threaded = outputs::threads_to_spare();
  const bool second = sizing.memory_left >= job::snapshot_bytes(sizing.dims.maxl);
  // The worker reads the driver's facts: it stops before they go.
  outputs::Pipeline pipeline(outputs,
                             {.threaded = threaded, .snapshots = second ? 2 : 1, .evidence = evidence_, .keep = keep_});
  // The driver holds the job's facts and the full names beside the job,
  // which the outputs keep until their end: both go after the worker has
  // stopped.
  std::optional<prepare::FullNames> full_names;
  std::optional<job::Driver> driver;
  try {
    if (files_.prx.byte_order_mark()) warnings.report(files_.prx.name(), diagnostics::byte_order_mark());
    outcome.refusal = sizing.refusal;
    if (outcome.completed() && !names_file_.empty()) {
      try {
        full_names = prepare::read_names_file(names_file_);
      } catch (const record::RecordError& e) {
        warnings.report(names_file_, diagnostics::names_file_warning(std::string("it cannot be read: ") + e.detail()));
      }
    }
    if (outcome.completed()) {
      driver.emplace(files_, console_.out, workspace, warnings, pipeline.empty() ? nullptr : &pipeline);
      if (full_names) driver->offer_full_names(*full_names, names_file_);
      outcome.refusal = driver->run(sizing.dims);
    }
    // The added outputs end with every warning of the job, closing counts
    // included, and with why the job was refused; a fault of theirs in the
    // last block comes before the closing counts.
    const std::string refusal = outcome.completed() ? std::string() : outcome.refusal->line;
    pipeline.finish_blocks();
    report_not_cumulative(pipeline, files_.prx.name(), warnings);
    warnings.flush();
    pipeline.end({warnings.written(), refusal});
    files_.elm.close();
    files_.ema.close();
    files_.mae.close();
    for (record::OutStream* s : added) s->close();
  } catch (...) {
    // The outputs finish the block in hand before their files are closed;
    // a fault of theirs came first in the job's order and is the one told.
    const std::exception_ptr first = pipeline.stop();
    // What was counted is said before the fault that ends the job.
    warnings.flush();
    close_quietly(added);
    if (first) std::rethrow_exception(first);
    throw;
  }
  files_.prx.close();
  files_.naq.close();
  outcome.warnings = warnings.lines();
  outcome.warnings_lost = warnings.lost();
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

}  // namespace app
