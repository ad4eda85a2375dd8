#pragma once
// Why a job was refused before its first year block: the job stops there
// without a fault, and what the refusal line needs is kept for whoever
// reports it.

#include <cstdint>
#include <string>

#include "matrices/dimensions.hpp"
#include "matrices/workspace_needs.hpp"

namespace diagnostics {

struct Refusal {
  enum class Kind : std::uint8_t {
    None,               // not refused
    NegativeDimension,  // a count in the PRX header is negative
    Capacity,           // the workspace's capacities are too small for the job
    Memory,             // the job's storage exceeds the memory limit, or the system cannot provide it
    CountMismatch,      // the NAQ file's counts differ from the PRX header's
  };

  Kind kind = Kind::None;
  matrices::Dimensions prx;  // the PRX header
  matrices::Dimensions naq;  // CountMismatch: the NAQ file's counts in MAXY, MAXL and MAXG
  // Capacity and Memory: the capacities tested.
  matrices::Capacities capacities;
  // Memory: the bytes the job's storage needs, the limit in force, whether
  // the limit was set (else it is the machine's physical memory), and
  // whether the storage was within it but the system could not provide it.
  std::int64_t storage = 0;
  std::int64_t memory_limit = 0;
  bool limit_set = false;
  bool not_provided = false;
  // The file whose counts refused the job (the PRX file for its header, the
  // NAQ file for its counts) and the record those counts end on.
  std::string file;
  std::int64_t record = 0;
};

// How a job ended short of a fatal fault, which is a record::RecordError.
struct Outcome {
  Refusal refusal;           // kind None: the job ran to the end of the PRX file
  std::int64_t warnings = 0; // warning lines the job wrote, closing counts included
  bool completed() const { return refusal.kind == Refusal::Kind::None; }
};

}  // namespace diagnostics
