#pragma once
// Opening the five files of a job: the inputs first, then the outputs, which
// are created or replaced only once it is certain that none of them is an
// input or another output under a different name.

#include "job/dialogue.hpp"
#include "record/units.hpp"

namespace job {

// Opens the files onto the job's streams; a fault is a fatal open error.
void open_files(const FileNames& typed, record::JobFiles& files);

}  // namespace job
