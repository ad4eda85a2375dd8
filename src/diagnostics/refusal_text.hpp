#pragma once
// The one line on standard error that says why a job was refused: a
// workspace too small for the PRX header, storage beyond the memory the job
// may take, a negative count in that header, or NAQ counts that differ from
// it. The console and the three files show the
// refusal in their own records; this line adds the numbers and what they mean.

#include <cstdint>
#include <string>
#include <string_view>

#include "diagnostics/refusal.hpp"
#include "matrices/workspace_needs.hpp"

namespace diagnostics {

// The refusal line for the PRX header `dims` of `prx_file` (its header ends on
// `record`, 0 for none), or an empty text when the header is accepted. A
// negative count is named before any array, since needs computed from it mean
// nothing. A workspace too small says how to size it to the job.
std::string workspace_refusal(std::string_view prx_file, std::int64_t record, const matrices::Dimensions& dims,
                              const matrices::Capacities& caps);

// The refusal line of storage that the memory limit does not allow or that
// the system could not provide: how much the job needs and how much the
// limit allows.
std::string memory_refusal(const Refusal& refusal);

// An amount of memory as the refusal lines give it: the bytes, and from 1 KiB
// on the same in the largest binary unit that leaves a whole number, to one
// decimal ("25769803776 bytes (24.0 GiB)").
std::string amount_of_memory(std::int64_t bytes);

// The refusal line for NAQ counts `naq` (MAXY, MAXL and MAXG as the NAQ
// file gives them, read from `naq_file`, ending on `record`) against the PRX
// header `prx`, naming every count that differs with
// both values; an empty text when they agree.
std::string count_refusal(std::string_view naq_file, std::int64_t record, const matrices::Dimensions& prx,
                          const matrices::Dimensions& naq);

// The refusal line of a refused job, from what its outcome carries; an
// empty text when the job was not refused.
std::string refusal_line(const Refusal& refusal);

}  // namespace diagnostics
