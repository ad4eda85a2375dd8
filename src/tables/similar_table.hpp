#pragma once
// <base>.similar.csv: every similar pair of every year block (the rule of
// sites/evidence.hpp), whether or not both of its locations are retained,
// with its evidence; one row per pair and block in the order of the pairs
// table. A job whose values are SEDs as read lists pairs only with
// --similar-sed.

#include <cstdint>
#include <string>

#include "outputs/added_output.hpp"
#include "record/out_stream.hpp"
#include "tables/lines.hpp"
#include "tables/location_fields.hpp"

namespace tables {

class SimilarTable final : public outputs::AddedOutput {
 public:
  explicit SimilarTable(record::OutStream& out) : out_(out) { lines_.attach(out); }

  std::int64_t memory_bytes(const matrices::Dimensions& dims) const override;
  void begin(const job::JobFacts& job) override;
  void year(const outputs::Block& block) override;
  // A refused job, which showed no block, gets the header row alone.
  void end(const outputs::JobEnd& end) override;

 private:
  void append_row(const outputs::Block& block, std::int32_t i, std::int32_t j, std::size_t c);

  record::OutStream& out_;
  Lines lines_;
  LocationFields fields_;
  std::int32_t maxl_ = 0;
  bool sed_ = false;
  bool header_written_ = false;
  std::string prefix_, row_;
};

}  // namespace tables
