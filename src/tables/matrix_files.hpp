#pragma once
// <base>.matrix-<block>.csv, one for each year block: the block's reduced
// matrix (its retained locations, as in the EMA file), square and labelled,
// ready for clustering: 0 (SED) or 1 (r) on the diagonal, NA for an empty
// cell, the value of the pairs table elsewhere; labelled as
// tables::matrix_labels says.

#include <cstdint>
#include <string>
#include <vector>

#include "outputs/added_output.hpp"
#include "tables/lines.hpp"
#include "tables/location_fields.hpp"

namespace tables {

class MatrixFiles final : public outputs::AddedOutput {
 public:
  // Each block's file is opened through `files`.
  explicit MatrixFiles(outputs::OutputFiles& files) : files_(files) {}

  bool writes_values() const override { return true; }
  std::int64_t memory_bytes(const matrices::Dimensions& dims) const override;
  void begin(const job::JobFacts& job) override;
  void year(const outputs::Block& block) override;
  void end(const outputs::JobEnd&) override {}

 private:
  void label_retained();
  void append_header();
  void append_row(std::size_t a, const outputs::ValueTexts& texts);

  outputs::OutputFiles& files_;
  Lines lines_;
  LocationFields fields_;
  std::int32_t maxl_ = 0;
  bool sed_ = false;
  // Per block, reused: the retained locations and their labels as CSV
  // fields.
  std::vector<std::int32_t> retained_;
  std::vector<std::string> labels_, plain_;
};

}  // namespace tables
