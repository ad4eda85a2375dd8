#pragma once
// Marginal frequencies: each location's sum of its cells with all other
// locations, the diagonal left out, and their listing.

#include <cstdint>
#include <span>
#include <vector>

#include "matrices/year_state.hpp"
#include "record/out_stream.hpp"

namespace screening {

// A marginal whose sum went beyond the 32-bit counts: which of the three
// (0 g_com, 1 l_com, 2 y_com), whose, and its true value; the marginal holds
// the sum wrapped around.
struct WrappedMarginal {
  std::int32_t which = 0;
  std::int32_t location = 0;  // from 1
  std::int64_t value = 0;
};

// Recomputes the three marginals by the off-diagonal rule. Sums wrap around
// as 32-bit two's-complement integers, as the ELM listing and the MAE file
// show them; `wrapped`, when given, receives each marginal that did, with
// its true sum, by marginal and location.
void recompute_marginals(matrices::YearState& year, std::vector<WrappedMarginal>* wrapped = nullptr);

// Lists the retained locations with their new and old numbers and their
// marginals in the ELM file.
void list_marginals(const matrices::YearState& year, std::span<const record::Name> locations,
                    record::OutStream& elm);

}  // namespace screening
