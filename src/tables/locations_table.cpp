#include "tables/locations_table.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <stdexcept>
#include <string_view>

#include <fmt/compile.h>
#include <fmt/format.h>

#include "matrices/triangle.hpp"
#include "record/text.hpp"
#include "sites/cells.hpp"
#include "sites/reasons.hpp"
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

void append_real_field(std::string& text, double v) {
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
  const auto L = static_cast<std::size_t>(maxl_);
  order_.assign(L, 0);
  group_.assign(L, 0);
  label_at_.assign(L, 0);
  partners_.assign(L, Partners{});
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
  number_groups(block.groups);
  number_eliminations(y);
  gather_partners(y);
  label_retained(y);
  for (std::int32_t k = 1; k <= maxl_; ++k) {
    row_.clear();
    append_row(y, k);
    lines_.put_line(row_);
  }
  lines_.flush();
}

void LocationsTable::number_groups(const sites::BlockGroups& groups) {
  std::fill(group_.begin(), group_.end(), 0);
  for (std::size_t k = 0; k < groups.locations.size(); ++k)
    group_[static_cast<std::size_t>(groups.locations[k] - 1)] = groups.group[k];
}

// Each retained location's label in the block's matrix file.
void LocationsTable::label_retained(const job::Snapshot& y) {
  sites::retained_locations(y, retained_);
  matrix_labels(fields_, retained_, labels_);
  std::fill(label_at_.begin(), label_at_.end(), 0);
  for (std::size_t a = 0; a < retained_.size(); ++a)
    label_at_[static_cast<std::size_t>(retained_[a] - 1)] = static_cast<std::int32_t>(a + 1);
}

void LocationsTable::number_eliminations(const job::Snapshot& y) {
  std::fill(order_.begin(), order_.end(), 0);
  for (std::size_t k = 0; k < y.eliminations.size(); ++k) {
    const std::int32_t loc = y.eliminations[k].location;
    if (loc < 1 || loc > maxl_) throw std::logic_error("elimination of a location that is not in the job");
    order_[static_cast<std::size_t>(loc - 1)] = static_cast<std::int32_t>(k + 1);
  }
}

// One pass over the triangle by rows: the partners of each location are met
// in increasing order of their numbers, so that the first of equally near
// partners is the lowest-numbered one and sums are taken in a fixed order.
void LocationsTable::gather_partners(const job::Snapshot& y) {
  std::fill(partners_.begin(), partners_.end(), Partners{});
  const bool sed = sed_;
  auto take = [sed](Partners& p, std::int32_t partner, double v) {
    ++p.count;
    p.sum += v;
    if (std::isnan(v)) return;  // not comparable: no minimum, maximum or nearest
    if (p.nearest == 0) {
      p.min = p.max = p.best = v;
      p.nearest = partner;
      return;
    }
    if (v < p.min) p.min = v;
    if (v > p.max) p.max = v;
    if (sed ? v < p.best : v > p.best) {
      p.best = v;
      p.nearest = partner;
    }
  };
  for (std::int32_t i = 2; i <= maxl_; ++i) {
    const std::size_t start = matrices::row_start(i);
    const bool i_retained = y.status[static_cast<std::size_t>(i - 1)] > 0;
    Partners& pi = partners_[static_cast<std::size_t>(i - 1)];
    for (std::int32_t j = 1; j < i; ++j) {
      const std::size_t c = start + static_cast<std::size_t>(j - 1);
      if (y.year_counts[c] == 0) continue;
      const double v = y.values[c];
      if (y.status[static_cast<std::size_t>(j - 1)] > 0) take(pi, j, v);
      if (i_retained) take(partners_[static_cast<std::size_t>(j - 1)], i, v);
    }
  }
}

void LocationsTable::append_row(const job::Snapshot& y, std::int32_t k) {
  const auto at = static_cast<std::size_t>(k - 1);
  std::string& text = row_;
  text += prefix_;
  text += fields_.field(k);
  text += status_word(y.status[at]);
  text += ',';
  if (order_[at] > 0 && !y.screening_wrapped) {
    append_elimination(y.eliminations[static_cast<std::size_t>(order_[at] - 1)], order_[at]);
  } else if (order_[at] > 0) {
    // The counts that decided it went beyond 32 bits: only the order and
    // the empty cells are known as the screening saw them.
    const screening::Elimination& e = y.eliminations[static_cast<std::size_t>(order_[at] - 1)];
    fmt::format_to(std::back_inserter(text), FMT_COMPILE("{},{},NA,NA,NA,"), order_[at], e.empty_cells);
    sentence_.clear();
    sites::append_reason(sentence_, e, names_);
    append_csv_text(text, sentence_);
  } else {
    text += "NA,NA,NA,NA,NA,NA";
  }
  const std::size_t own = matrices::cell(k, k);
  fmt::format_to(std::back_inserter(text), FMT_COMPILE(",{},{},{},{},"), job::true_marginal(y, 0, k),
                 job::true_marginal(y, 1, k), job::true_marginal(y, 2, k), y.year_counts[own]);
  if (y.year_counts[own] == 0) {
    text += "NA,";
  } else {
    append_real_field(text, y.values[own]);
  }
  append_partners(partners_[at]);
  if (label_at_[at] > 0) {
    append_csv_text(text, labels_[static_cast<std::size_t>(label_at_[at] - 1)]);
    text += ',';
  } else {
    text += "NA,";
  }
  if (group_[at] > 0) {
    fmt::format_to(std::back_inserter(text), FMT_COMPILE("{}\n"), group_[at]);
  } else {
    text += "NA\n";
  }
}

void LocationsTable::append_elimination(const screening::Elimination& e, std::int32_t order) {
  std::string& text = row_;
  fmt::format_to(std::back_inserter(text), FMT_COMPILE("{},{},{},{},{},"), order, e.empty_cells, e.g_com, e.l_com,
                 e.y_com);
  sentence_.clear();
  sites::append_reason(sentence_, e, names_);
  append_csv_text(text, record::cell_text(sentence_));
}

void LocationsTable::append_partners(const Partners& q) {
  std::string& text = row_;
  fmt::format_to(std::back_inserter(text), FMT_COMPILE("{},"), q.count);
  if (q.count == 0) {
    text += "NA,NA,NA,NA,NA,";
    return;
  }
  append_real_field(text, q.sum / q.count);
  if (q.nearest == 0) {
    text += "NA,NA,NA,NA,";
    return;
  }
  append_real_field(text, q.min);
  append_real_field(text, q.max);
  fmt::format_to(std::back_inserter(text), FMT_COMPILE("{},{},"), q.nearest, fields_.name(q.nearest));
}

}  // namespace tables
