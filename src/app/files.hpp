#pragma once
// Opening the five files of a job: the inputs first, then the outputs, which
// are created or replaced only once it is certain that none of them is an
// input or another output under a different name.

#include <optional>
#include <span>
#include <string>
#include <utility>

#include "app/dialogue.hpp"
#include "job/streams.hpp"
#include "system/system.hpp"

namespace app {

// An output beside the three files of the job (a table, the report). It is
// written under a temporary name beside its own and takes its own name only
// when the job has ended without a fatal fault, so that a failed job never
// leaves one that looks complete. A device (/dev/null, NUL) is written
// directly: it keeps nothing that could look complete.
struct AddedFile {
  record::Role role;
  std::string name;  // its own name, which messages show
  record::OutStream* stream;
  std::string temporary = {};  // the name it is written under; empty when written directly
  bool created = false;        // the file it is written under was created
  // What the system said its own name and the temporary one designate once
  // it was created, for an output opened as the job went on.
  std::optional<std::pair<sys::FileId, sys::FileId>> identities = {};
};

// Opens an input file for reading; a blank name or a failure is CannotOpen.
int open_input(record::Role role, const std::string& name);

// The name an added output is written under until the job ends: beside it,
// and unlike any output of a job, "<name>.tmp-<process number>".
std::string temporary_name(const std::string& name);

// Opens the files onto the job's streams, then the added outputs under
// their temporary names; the added outputs and their temporary names take
// part in the same test: no output is an input or another output. A fault
// is a fatal open error.
void open_files(const FileNames& job_names, job::JobStreams& files, std::span<AddedFile> added = {});

// The added outputs under their own names, each replacing what had that
// name; a failure is a fatal write error naming the output.
void put_in_place(std::span<AddedFile> added);

// After a fatal fault: the temporary files are removed, and, when the three
// files were opened (and so emptied), the added outputs of an earlier run
// under their own names, so that none is taken for this job's. The streams
// must be closed. Failures are ignored.
void discard(std::span<AddedFile> added, bool outputs_opened) noexcept;

// Opens an output the job decides on as it goes (a matrix file of a year
// block) under its temporary name and the same test: it may be none of the
// five files `job_names` nor any of `before` (the added outputs opened so far).
// A fault is a fatal open error.
void open_later(AddedFile& file, const FileNames& job_names, std::span<const AddedFile> before);

}  // namespace app
