#include "matrices/prx_reader.hpp"

#include <algorithm>

namespace matrices {

namespace {

// Count rows: the marginal first, then the row of the triangle.
void read_count_rows(record::InStream& prx, const CountTriangle& counts, std::int32_t maxl) {
  for (std::int64_t i = 1; i <= maxl; ++i)
    prx.read_free({counts.marginal[static_cast<std::size_t>(i - 1)],
                   counts.cells.subspan(row_start(i), static_cast<std::size_t>(i))});
}

void clear(const CountTriangle& counts, std::size_t ntm, std::size_t maxl) {
  std::fill_n(counts.cells.begin(), ntm, 0);
  std::fill_n(counts.marginal.begin(), maxl, 0);
}

}  // namespace

void read_year_block(record::InStream& prx, YearState& year) {
  // Whatever a row leaves unread (a null value, a slash) is 0, never a value
  // of the previous year block.
  const std::size_t ntm = year.cells();
  const std::size_t L = static_cast<std::size_t>(year.maxl);
  std::fill_n(year.proximity.begin(), ntm, 0.0);
  clear(year.genotype, ntm, L);
  clear(year.location, ntm, L);
  clear(year.year, ntm, L);

  for (std::int64_t i = 1; i <= year.maxl; ++i)
    prx.read_free({year.proximity.subspan(row_start(i), static_cast<std::size_t>(i))});
  read_count_rows(prx, year.genotype, year.maxl);
  read_count_rows(prx, year.location, year.maxl);
  read_count_rows(prx, year.year, year.maxl);
}

}  // namespace matrices
