#pragma once
// The comparison rows shared by the full-size matrices of the MAE file and
// the reduced ones of the ELM listing: number, marginal, then the row, 28
// counts to a record, continuation records from column 12.

#include <cstdint>

#include "matrices/year_state.hpp"
#include "record/out_stream.hpp"

namespace writers {

// Writes rows 1 to `rows` of a count triangle, each led by its number and
// its location's marginal.
void write_count_rows(const matrices::CountTriangle& counts, std::int32_t rows, record::OutStream& out);

}  // namespace writers
