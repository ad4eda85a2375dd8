#include "tables/locations_table.hpp"

#include <algorithm>
#include <iterator>
#include <string_view>

#include <fmt/compile.h>
#include <fmt/format.h>

#include "matrices/triangle.hpp"
#include "tables/csv.hpp"

namespace tables {

namespace {

constexpr std::string_view kHeader =
    "year,year_index,block,loc,loc_name,status,elimination_order,empty_cells,decided_g_com,decided_l_com,"
    "decided_y_com,reason,g_com,l_com,y_com,years_tested,own_r,partners,mean_value,min_value,max_value,nearest,"
    "nearest_name,label,group\n";

std::string_view status_word(std::int32_t status) {
  if (status > 0) return "retained";
  if (status == 0) return "eliminated";
  return "no_comparisons";
}

// A value the row has (its own r, a partners' r): as append_real writes it.
void append_value_field(std::string& text, double v) {
  char value[kMaxNumber];
  text.append(value, append_real(value, v));
  text += ',';
}

}  // namespace

void LocationsTable::begin(const job::JobFacts& job) {
  maxl_ = job.dims.maxl < 0 ? 0 : job.dims.maxl;
  sed_ = job.options.measure() == matrices::Measure::Sed;
  fields_.make(job.locations, maxl_, job.location_names);
  names_ = job.locations;
  rows_.begin(maxl_, sed_);
  out_.write_bytes(kHeader);
  header_written_ = true;
}

std::int64_t LocationsTable::memory_bytes(const matrices::Dimensions& dims) const {
  const std::int64_t L = std::max<std::int64_t>(dims.maxl, 0);
  // The fields, the labels, and per location its order, group, label's
  // place, retained place and partners; the piece of rows gathering.
  const std::int64_t per_location = 4 * 4 + static_cast<std::int64_t>(sizeof(Partners)) + 32 + 2 * 256 + 16;
  return LocationFields::memory_bytes(L) + L * per_location + static_cast<std::int64_t>(Lines::kPiece) + 8192;
}

void LocationsTable::end(const outputs::JobEnd&) {
  if (!header_written_) out_.write_bytes(kHeader);
}

void LocationsTable::year(const outputs::Block& block) {
  const job::Snapshot& y = block.snapshot;
  check_snapshot(y, maxl_);
  prefix_ = block_prefix(y);
  rows_.take(block, fields_);
  for (std::int32_t k = 1; k <= maxl_; ++k) {
    row_.clear();
    append_row(y, k);
    lines_.put_line(row_);
  }
  lines_.flush();
}

void LocationsTable::append_row(const job::Snapshot& y, std::int32_t k) {
  const auto at = static_cast<std::size_t>(k - 1);
  std::string& text = row_;
  text += prefix_;
  text += fields_.field(k);
  text += status_word(y.status[at]);
  text += ',';
  const std::int32_t order = rows_.elimination_order(k);
  if (order > 0 && !y.screening_wrapped) {
    append_elimination(rows_.elimination(k), order);
  } else if (order > 0) {
    // The counts that decided it went beyond 32 bits: only the order and
    // the empty cells are known as the screening saw them.
    const screening::Elimination& e = rows_.elimination(k);
    fmt::format_to(std::back_inserter(text), FMT_COMPILE("{},{},NA,NA,NA,"), order, e.empty_cells);
    append_csv_text(text, elimination_reason(e, names_, true));
  } else {
    text += "NA,NA,NA,NA,NA,NA";
  }
  const std::size_t own = matrices::cell(k, k);
  fmt::format_to(std::back_inserter(text), FMT_COMPILE(",{},{},{},{},"), job::true_marginal(y, 0, k),
                 job::true_marginal(y, 1, k), job::true_marginal(y, 2, k), y.year_counts[own]);
  if (y.year_counts[own] == 0) {
    text += "NA,";
  } else {
    append_value_field(text, y.values[own]);
  }
  append_partners(rows_.partners(k));
  if (const std::string* label = rows_.label(k)) {
    append_csv_text(text, *label);
    text += ',';
  } else {
    text += "NA,";
  }
  if (rows_.group(k) > 0) {
    fmt::format_to(std::back_inserter(text), FMT_COMPILE("{}\n"), rows_.group(k));
  } else {
    text += "NA\n";
  }
}

void LocationsTable::append_elimination(const screening::Elimination& e, std::int32_t order) {
  std::string& text = row_;
  fmt::format_to(std::back_inserter(text), FMT_COMPILE("{},{},{},{},{},"), order, e.empty_cells, e.g_com, e.l_com,
                 e.y_com);
  append_csv_text(text, elimination_reason(e, names_, false));
}

void LocationsTable::append_partners(const Partners& q) {
  std::string& text = row_;
  fmt::format_to(std::back_inserter(text), FMT_COMPILE("{},"), q.count);
  if (q.count == 0) {
    text += "NA,NA,NA,NA,NA,";
    return;
  }
  append_value_field(text, q.mean());
  if (q.nearest == 0) {
    text += "NA,NA,NA,NA,";
    return;
  }
  append_value_field(text, q.min);
  append_value_field(text, q.max);
  fmt::format_to(std::back_inserter(text), FMT_COMPILE("{},{},"), q.nearest, fields_.name(q.nearest));
}

}  // namespace tables
