#pragma once
// Opening the five files of a job: the inputs first, then the outputs, which
// are created or replaced only once it is certain that none of them is an
// input or another output under a different name.

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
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

// An output of the job that another running job is writing (it holds the
// file's lock): the job is refused before it has written or emptied
// anything. what() is the line that says so.
class OutputInUse : public std::runtime_error {
 public:
  // `holder` is the other job's process number, 0 when it is not known.
  OutputInUse(record::Role role, const std::string& name, std::uint64_t holder);
};

// Opens an input file for reading; a blank name or a failure is CannotOpen.
int open_input(record::Role role, const std::string& name);

// The name an added output is written under until the job ends: beside it,
// and unlike any output of a job, "<name>.tmp-<process number>".
std::string temporary_name(const std::string& name);

// Opens the files onto the job's streams, then the added outputs under
// their temporary names; the added outputs and their temporary names take
// part in the same test: no output is an input or another output. The
// ELM, EMA and MAE files are locked against other runs, all three before
// any is emptied, and keep the lock until their streams close: one that
// another job holds is OutputInUse. Any other fault is a fatal open error.
void open_files(const FileNames& job_names, job::JobStreams& files, std::span<AddedFile> added = {});

// The added outputs under their own names, each replacing what had that
// name; a failure is a fatal write error naming the output.
void put_in_place(std::span<AddedFile> added);

// After a fatal fault: the temporary files are removed, and, when the three
// files were opened (and so emptied), the added outputs of an earlier run
// under their own names, so that none is taken for this job's. The streams
// must be closed. Failures are ignored.
void discard(std::span<AddedFile> added, bool outputs_opened) noexcept;

// Removes the temporary files of added outputs named from `base`
// ("<base>.<...>.tmp-<process number>") whose process no longer exists: a
// run killed before it could remove them. Failures are ignored.
void remove_stale_temporaries(const std::string& base) noexcept;

// Removes the matrix files "<base>.matrix-<block>.csv" that are not among
// `kept`: an earlier run's, of blocks this run did not reach or does not
// have, so that every matrix file beside the job comes from its last run.
// Only regular files go: a link or a device of that name is the user's.
// Failures are ignored.
void remove_other_matrix_files(const std::string& base, std::span<const AddedFile> kept) noexcept;

// Opens an output the job decides on as it goes (a matrix file of a year
// block) under its temporary name and the same test: it may be none of the
// five files `job_names` nor any of `before` (the added outputs opened so far).
// A fault is a fatal open error.
void open_later(AddedFile& file, const FileNames& job_names, std::span<const AddedFile> before);

}  // namespace app
