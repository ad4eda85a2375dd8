#pragma once
// An output added beside the three files of a job (the CSV tables, the HTML
// report): handed the job's facts once when the job has read its names,
// then each year block after its screening, then the end of the job. A
// refused job shows it nothing; a fatal fault stops the calls where it
// happens.

#include <string_view>

#include "matrices/job_facts.hpp"
#include "record/out_stream.hpp"
#include "screening/screened_year.hpp"

namespace screening {

// Files an added output opens as the job goes on, when their number is
// known only as the year blocks come (the tables' matrix file of each
// block).
class OutputFiles {
 public:
  // Creates or replaces <base><suffix> (base as for the job's other added
  // outputs) and returns its stream; a name that is an input or another
  // output of the job is a fatal open error, as for the outputs opened at
  // the start. The output writes the file and closes it (OutStream::close)
  // before it asks for the next; the stream is valid until then.
  virtual record::OutStream& open(std::string_view suffix) = 0;

 protected:
  ~OutputFiles() = default;
};

class AddedOutput {
 public:
  // The facts stay valid, at the same address, until end() has returned.
  virtual void begin(const matrices::JobFacts& job) = 0;
  // What the year's reference points to is valid only during the call.
  virtual void year(const ScreenedYear& year) = 0;
  // The PRX file has ended: the output is complete once this returns.
  virtual void end() = 0;
  virtual ~AddedOutput() = default;
};

}  // namespace screening
