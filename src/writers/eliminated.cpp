/*
 * Writes a year's retained count, then the proximity and count rows of every location from 1 to
 * maxl, dropped ones included, reading each row from a packed lower triangle.
 */
#include "writers/eliminated.hpp"

#include "writers/rows.hpp"

namespace writers {

// Number and marginal fill columns 1 to 11; a row of 30 counts puts 28 on its first record and 2
// on the next.
const record::Layout COUNT_ROW{"I4, I7, (T12, 28I6)"};

namespace {

const record::Layout COUNT{"I4"};
const record::Layout PROXIMITY_ROW{"I4, I7, (T12, 10E16.8)"};

void write_count_rows(const matrices::CountTriangle& counts, std::int32_t maxl, record::OutStream& mae) {
  for (std::int32_t i = 1; i <= maxl; ++i)
    mae.write(COUNT_ROW, {i, counts.marginal[i - 1],
                          counts.cells.subspan(matrices::row_start(i), static_cast<std::size_t>(i))});
}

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
