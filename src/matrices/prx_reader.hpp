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

// A row whose record went on with values after the row was filled: what the
// read left unread is ignored, and is most often a mistake in the file.
struct LeftOverRow {
  BlockMatrix matrix = BlockMatrix::PII;
  std::int32_t row = 0;
  std::int64_t record = 0;   // the record of the row's last value
  std::string last_value;    // that value as written (its first 24 characters)
  bool after_comma = false;  // a comma stood between it and what was left
  std::string left;          // what was left (its first 60 characters)
};

// What a read of a year block found beside the values.
struct BlockFindings {
  std::optional<LeftOverRow> first_left_over;  // the first such row in file order
  std::int64_t left_over_rows = 0;             // all such rows of the block
};

// Reads one year block of the PRX file When `row_records` is given
// (4 * MAXL of it), it receives the record on which each row began: row i of
// matrix m (PII 0 to KII 3) at m * MAXL + i - 1.
BlockFindings read_year_block(record::InStream& prx, YearState& year, std::span<std::int64_t> row_records = {});

}  // namespace matrices
