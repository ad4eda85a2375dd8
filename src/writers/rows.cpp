/*
 * Writes the leading rows of a packed lower triangle; row i holds i counts, so row 30 needs a
 * second record.
 */
#include "writers/rows.hpp"

namespace writers {

namespace {

const record::Layout COUNT_ROW{"I4, I7, (T12, 28I6)"};

}  // namespace

void write_count_rows(const matrices::CountTriangle& counts, std::int32_t rows, record::OutStream& out) {
  for (std::int32_t i = 1; i <= rows; ++i)
    out.write(COUNT_ROW, {i, counts.marginal[i - 1],
                          counts.cells.subspan(matrices::row_start(i), static_cast<std::size_t>(i))});
}

}  // namespace writers
