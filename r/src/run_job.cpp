// A job run in the R session over the program's library: its five files,
// the outputs collected as columns (tables/collected_tables.hpp) and turned
// into R's data frames here, on R's own thread, once the job has ended.

#include <Rcpp.h>

#include <cstdio>
#include <functional>
#include <limits>
#include <exception>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "app/console.hpp"
#include "app/files.hpp"
#include "app/job.hpp"
#include "app/keep_file.hpp"
#include "matrices/workspace_needs.hpp"
#include "record/interrupted.hpp"
#include "record/record_error.hpp"
#include "report/heatmap_scale.hpp"
#include "tables/collected_tables.hpp"
#include "pairs_as_they_come.hpp"
#include "tables_frames.hpp"

namespace {

// The warning lines the job wrote to `file`, each without its line end.
Rcpp::CharacterVector warning_lines(std::FILE* file) {
  std::vector<std::string> lines;
  std::rewind(file);
  std::string line;
  for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
    if (c != '\n') {
      line += static_cast<char>(c);
      continue;
    }
    lines.push_back(line);
    line.clear();
  }
  if (!line.empty()) lines.push_back(line);
  Rcpp::CharacterVector out(lines.size());
  for (std::size_t k = 0; k < lines.size(); ++k) out[k] = Rcpp::String(lines[k], CE_UTF8);
  return out;
}

// The workspace as screen_job() names it: "auto", NULL for the present
// capacities, or DZ, MZ and AZ.
job::WorkspaceSetting workspace_setting(SEXP workspace) {
  job::WorkspaceSetting setting;
  if (Rf_isNull(workspace)) return setting;
  if (Rf_isString(workspace)) {
    setting.sized_to_job = true;
    return setting;
  }
  const Rcpp::NumericVector caps(workspace);
  setting.capacities = {static_cast<std::int64_t>(caps[0]), matrices::kCapZ, static_cast<std::int64_t>(caps[1]),
                        static_cast<std::int64_t>(caps[2])};
  return setting;
}

// The network of keep = : the lines of a keep file, or the locations given
// one an element. An empty text, or the line that says why the file cannot
// be read.
std::string keep_request(SEXP file, SEXP lines, std::optional<sites::KeepRequest>& keep) {
  if (!Rf_isNull(file)) {
    sites::KeepRequest request;
    const std::string unread = app::read_keep_file(Rcpp::as<std::string>(file), request);
    if (!unread.empty()) return unread;
    keep = std::move(request);
  } else if (!Rf_isNull(lines)) {
    sites::KeepRequest request;
    request.file = "keep";
    for (const auto& l : Rcpp::CharacterVector(lines)) request.lines.emplace_back(Rcpp::as<std::string>(l));
    keep = std::move(request);
  }
  return {};
}

Rcpp::List ended(const char* how, const std::string& message, std::FILE* warnings) {
  return Rcpp::List::create(Rcpp::Named("status") = how, Rcpp::Named("message") = Rcpp::String(message, CE_UTF8),
                            Rcpp::Named("warnings") = warning_lines(warnings));
}

// Runs the job on a thread of its own while R's thread makes the pairs'
// data frame from the blocks as they come (none for a report); where no
// thread can be had, the job runs here and the frame is made after it. A
// fault of the job is thrown here once it has ended.
void run_beside(const std::function<app::Outcome()>& run, app::Outcome& outcome, tables::TableCollector& collector,
                proxscreen_r::PairsAsTheyCome* pairs) {
  proxscreen_r::PairsWatch watch;
  std::exception_ptr fault;
  std::thread running;
  if (pairs != nullptr) {
    collector.watch(&watch);
    try {
      running = std::thread([&] {
        try {
          outcome = run();
        } catch (...) {
          fault = std::current_exception();
        }
        watch.ended();
      });
    } catch (const std::system_error&) {
      collector.watch(nullptr);
    }
  }
  if (!running.joinable()) {
    outcome = run();
    return;
  }
  try {
    bool begun = false, columns = false;
    for (;;) {
      const proxscreen_r::PairsWatch::Next next = watch.wait(begun);
      if (next.begun && !begun) {
        begun = true;
        columns = pairs->begin(next.dims, collector.tables().sed, collector.names());
      }
      if (columns) {
        for (const auto& b : next.blocks) pairs->fill(b, collector);
      }
      if (next.ended && next.blocks.empty()) break;
    }
  } catch (...) {
    running.join();
    collector.watch(nullptr);
    throw;
  }
  running.join();
  collector.watch(nullptr);
  if (fault) std::rethrow_exception(fault);
}

