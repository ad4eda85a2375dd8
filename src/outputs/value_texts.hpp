#pragma once
// Each value of a block's triangle as the CSV outputs write it: the
// shortest text that reads back to the value, "NA" for an empty cell (one
// without year comparisons), each followed by the comma that ends its field.
// Made once a block for every output that writes the values (the pairs
// table and the matrix files), as the groups are made once for those that
// show them: formatting the values is most of what those outputs cost.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "job/snapshot.hpp"

namespace outputs {

class ValueTexts {
 public:
  // Bytes past the last text that may be read, so that a short text can be
  // copied by one fixed-size move.
  static constexpr std::size_t kPadding = 32;

  // The texts of every cell between two different locations of the block's
  // `locations` x `locations` triangle.
  void make(const job::Snapshot& year, std::int32_t locations);
  // The same in parts, so that they can be made side by side: begin() with
  // the number of parts, then make_part() each of them, in any order and
  // each on one thread.
  void begin(std::int32_t locations, std::size_t parts);
  void make_part(const job::Snapshot& year, std::size_t part);

  // The texts of row i's cells (i, first) to (i, last), first <= last < i,
  // side by side, each with its comma.
  std::string_view run(std::int32_t i, std::int32_t first, std::int32_t last) const;
  // Cell (i, j), j < i, with its comma.
  std::string_view cell(std::int32_t i, std::int32_t j) const { return run(i, j, j); }

 private:
  // Row i's texts start at row_at_[i - 1]; the cell at packed position c
  // starts cell_at_[c] bytes into its row, and the row's diagonal position
  // holds where the row's texts end. Offsets within a row stay small
  // whatever the number of locations.
  std::unique_ptr<char[]> text_;
  std::size_t capacity_ = 0;
  // Each part's first row, and one past its last; a part's texts begin where
  // the longest texts of the rows before it would end.
  std::vector<std::size_t> part_rows_;
  std::vector<std::size_t> row_at_;
  std::vector<std::uint32_t> cell_at_;
};

}  // namespace outputs
