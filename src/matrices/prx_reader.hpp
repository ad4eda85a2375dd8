#pragma once
// One year block of the PRX file: the summed proximities and the three
// comparison-count triangles, each count row led by its location's marginal.

#include "matrices/year_state.hpp"
#include "record/in_stream.hpp"

namespace matrices {

// Reads one year block of the PRX file (RDCUM).
void read_year_block(record::InStream& prx, YearState& year);

}  // namespace matrices
