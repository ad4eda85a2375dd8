#pragma once
// A job: its five files, its workspace and the run from the PRX header to
// the end of the PRX file. The console belongs to the process; several jobs
// may run one after another in it, each with fresh state.

#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "job/dialogue.hpp"
#include "job/refusal.hpp"
#include "job/workspace.hpp"
#include "record/units.hpp"
#include "screening/added_output.hpp"

namespace job {

// The outputs a job writes beside its three files when asked, named from
// one base: <base>.pairs.csv, <base>.locations.csv and one
// <base>.matrix-<block>.csv a year block (the tables), <base>.html (the
// report).
struct AddedOutputs {
  bool tables = false;
  bool report = false;
  std::string base;
};

class Job {
 public:
  // `outputs`, if any, are handed the job and every screened year as well as
  // the added outputs asked for; the warnings about likely mistakes in the
  // input go to `warnings`.
  explicit Job(record::Console& console, std::vector<screening::AddedOutput*> outputs = {},
               std::FILE* warnings = stderr);
  Job(const Job&) = delete;
  Job& operator=(const Job&) = delete;

  // Opens the five files and the added outputs and runs the job on them,
  // with its workspace sized and limited by `setting`. The outputs are
  // closed at the end; a fatal fault is a record::RecordError, thrown once
  // every file of the job has been closed quietly.
  Outcome run(const FileNames& names, const AddedOutputs& added = {}, const WorkspaceSetting& setting = {});
  // The same on files attached beforehand (in memory, for tests and the
  // fuzz targets), with the outputs given to the constructor.
  Outcome run_attached(const WorkspaceSetting& setting = {});

  record::JobFiles& files() { return files_; }

 private:
  // Runs the job on the open files; `added` are the streams of the added
  // outputs, closed with the three files.
  Outcome run_open(std::span<screening::AddedOutput* const> outputs, std::span<record::OutStream* const> added,
                   const WorkspaceSetting& setting);
  void close_quietly(std::span<record::OutStream* const> added) noexcept;

  record::Console& console_;
  record::JobFiles files_;
  std::vector<screening::AddedOutput*> outputs_;
  std::FILE* warnings_;
};

}  // namespace job
