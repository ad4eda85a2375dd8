#pragma once
// The reduced matrices: the year's matrices cut down in place to the
// retained locations, written to the EMA file and the ELM listing.

#include <cstdint>
#include <span>

#include "matrices/year_state.hpp"
#include "record/out_stream.hpp"

namespace writers {

// Cells the screening left behind, which the reduction keeps or drops with
// their whole location.
struct CellsLeftBehind {
  std::int64_t empty_between_retained = 0;  // year count 0 between two retained locations
  std::int64_t filled_of_dropped = 0;       // year count not 0 with a dropped location
  bool any() const { return empty_between_retained > 0 || filled_of_dropped > 0; }
};

// Packs the retained locations' cells, marginals and names (`locations2`, a
// copy of the location names) to the front in place, and returns what the screening left behind.
CellsLeftBehind pack_retained(matrices::YearState& year, matrices::Names locations2);

// Writes the packed matrices to the EMA file and the ELM listing.
void write_reduced_matrices(const matrices::YearState& year, std::span<const record::Name> locations2,
                            record::OutStream& ema, record::OutStream& elm);

}  // namespace writers
