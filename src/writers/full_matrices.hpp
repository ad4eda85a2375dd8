#pragma once
// The MAE file's year block: the full-size matrices as screening left them.

#include "matrices/year_state.hpp"
#include "record/out_stream.hpp"

namespace writers {

// Writes the retained count, the proximity rows with each location's status
// and the three count triangles with their marginals to the MAE file.
void write_full_matrices(const matrices::YearState& year, record::OutStream& mae);

}  // namespace writers