struct ClosedFile {
  std::FILE* file;
  ~ClosedFile() {
    if (file != nullptr) std::fclose(file);
  }
};

}  // namespace

// Runs the job on its five files (PRX, NAQ, ELM, EMA, MAE) with the base
// of its added outputs (where its names.csv is found, and the report goes
// with `report`), collecting the tables' rows; `settings` holds similar_r,
// similar_sed, keep_file, keep_lines and workspace. Returns the status ("ok",
// "refused", "fatal", "keep" or "interrupted"), the message, the warning
// lines, the console's records and, when the job ran, its tables.
// [[Rcpp::export(.run_job)]]
Rcpp::List run_job(Rcpp::CharacterVector files, std::string base, bool report, Rcpp::List settings) {
  app::AddedOutputs asked;
  asked.base = base;
  asked.report = report;
  asked.evidence.similar_r = Rcpp::as<double>(settings["similar_r"]);
  if (SEXP sed = settings["similar_sed"]; !Rf_isNull(sed)) asked.evidence.similar_sed = Rcpp::as<double>(sed);
  const ClosedFile warnings{std::tmpfile()};
  if (warnings.file == nullptr) Rcpp::stop("proxscreen: no temporary file for the job's warnings");
  if (const std::string unread = keep_request(settings["keep_file"], settings["keep_lines"], asked.keep);
      !unread.empty()) {
    return ended("keep", unread, warnings.file);
  }
  app::FileNames names;
  for (std::size_t k = 0; k < names.size(); ++k) names[k] = Rcpp::as<std::string>(files[k]);
  const job::WorkspaceSetting setting = workspace_setting(settings["workspace"]);
  tables::TableCollector collector;
  proxscreen_r::PairsAsTheyCome pairs;
  // The console's records go to the text, which outlives the console.
  std::string console_text;
  app::Console console;
  console.out.capture(&console_text);
  app::Outcome outcome;
  try {
    app::Job job(console, {&collector}, warnings.file);
    run_beside([&] { return job.run(names, asked, setting); }, outcome, collector, report ? nullptr : &pairs);
    console.out.flush();
  } catch (const record::RecordError& e) {
    return ended("fatal", e.what(), warnings.file);
  } catch (const sites::KeepListError& e) {
    return ended("keep", e.what(), warnings.file);
  } catch (const app::OutputInUse& e) {
    return ended("refused", e.what(), warnings.file);
  } catch (const record::Interrupted& e) {
    return ended("interrupted", "proxscreen: interrupted" + e.note(), warnings.file);
  } catch (const std::bad_alloc&) {
    return ended("fatal", "proxscreen: out of memory: the job needs more memory than the system gives the program",
                 warnings.file);
  }
  std::fflush(warnings.file);
  Rcpp::List out = ended(outcome.completed() ? "ok" : "refused",
                         outcome.completed() ? std::string() : outcome.refusal->line, warnings.file);
  out["console"] = Rcpp::String(console_text, CE_UTF8);
  if (!report) {
    const tables::CollectedTables& t = collector.tables();
    Rcpp::RObject made = pairs.frame(t.blocks.size());
    if (made.isNULL()) made = proxscreen_r::pairs_after_job(collector);
    out["tables"] = proxscreen_r::tables_list(t, made);
  }
  return out;
}

// The 256 colours of the report's scale of values: r from -1 to 1, or SEDs
// from 0 to the largest.
// [[Rcpp::export(.scale_colours)]]
Rcpp::CharacterVector scale_colours(bool sed) {
  const std::string stops = report::value_stops(sed);
  Rcpp::CharacterVector out(stops.size() / 6);
  for (R_xlen_t k = 0; k < out.size(); ++k) out[k] = "#" + stops.substr(static_cast<std::size_t>(k) * 6, 6);
  return out;
}
