#pragma once
// Elimination of locations with empty cells, one location a pass.

#include <cstdint>
#include <span>
#include <vector>

#include "matrices/year_state.hpp"
#include "record/out_stream.hpp"
#include "screening/marginals.hpp"

namespace screening {

// One location taken by the empty-cell screening, in the order taken, with
// what the pass that chose it saw: enough to say in words why this location
// and not another, and to check it against the tables.
struct Elimination {
  std::int32_t location = 0;                  // number in the PRX file, from 1
  std::int32_t g_com = 0, l_com = 0, y_com = 0;  // marginals of the pass that chose it, as listed
  std::int32_t empty_cells = 0;  // its empty cells with locations still retained when it was taken
  // Locations retained when the pass began; the location is taken when its
  // y_com is below this less one.
  std::int32_t retained = 0;
  // False for a location read without comparisons that gained some when the
  // marginals were summed after an earlier elimination: it was never counted
  // among the retained ones.
  bool was_retained = true;
  // The candidates of the pass: y_com not 0 and at most MAXL + 1, g_com at
  // most 132000. The fewest y_com among them, how many have it, and the
  // first of them by number.
  std::int32_t candidates = 0;
  std::int32_t fewest_y_com = 0, fewest_count = 0, fewest_first = 0;
  // When that first one was passed over (its g_com above that of the
  // location held when it was reached): the location then held and its g_com.
  std::int32_t passed_for = 0, passed_for_g_com = 0;
  // Candidates with exactly the chosen location's y_com and g_com, itself
  // included: of these the highest-numbered is taken.
  std::int32_t same_counts = 0;
};

// Takes out, one a pass, the location chosen by a running comparison of
// year and then genotype comparisons while its year comparisons are below
// the retained count less one; lists each in the ELM file and clears its row
// and column in all four triangles. `taken` is emptied and receives the
// eliminations in the order taken, with what each pass saw of its
// candidates; reserved by the caller for MAXL entries, it never grows.
// `wrapped`, when given, receives the marginals whose recomputed sums went
// beyond the 32-bit counts (screening/marginals.hpp).
void eliminate_empty_cells(matrices::YearState& year, std::span<const record::Name> locations,
                           record::OutStream& elm, std::vector<Elimination>& taken,
                           std::vector<WrappedMarginal>* wrapped = nullptr);

}  // namespace screening
