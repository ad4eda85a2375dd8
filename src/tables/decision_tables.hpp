#pragma once
// The tables of what the last block, the one that holds all the evidence,
// says about which sites can be dropped (sites/drop_order.hpp):
// <base>.drop-order.csv, the sites dropped one at a time, each with its
// nearest kept site at that moment and what is left covered after the
// step; and with --keep, <base>.keep.csv, each retained site that the
// proposed network leaves out, with its nearest kept site and the
// network's coverage. A job whose values are SEDs as read has no r and no
// drop order: its files hold their header alone.

#include <cstdint>
#include <string>
#include <vector>

#include "outputs/added_output.hpp"
#include "record/out_stream.hpp"
#include "tables/lines.hpp"
#include "tables/location_fields.hpp"

namespace tables {

// The sites kept after a step of the drop order (`steps`: the retained
// sites less the step), or with the network proposed.
std::int32_t sites_kept(const sites::Decision& d, const sites::CoverRow& row, bool steps);

// What both tables share: the fields of the locations, the last block's
// leading fields, and the rows of sites with the site that covers them.
class CoverRows : public outputs::AddedOutput {
 public:
  explicit CoverRows(record::OutStream& out) : out_(out) { lines_.attach(out); }

  bool shows_decision() const override { return true; }
  std::int64_t memory_bytes(const matrices::Dimensions& dims) const override;
  void begin(const job::JobFacts& job) override;
  // Keeps the block's leading fields: the last block's lead the rows.
  void year(const outputs::Block& block) override;

 protected:
  // The header, then the rows of the decision `d` (none for a job without
  // blocks): the drop order's, each led by its step (`steps`), or the
  // proposed network's; each with the sites kept after it.
  void write(std::string_view header, const sites::Decision* d, bool steps);

 private:
  void append_row(const sites::CoverRow& row, bool steps, std::int32_t sites_kept);

  record::OutStream& out_;
  Lines lines_;
  LocationFields fields_;
  std::int32_t maxl_ = 0;
  std::string prefix_, row_;
};

class DropOrderTable final : public CoverRows {
 public:
  using CoverRows::CoverRows;
  void end(const outputs::JobEnd& end) override;
};

class KeepTable final : public CoverRows {
 public:
  using CoverRows::CoverRows;
  void end(const outputs::JobEnd& end) override;
};

}  // namespace tables
