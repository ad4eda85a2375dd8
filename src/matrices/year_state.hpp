#pragma once
// A year's state as the per-year steps see it: views over the job's fixed
// workspace, never storage of their own.

#include <cstdint>

#include "matrices/triangle.hpp"

namespace matrices {

// One of the three comparison counts: the packed triangle of its cells and
// each location's marginal (its sum over the other locations).
struct CountTriangle {
  Ints cells;
  Ints marginal;
};

struct YearState {
  std::int32_t maxl = 0;      // MAXL, the locations of the job
  Reals proximity;            // PII: summed, then averaged and transformed
  CountTriangle genotype;     // EII and g_com
  CountTriangle location;     // ZII and l_com
  CountTriangle year;         // KII and y_com
  Ints status;                // LFLAG: 1 retained, 0 eliminated, -1 no comparisons
  std::int32_t retained = 0;  // NLC

  // NTM, the cells of each triangle.
  std::size_t cells() const { return row_start(std::int64_t{maxl} + 1); }
};

// The name tables of the NAQ file, and the second location table the
// reduction packs in place.
struct NameTables {
  Names years, locations, genotypes, locations2;
};

}  // namespace matrices
