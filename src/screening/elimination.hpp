#pragma once
// Elimination of locations with empty cells, one location a pass.

#include <span>
#include <vector>

#include "matrices/year_state.hpp"
#include "record/out_stream.hpp"
#include "screening/screened_year.hpp"

namespace screening {

// Takes out, one a pass, the location chosen by a running comparison of
// year and then genotype comparisons while its year comparisons are below
// the retained count less one; lists each in the ELM file and clears its row
// and column in all four triangles. `taken` is emptied and receives the
// eliminations in the order taken, with what each pass saw of its
// candidates; reserved by the caller for MAXL entries, it never grows.
void eliminate_empty_cells(matrices::YearState& year, std::span<const record::Name> locations,
                           record::OutStream& elm, std::vector<Elimination>& taken);

}  // namespace screening
