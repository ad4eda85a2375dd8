#include "tables/location_rows.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "matrices/triangle.hpp"
#include "record/text.hpp"
#include "sites/cells.hpp"
#include "sites/reasons.hpp"

namespace tables {

void LocationRows::begin(std::int32_t locations, bool sed) {
  maxl_ = std::max(locations, 0);
  sed_ = sed;
  const auto L = static_cast<std::size_t>(maxl_);
  order_.assign(L, 0);
  group_.assign(L, 0);
  label_at_.assign(L, 0);
  partners_.assign(L, Partners{});
}

void LocationRows::take(const outputs::Block& block, const LocationFields& fields) {
  const job::Snapshot& y = block.snapshot;
  eliminations_ = &y.eliminations;
  number_groups(block.groups);
  number_eliminations(y);
  gather_partners(y);
  label_retained(y, fields);
}

void LocationRows::number_groups(const sites::BlockGroups& groups) {
  std::fill(group_.begin(), group_.end(), 0);
  for (std::size_t k = 0; k < groups.locations.size(); ++k)
    group_[static_cast<std::size_t>(groups.locations[k] - 1)] = groups.group[k];
}

// Each retained location's label in the block's matrix file.
void LocationRows::label_retained(const job::Snapshot& y, const LocationFields& fields) {
  sites::retained_locations(y, retained_);
  matrix_labels(fields, retained_, labels_);
  std::fill(label_at_.begin(), label_at_.end(), 0);
  for (std::size_t a = 0; a < retained_.size(); ++a)
    label_at_[static_cast<std::size_t>(retained_[a] - 1)] = static_cast<std::int32_t>(a + 1);
}

void LocationRows::number_eliminations(const job::Snapshot& y) {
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
void LocationRows::gather_partners(const job::Snapshot& y) {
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

std::string elimination_reason(const screening::Elimination& e, std::span<const record::Name> names,
                               bool screening_wrapped) {
  std::string sentence;
  sites::append_reason(sentence, e, names);
  return screening_wrapped ? sentence : record::cell_text(sentence);
}

}  // namespace tables
