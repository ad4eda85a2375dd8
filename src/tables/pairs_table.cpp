#include "tables/pairs_table.hpp"

#include <string_view>

#include <fmt/compile.h>
#include <fmt/format.h>

#include "matrices/triangle.hpp"
#include "tables/csv.hpp"

namespace tables {

namespace {

constexpr std::string_view kHeader =
    "year,year_index,block,loc1,loc1_name,loc2,loc2_name,measure,value,n_genotypes,n_locations,n_years,"
    "in_reduced\n";

}  // namespace

void PairsTable::begin(const job::JobFacts& job) {
  maxl_ = job.dims.maxl < 0 ? 0 : job.dims.maxl;
  sed_ = job.options.measure() == matrices::Measure::Sed;
  fields_.make(job.locations, maxl_);
  out_.write_bytes(kHeader);
  header_written_ = true;
}

void PairsTable::end(const outputs::JobEnd&) {
  if (!header_written_) out_.write_bytes(kHeader);
}

// Rows in the order of the packed triangle, by the second location and then
// the first: the order of the PRX and EMA rows, in which the four triangles
// are read straight through. What is the same for a whole row of the
// triangle (the block, the second location, the measure) is put together
// once.
void PairsTable::year(const outputs::Block& block) {
  static_assert(outputs::ValueTexts::kPadding >= kSlack);
  const job::Snapshot& y = block.snapshot;
  check_snapshot(y, maxl_);
  std::string prefix = block_prefix(y);
  const std::size_t prefix_length = prefix.size();
  prefix.append(kSlack, '\0');
  const std::string_view block_fields(prefix.data(), prefix_length);
  std::string row;
  for (std::int32_t i = 2; i <= maxl_; ++i) {
    row.assign(fields_.field(i));
    row += sed_ ? "sed," : "r,";
    const std::size_t row_length = row.size();
    row.append(kSlack, '\0');
    const std::string_view row_fields(row.data(), row_length);
    const bool i_retained = y.status[static_cast<std::size_t>(i - 1)] > 0;
    std::size_t c = matrices::row_start(i);
    for (std::int32_t j = 1; j < i; ++j, ++c) {
      char* p = lines_.begin_line(Lines::kLongestTableLine);
      p = put_short(p, block_fields);
      p = put_short(p, fields_.field(j));
      p = put_short(p, row_fields);
      p = put_short(p, block.texts.cell(i, j));
      p = fmt::format_to(p, FMT_COMPILE("{},{},{},"), y.genotype_counts[c], y.location_counts[c], y.year_counts[c]);
      *p++ = i_retained && y.status[static_cast<std::size_t>(j - 1)] > 0 ? '1' : '0';
      *p++ = '\n';
      lines_.end_line(p);
    }
  }
  lines_.flush();
}

}  // namespace tables
