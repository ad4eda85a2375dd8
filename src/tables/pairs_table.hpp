#pragma once
// <base>.pairs.csv (version 3): one row per cell between two different
// locations of each year block, with its value after averaging and the
// transforms, its three counts as read, whether both locations are
// retained, and the evidence of the pair (sites/evidence.hpp): r with its
// 95 % interval, the year's own r, the smallest r with one year left out,
// and whether the pair is similar.

#include <cstdint>
#include <string>

#include "outputs/added_output.hpp"
#include "record/out_stream.hpp"
#include "tables/lines.hpp"
#include "tables/location_fields.hpp"

namespace tables {

class PairsTable final : public outputs::AddedOutput {
 public:
  explicit PairsTable(record::OutStream& out) : out_(out) { lines_.attach(out); }

  bool writes_values() const override { return true; }
  std::int64_t memory_bytes(const matrices::Dimensions& dims) const override;
  // The header row.
  void begin(const job::JobFacts& job) override;
  // The rows of one block.
  void year(const outputs::Block& block) override;
  // A refused job, which showed no block, gets the header row alone.
  void end(const outputs::JobEnd& end) override;

 private:
  char* append_evidence(char* p, const outputs::Block& block, std::size_t c, std::string_view value) const;
  // The rows of the block's triangle rows `first` to `end` - 1, each a pair
  // with a location before it; reads only what no piece changes.
  void append_rows(LinePiece& out, const outputs::Block& block, std::string_view block_fields, std::int32_t first,
                   std::int32_t end) const;

  record::OutStream& out_;
  Lines lines_;
  LocationFields fields_;
  std::int32_t maxl_ = 0;
  bool sed_ = false;
  bool header_written_ = false;
  std::size_t longest_field_ = 0;  // of the locations' "k,name," fields
};

}  // namespace tables
