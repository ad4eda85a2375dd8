#pragma once
// What the sites layer reads of a block's cells: whether a cell holds a
// value, the retained locations, and the distance the clustering works on.

#include <cmath>
#include <cstdint>
#include <vector>

#include "job/snapshot.hpp"

namespace sites {

// Whether cell c of the block holds a value: it has year comparisons (and
// the value is a number).
inline bool has_value(const job::Snapshot& year, std::size_t c) {
  return year.year_counts[c] != 0 && std::isfinite(year.values[c]);
}

// The distance between two sites the clustering works on: the SED itself,
// or 1 - r.
inline double distance(double value, bool sed) { return sed ? value : 1.0 - value; }

// The locations retained in the block, ascending, into `out`.
void retained_locations(const job::Snapshot& year, std::vector<std::int32_t>& out);

}  // namespace sites
