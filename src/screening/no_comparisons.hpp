#pragma once
// Status of each location for the year: retained when it has year
// comparisons, listed in the ELM file when it has none.

#include <span>

#include "matrices/year_state.hpp"
#include "record/out_stream.hpp"

namespace screening {

// Sets the status of every location and the count of retained ones from the
// year marginal, writes the year diagonal, and lists in the ELM file the
// locations without comparisons.
void mark_no_comparisons(matrices::YearState& year, std::span<const record::Name> locations,
                         record::OutStream& elm);

}  // namespace screening
