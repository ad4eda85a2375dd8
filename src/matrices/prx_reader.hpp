#pragma once
// One year block of the PRX file: the summed proximities and the three
// comparison-count triangles, each count row led by its location's marginal.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "matrices/year_state.hpp"
#include "record/in_stream.hpp"

namespace matrices {

// The matrices of a year block, in the order they are read: proximities,
// then genotype, location and year comparisons.
enum class BlockMatrix : std::uint8_t { PII, EII, ZII, KII };

// A matrix as messages name it: "the proximities (PII)", "the year
// comparisons (KII)".
std::string_view matrix_words(BlockMatrix m);
// The marginal that leads each row of a count matrix: "g_com", "l_com",
// "y_com"; empty for the proximities, which have none.
std::string_view marginal_name(BlockMatrix m);

// A row whose record went on with values after the row was filled: what the
// read left unread is ignored, and is most often a mistake in the file.
struct LeftOverRow {
  BlockMatrix matrix = BlockMatrix::PII;
  std::int32_t row = 0;
  std::int64_t record = 0;  // the record of the row's last value
  std::string left;         // what was left (its first 60 characters)
};

// A proximity row holding a value that a comma between digits split in two:
// most likely a decimal comma.
struct CommaRow {
  std::int32_t row = 0;
  std::int64_t record = 0;
  std::string text;          // as written, "5,419161"
  std::size_t comma = 0;     // where the comma stands in it
  bool second_read = false;  // the digits after the comma were read as the next value
};

// What a read of a year block found beside the values.
// A value a row's read left without one (a null value: two commas, a
// leading comma, r*, or a slash that ends the row early): it stays 0.
struct UnfilledCell {
  BlockMatrix matrix = BlockMatrix::PII;
  std::int32_t row = 0;
  std::int32_t column = 0;  // the cell (row, column); 0 for the row's marginal
  std::int64_t record = 0;  // of the null value or slash
  std::string text;         // the null value or slash, as written
};

struct BlockFindings {
  std::optional<UnfilledCell> first_unfilled;  // the first such value in file order
  std::int64_t unfilled = 0;                   // all values of the block left so
  std::optional<LeftOverRow> first_left_over;  // the first such row in file order
  std::int64_t left_over_rows = 0;             // all such rows of the block
  std::optional<CommaRow> first_comma;         // the first such row in file order
  std::int64_t comma_rows = 0;                 // all such rows of the block
};

// Reads one year block of the PRX file When `row_records` is given
// (4 * MAXL of it), it receives the record on which each row began: row i of
// matrix m (PII 0 to KII 3) at m * MAXL + i - 1. A row whose value has the
// form of a decimal comma is noted as such, and not for the values it left
// over. A file that ends inside the block is a fatal end of file that names
// the matrix, the row and how much of it was there.
BlockFindings read_year_block(record::InStream& prx, YearState& year, std::span<std::int64_t> row_records = {});

}  // namespace matrices
