#pragma once
// What the added outputs (the CSV tables and the HTML report) see of each
// screened year: read-only views filled by the job driver. The three files
// of the job never depend on these.

#include <cstdint>
#include <span>

#include "record/values.hpp"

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

// One year block after screening. Triangles are packed by rows, diagonal
// included (matrices/triangle.hpp); vectors have one entry per location.
struct ScreenedYear {
  std::int32_t block = 0;  // the block's place in the PRX file, from 1
  std::int32_t year = 0;   // the year index the block was read with
  record::Name year_name{};
  // After averaging and the optional transforms, before screening cleared
  // anything.
  std::span<const double> values;
  // The three comparison counts of each cell as read from the PRX file; a
  // cell without year comparisons is empty.
  std::span<const std::int32_t> genotype_counts, location_counts, year_counts;
  // After screening: 1 retained, 0 eliminated, -1 no comparisons.
  std::span<const std::int32_t> status;
  // The marginal frequencies after screening, as in the MAE file and ELM listing.
  std::span<const std::int32_t> g_com, l_com, y_com;
  std::span<const Elimination> eliminations;
  std::int32_t retained = 0;  // NLC
};

}  // namespace screening
