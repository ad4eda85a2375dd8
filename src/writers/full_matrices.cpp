/*
 * Writes a year's matrices at full size, dropped locations included, so it must run before
 * pack_retained overwrites the same triangles in place.
 */
#include "writers/full_matrices.hpp"

#include "writers/rows.hpp"

namespace writers {

namespace {

const record::Layout COUNT{"I4"};
// Row 12 takes two records, ten values and then two.
const record::Layout PROXIMITY_ROW{"I4, I7, (T12, 10E16.8)"};

}  // namespace

void write_full_matrices(const matrices::YearState& year, record::OutStream& mae) {
  mae.write(COUNT, {year.retained});
  for (std::int32_t i = 1; i <= year.maxl; ++i)
    mae.write(PROXIMITY_ROW, {i, year.status[i - 1],
                              year.proximity.subspan(matrices::row_start(i), static_cast<std::size_t>(i))});
  write_count_rows(year.genotype, year.maxl, mae);
  write_count_rows(year.location, year.maxl, mae);
  write_count_rows(year.year, year.maxl, mae);
}

}  // namespace writers
