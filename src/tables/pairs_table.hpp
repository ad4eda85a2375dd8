#pragma once
// <base>.pairs.csv (version 2): one row per cell between two different
// locations of each year block, with its value after averaging and the
// transforms, its three counts as read and whether both locations are
// retained.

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
  // The header row.
  void begin(const job::JobFacts& job) override;
  // The rows of one block.
  void year(const outputs::Block& block) override;
  // A refused job, which showed no block, gets the header row alone.
  void end(const outputs::JobEnd& end) override;

 private:
  record::OutStream& out_;
  Lines lines_;
  LocationFields fields_;
  std::int32_t maxl_ = 0;
  bool sed_ = false;
  bool header_written_ = false;
};

}  // namespace tables
