#pragma once
// A job: its five files, its workspace and the run from the PRX header to
// the end of the PRX file. The console belongs to the process; several jobs
// may run one after another in it, each with fresh state.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/dialogue.hpp"
#include "diagnostics/refusals.hpp"
#include "job/workspace.hpp"
#include "app/console.hpp"
#include "job/streams.hpp"
#include "outputs/added_output.hpp"
#include "sites/block_evidence.hpp"
#include "sites/decision.hpp"

namespace app {

// The outputs a job writes beside its three files when asked, named from
// one base: <base>.pairs.csv, <base>.locations.csv, one
// <base>.matrix-<block>.csv a year block, <base>.similar.csv,
// <base>.drop-order.csv and with --keep <base>.keep.csv (the tables),
// <base>.html (the report).
struct AddedOutputs {
  bool tables = false;
  bool report = false;
  std::string base;
  // When the tables and the report call a pair similar, and the network
  // proposed with --keep, if any.
  sites::EvidenceSettings evidence = {};
  std::optional<sites::KeepRequest> keep = std::nullopt;
};

// How a job ended short of a fatal fault, which is a record::RecordError.
struct Outcome {
  std::optional<diagnostics::Refusal> refusal;  // none: the job ran to the end of the PRX file
  std::int64_t warnings = 0;  // warning lines the job wrote, closing counts included
  bool warnings_lost = false;  // a warning line could not be written (standard error full or gone)
  bool completed() const { return !refusal; }
};

class Job {
 public:
  // `outputs`, if any, are handed the job and every screened year as well as
  // the added outputs asked for; the warnings about likely mistakes in the
  // input go to `warnings`.
  explicit Job(Console& console, std::vector<outputs::AddedOutput*> outputs = {},
               std::FILE* warnings = stderr);
  Job(const Job&) = delete;
  Job& operator=(const Job&) = delete;

  // Opens the five files and the added outputs and runs the job on them,
  // with its workspace sized and limited by `setting`. The outputs are
  // closed at the end, and the added ones take their own names. A fatal
  // fault is a record::RecordError, thrown once every file of the job has
  // been closed quietly and no added output is left under its own name or a
  // temporary one; its message then says so.
  Outcome run(const FileNames& names, const AddedOutputs& added = {},
                           const job::WorkspaceSetting& setting = {});
  // The same on files attached beforehand (in memory, for tests and the
  // fuzz targets), with the outputs given to the constructor.
  Outcome run_attached(const job::WorkspaceSetting& setting = {});

  job::JobStreams& files() { return files_; }

 private:
  // Runs the job on the open files; `added` are the streams of the added
  // outputs, closed with the three files once `outputs` have been handed the
  // job's end.
  Outcome run_open(std::span<outputs::AddedOutput* const> outputs,
                                std::span<record::OutStream* const> added, const job::WorkspaceSetting& setting);
  void close_quietly(std::span<record::OutStream* const> added) noexcept;

  Console& console_;
  job::JobStreams files_;
  std::vector<outputs::AddedOutput*> outputs_;
  std::FILE* warnings_;
  // <base>.names.csv, whose full names the added outputs show when it
  // stands beside the job; empty without added outputs.
  std::string names_file_;
  // The evidence settings and the proposed network of the added outputs.
  sites::EvidenceSettings evidence_;
  std::optional<sites::KeepRequest> keep_;
};

}  // namespace app
