#pragma once
// Opening the five files of a job: the inputs first, then the outputs, which
// are created or replaced only once it is certain that none of them is an
// input or another output under a different name.

#include <span>
#include <string>

#include "job/dialogue.hpp"
#include "record/units.hpp"

namespace job {

// An output beside the three files of the job (a table, the report).
struct AddedFile {
  record::Role role;
  std::string name;
  record::OutStream* stream;
};

// Opens an input file for reading; a blank name or a failure is CannotOpen.
int open_input(record::Role role, const std::string& name);

// Opens the files onto the job's streams, then the added outputs, which take
// part in the same test: no output is an input or another output. A fault
// is a fatal open error.
void open_files(const FileNames& typed, record::JobFiles& files, std::span<const AddedFile> added = {});

// Opens an output the job decides on as it goes (a matrix file of a year
// block) under the same test: it may be none of the five files `typed` nor
// any of `before` (the added outputs opened so far). A fault is a fatal open
// error.
void open_later(const AddedFile& file, const FileNames& typed, std::span<const AddedFile> before);

}  // namespace job
