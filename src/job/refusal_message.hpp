#pragma once
// The one line on standard error that says why a job was refused: a
// workspace too small for the PRX header, a negative count in that header, or
// NAQ counts that differ from it. The console and the three files show the
// refusal in their own records; this line adds the numbers and what they mean.

#include <cstdint>
#include <string>
#include <string_view>

#include "job/refusal.hpp"
#include "job/workspace.hpp"

namespace job {

// The refusal line for the PRX header `dims` of `prx_file` (its header ends on
// `record`, 0 for none), or an empty text when the header is accepted. A
// negative count is named before any array, since needs computed from it mean
// nothing.
std::string workspace_refusal(std::string_view prx_file, std::int64_t record, const Dimensions& dims,
                              const Capacities& caps);

// The refusal line for NAQ counts `naq` (MAXY, MAXL and MAXG as the NAQ
// file gives them, read from `naq_file`, ending on `record`) against the PRX
// header `prx`, naming every count that differs with
// both values; an empty text when they agree.
std::string count_refusal(std::string_view naq_file, std::int64_t record, const Dimensions& prx,
                          const Dimensions& naq);

// The refusal line of a refused job, from what its outcome carries; an
// empty text when the job was not refused.
std::string refusal_line(const Refusal& refusal, const Capacities& caps = present_workspace());

}  // namespace job
