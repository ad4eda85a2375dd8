#pragma once
// <base>.locations.csv (version 3): one row per location and year block,
// telling what the screening did with it (its status, when and why it was
// eliminated, its marginals after screening), its own cell (the years it
// was tested, its own value), how it relates to the locations that stayed,
// its label in the block's matrix file and its group of similar sites.

#include <cstdint>
#include <span>
#include <string>

#include "outputs/added_output.hpp"
#include "record/out_stream.hpp"
#include "tables/lines.hpp"
#include "tables/location_fields.hpp"
#include "tables/location_rows.hpp"

namespace tables {

class LocationsTable final : public outputs::AddedOutput {
 public:
  explicit LocationsTable(record::OutStream& out) : out_(out) { lines_.attach(out); }

  bool shows_groups() const override { return true; }
  bool shows_tree() const override { return false; }
  std::int64_t memory_bytes(const matrices::Dimensions& dims) const override;
  // The header row.
  void begin(const job::JobFacts& job) override;
  // The rows of one block.
  void year(const outputs::Block& block) override;
  // A refused job, which showed no block, gets the header row alone.
  void end(const outputs::JobEnd& end) override;

 private:
  void append_row(const job::Snapshot& y, std::int32_t k);
  void append_elimination(const screening::Elimination& e, std::int32_t order);
  void append_partners(const Partners& p);

  record::OutStream& out_;
  Lines lines_;
  LocationFields fields_;
  std::span<const record::Name> names_;
  std::int32_t maxl_ = 0;
  bool sed_ = false;
  bool header_written_ = false;
  // Per block, reused: what the block says of each location, and the
  // block's leading fields.
  LocationRows rows_;
  std::string prefix_, row_;
};

}  // namespace tables
