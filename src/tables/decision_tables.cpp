#include "tables/decision_tables.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string_view>

#include <fmt/compile.h>
#include <fmt/format.h>

#include "tables/csv.hpp"

namespace tables {

namespace {

constexpr std::string_view kDropOrderHeader =
    "year,year_index,block,step,loc,loc_name,nearest,nearest_name,r,r_low,r_high,n_genotypes,n_years,similar,"
    "coverage,smallest_cover,sites_kept\n";
constexpr std::string_view kKeepHeader =
    "year,year_index,block,loc,loc_name,nearest,nearest_name,r,r_low,r_high,n_genotypes,n_years,similar,"
    "coverage,smallest_cover,sites_kept\n";

}  // namespace

void CoverRows::begin(const job::JobFacts& job) {
  maxl_ = job.dims.maxl < 0 ? 0 : job.dims.maxl;
  fields_.make(job.locations, maxl_, job.location_names);
}

std::int64_t CoverRows::memory_bytes(const matrices::Dimensions& dims) const {
  const std::int64_t L = std::max<std::int64_t>(dims.maxl, 0);
  return LocationFields::memory_bytes(L) + static_cast<std::int64_t>(Lines::kPiece) + 3 * 4096;
}

void CoverRows::year(const outputs::Block& block) { prefix_ = block_prefix(block.snapshot); }

std::int32_t sites_kept(const sites::Decision& d, const sites::CoverRow& row, bool steps) {
  if (steps) return static_cast<std::int32_t>(d.retained.size()) - row.step;
  return d.kept ? static_cast<std::int32_t>(d.kept->size()) : 0;
}

void CoverRows::write(std::string_view header, const sites::Decision* d, bool steps) {
  out_.write_bytes(header);
  if (d != nullptr && (steps || d->kept.has_value())) {
    for (const sites::CoverRow& row : steps ? d->order : d->keep) append_row(row, steps, sites_kept(*d, row, steps));
  }
  lines_.flush();
}

void CoverRows::append_row(const sites::CoverRow& row, bool steps, std::int32_t sites_kept) {
  std::string& text = row_;
  text = prefix_;
  if (steps) fmt::format_to(std::back_inserter(text), FMT_COMPILE("{},"), row.step);
  text += fields_.field(row.site);
  if (row.nearest > 0) {
    text += fields_.field(row.nearest);
    append_real_field(text, row.evidence.r);
    append_real_field(text, row.evidence.interval.low);
    append_real_field(text, row.evidence.interval.high);
    fmt::format_to(std::back_inserter(text), FMT_COMPILE("{},{},"), row.evidence.n, row.evidence.y);
  } else {
    text += "NA,NA,NA,NA,NA,NA,NA,";
  }
  text += row.similar ? "1," : "0,";
  append_real_field(text, row.coverage);
  append_real_field(text, row.smallest_cover);
  fmt::format_to(std::back_inserter(text), FMT_COMPILE("{}\n"), sites_kept);
  lines_.put_line(text);
}

void DropOrderTable::end(const outputs::JobEnd& end) { write(kDropOrderHeader, end.decision, true); }

void KeepTable::end(const outputs::JobEnd& end) { write(kKeepHeader, end.decision, false); }

}  // namespace tables
