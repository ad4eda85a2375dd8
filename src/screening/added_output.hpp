#pragma once
// An output added beside the three files of a job (the CSV tables, the HTML
// report): handed the job's facts once when the job has read its names,
// then each year block after its screening, then the end of the job. A
// refused job shows it nothing; a fatal fault stops the calls where it
// happens.

#include "matrices/job_facts.hpp"
#include "screening/screened_year.hpp"

namespace screening {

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
