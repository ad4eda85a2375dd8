#pragma once
// Marginal frequencies: each location's sum of its cells with all other
// locations, the diagonal left out, and their listing.

#include <span>

#include "matrices/year_state.hpp"
#include "record/out_stream.hpp"

namespace screening {

// Recomputes the three marginals by the off-diagonal rule. Sums wrap around
// as 32-bit two's-complement integers.
void recompute_marginals(matrices::YearState& year);

// Lists the retained locations with their new and old numbers and their
// marginals in the ELM file.
void list_marginals(const matrices::YearState& year, std::span<const record::Name> locations,
                    record::OutStream& elm);

}  // namespace screening
