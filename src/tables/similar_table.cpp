#include "tables/similar_table.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string_view>

#include <fmt/compile.h>
#include <fmt/format.h>

#include "matrices/triangle.hpp"
#include "tables/csv.hpp"

namespace tables {

namespace {

constexpr std::string_view kHeader =
    "year,year_index,block,loc1,loc1_name,loc2,loc2_name,measure,value,r,r_low,r_high,n_genotypes,n_locations,"
    "n_years,year_r,loo_min_r,in_reduced\n";

}  // namespace

void SimilarTable::begin(const job::JobFacts& job) {
  maxl_ = job.dims.maxl < 0 ? 0 : job.dims.maxl;
  sed_ = job.options.measure() == matrices::Measure::Sed;
  fields_.make(job.locations, maxl_, job.location_names);
  out_.write_bytes(kHeader);
  header_written_ = true;
}

void SimilarTable::end(const outputs::JobEnd&) {
  if (!header_written_) out_.write_bytes(kHeader);
}

std::int64_t SimilarTable::memory_bytes(const matrices::Dimensions& dims) const {
  const std::int64_t L = std::max<std::int64_t>(dims.maxl, 0);
  return LocationFields::memory_bytes(L) + static_cast<std::int64_t>(Lines::kPiece) + 3 * 4096;
}

void SimilarTable::year(const outputs::Block& block) {
  const job::Snapshot& y = block.snapshot;
  check_snapshot(y, maxl_);
  prefix_ = block_prefix(y);
  const std::span<const std::uint8_t> similar = block.evidence.similar();
  for (std::int32_t i = 2; i <= maxl_; ++i) {
    // Most cells are not similar: the search skips to the next that is.
    const auto row = similar.begin() + static_cast<std::ptrdiff_t>(matrices::row_start(i));
    const auto row_end = row + (i - 1);
    for (auto at = std::find(row, row_end, 1); at != row_end; at = std::find(at + 1, row_end, 1)) {
      const auto j = static_cast<std::int32_t>(at - row) + 1;
      append_row(block, i, j, static_cast<std::size_t>(at - similar.begin()));
    }
  }
  lines_.flush();
}

void SimilarTable::append_row(const outputs::Block& block, std::int32_t i, std::int32_t j, std::size_t c) {
  const job::Snapshot& y = block.snapshot;
  const sites::PairEvidence e = block.evidence.cells().pair(c);
  std::string& text = row_;
  text = prefix_;
  text += fields_.field(j);
  text += fields_.field(i);
  text += sed_ ? "sed," : "r,";
  append_real_field(text, y.values[c]);
  append_real_field(text, e.r);
  append_real_field(text, e.interval.low);
  append_real_field(text, e.interval.high);
  fmt::format_to(std::back_inserter(text), FMT_COMPILE("{},{},{},"), y.genotype_counts[c], y.location_counts[c],
                 y.year_counts[c]);
  append_real_field(text, e.year_r);
  append_real_field(text, e.loo_min_r);
  const bool both = y.status[static_cast<std::size_t>(i - 1)] > 0 && y.status[static_cast<std::size_t>(j - 1)] > 0;
  text += both ? "1\n" : "0\n";
  lines_.put_line(text);
}

}  // namespace tables
