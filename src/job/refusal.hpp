#pragma once
// Why a job was refused before its first year block: the job stops there
// without a fault, and the reason is kept for whoever reports it.

#include <cstdint>

namespace job {

struct Refusal {
  enum class Kind : std::uint8_t {
    None,               // not refused
    NegativeDimension,  // a count in the PRX header is negative
    Capacity,           // the fixed workspace is too small for the job
    CountMismatch,      // the NAQ file's counts differ from the PRX header's
  };
  // The counts of the PRX header and of the NAQ file.
  enum class Count : std::uint8_t { Years, Locations, Genotypes };  // MAXY, MAXL, MAXG
  // The arrays of the workspace, as the dimension report names them.
  enum class Array : std::uint8_t { DZ, Z, MZ, AZ };

  Kind kind = Kind::None;
  // NegativeDimension and CountMismatch: the first count found wrong.
  Count count = Count::Years;
  std::int64_t prx_value = 0;  // its value in the PRX header
  std::int64_t naq_value = 0;  // CountMismatch: its value in the NAQ file
  // Capacity: the first array found too small, what the job needs of it and
  // what it holds, and the largest MAXL the present workspace accepts with
  // the job's MAXY and MAXG (-1 when none does).
  Array array = Array::DZ;
  std::int64_t need = 0;
  std::int64_t capacity = 0;
  std::int64_t largest_maxl = 0;
};

// How a job ended short of a fatal fault, which is a record::RecordError.
struct Outcome {
  Refusal refusal;  // kind None: the job ran to the end of the PRX file
  bool completed() const { return refusal.kind == Refusal::Kind::None; }
};

}  // namespace job
