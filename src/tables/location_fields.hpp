#pragma once
// The fields of the tables that name a location or a block, made once: a
// location's "number,name," as the tables lead their rows with it, its name
// alone, its name as the matrix labels start from, and the labels of a
// block's retained locations. A location's name is its full name where the
// job has one (a names.csv beside it), else its name of the NAQ file; every
// name is written as a spreadsheet cell (record::cell_text).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "job/snapshot.hpp"
#include "record/values.hpp"

namespace tables {

// Every text it hands out has kSlack readable bytes past its end.
class LocationFields {
 public:
  // The fields of the first `count` locations of the name table, with their
  // full names where `full_names` has them (by location number - 1); a name
  // table shorter than that is a fault of the program (std::logic_error).
  void make(std::span<const record::Name> locations, std::int32_t count,
            std::span<const std::string> full_names = {});

  // "k,name," for location k (from 1).
  std::string_view field(std::int32_t k) const {
    const auto at = static_cast<std::size_t>(k);
    return std::string_view(text_).substr(field_at_[at - 1], field_at_[at] - field_at_[at - 1]);
  }
  // The name as a CSV field, without the comma after it.
  std::string_view name(std::int32_t k) const {
    const auto at = static_cast<std::size_t>(k);
    return std::string_view(text_).substr(name_at_[at - 1], field_at_[at] - 1 - name_at_[at - 1]);
  }
  // The name without trailing blanks, as valid UTF-8 and a spreadsheet
  // cell, not yet a CSV field.
  const std::string& plain(std::int32_t k) const { return plain_[static_cast<std::size_t>(k - 1)]; }
  // The bytes the fields of `locations` locations hold at most.
  static std::int64_t memory_bytes(std::int64_t locations);

 private:
  std::string text_;
  std::vector<std::size_t> field_at_, name_at_;
  std::vector<std::string> plain_;
};

// The labels of the retained locations (ascending) in a block's matrix
// file, not yet CSV fields: the name, with " (N)" (its number) where two
// retained locations share it or where R and pandas would read it as
// missing (NA, NaN, null, ...), the number alone for a blank name.
void matrix_labels(const LocationFields& fields, std::span<const std::int32_t> retained,
                   std::vector<std::string>& labels);

// A block's "year,year_index,block,", which leads every row of the block.
std::string block_prefix(const job::Snapshot& year);

// Throws std::logic_error when the snapshot is shorter than a job of
// `locations` needs: a fault of the program, never of the input.
void check_snapshot(const job::Snapshot& year, std::int32_t locations);

}  // namespace tables
