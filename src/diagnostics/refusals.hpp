#pragma once
// Why a job is refused before its first year block, and every text that
// says so: the records the console and the ELM listing show, and the one
// line on standard error that adds the numbers and what they mean. A job is
// refused for a negative count in the PRX header, a workspace too small for
// it, storage beyond the memory the job may take, or NAQ counts that differ
// from the header. The job stops there without a fault.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "matrices/dimensions.hpp"
#include "matrices/workspace_needs.hpp"
#include "record/out_stream.hpp"

namespace diagnostics {

struct Refusal {
  enum class Kind : std::uint8_t {
    NegativeDimension,  // a count in the PRX header is negative
    Capacity,           // the workspace's capacities are too small for the job
    Memory,             // the job's storage exceeds the memory limit, or the system cannot provide it
    CountMismatch,      // the NAQ file's counts differ from the PRX header's
  };
  Kind kind = Kind::Capacity;
  std::string line;  // the line on standard error, without its line end
};

// A PRX header as the workspace tests it: where it ends (its file and the
// record it ends on) and the capacities it is tested against.
struct HeaderTest {
  std::string_view file;
  std::int64_t record = 0;
  matrices::Dimensions dims;
  matrices::Capacities capacities;
};

// What the memory test found of a header that fits its capacities: the
// bytes the job needs, the limit in force, whether it was set (else it is
// the memory the machine has available), and whether the storage was
// within it but the system could not provide it.
struct MemoryTest {
  std::int64_t storage = 0;
  std::int64_t limit = 0;
  bool limit_set = false;
  bool not_provided = false;
  // Of the storage, what the tables and the report hold beside the
  // workspace; 0 without them.
  std::int64_t added = 0;
};

// The refusal of a negative count or of capacities too small for the
// header, none when it passes: on the console a record for each negative
// count, then one for each array short of its need, in the order DZ, Z,
// MZ, AZ.
std::optional<Refusal> refuse_header(const HeaderTest& header, record::OutStream& console);

// The refusal of storage the memory limit does not allow or the system
// could not provide, with its record on the console.
Refusal refuse_memory(const HeaderTest& header, const MemoryTest& memory, record::OutStream& console);

// The refusal of NAQ counts `naq` (MAXY, MAXL and MAXG as the NAQ file gives
// them, read from `naq_file`, ending on `record`) that differ from the PRX
// header `prx`, none when they agree: the first count that differs is named
// in the ELM listing and on the console, every one in the line.
std::optional<Refusal> refuse_counts(std::string_view naq_file, std::int64_t record, const matrices::Dimensions& prx,
                                     const matrices::Dimensions& naq, record::OutStream& console,
                                     record::OutStream& elm);

// The lines themselves, as the refusals above give them.
// A header's line, or an empty text when the header passes: a negative count
// is named before any array, since needs computed from it mean nothing; a
// workspace too small says how to size it to the job.
std::string workspace_refusal(std::string_view prx_file, std::int64_t record, const matrices::Dimensions& dims,
                              const matrices::Capacities& caps);
// The memory refusal's line: how much the job needs and how much the limit
// allows.
std::string memory_refusal(std::string_view prx_file, std::int64_t record, const MemoryTest& memory);
// The counts' line, naming every count that differs with both values; an
// empty text when they agree.
std::string count_refusal(std::string_view naq_file, std::int64_t record, const matrices::Dimensions& prx,
                          const matrices::Dimensions& naq);

// An amount of memory as the refusal lines give it: the bytes, and from 1 KiB
// on the same in the largest binary unit that leaves a whole number, to one
// decimal ("25769803776 bytes (24.0 GiB)").
std::string amount_of_memory(std::int64_t bytes);

}  // namespace diagnostics
