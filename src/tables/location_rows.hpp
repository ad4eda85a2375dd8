#pragma once
// What a block says of each location beside its status and marginals, as
// the locations table shows it and the R package returns it: when the
// empty-cell screening took it and why, how it relates to the retained
// locations it shares a non-empty cell with, its label in the block's
// matrix file and its group of similar sites. Worked out once a block, in
// the same working memory from block to block.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "job/snapshot.hpp"
#include "outputs/added_output.hpp"
#include "record/values.hpp"
#include "screening/elimination.hpp"
#include "tables/location_fields.hpp"

namespace tables {

// A location against the retained locations it shares a non-empty cell
// with: how many, the sum of their values, the smallest and largest value
// and the nearest (highest r or lowest SED, the lowest number on a tie).
// A value that is not a number counts and sums, and is never the smallest,
// largest or nearest.
struct Partners {
  std::int32_t count = 0;
  double sum = 0, min = 0, max = 0, best = 0;
  std::int32_t nearest = 0;  // 0: none with a comparable value
  double mean() const { return sum / count; }
};

class LocationRows {
 public:
  // For a job of `locations` locations whose values are SEDs (`sed`) or r.
  void begin(std::int32_t locations, bool sed);

  // Works out the block's rows; `fields` names the job's locations.
  void take(const outputs::Block& block, const LocationFields& fields);

  // Of location k (from 1) in the block taken last:
  // in which pass the empty-cell screening took it, 0 when it did not;
  std::int32_t elimination_order(std::int32_t k) const { return order_[at(k)]; }
  const screening::Elimination& elimination(std::int32_t k) const {
    return (*eliminations_)[static_cast<std::size_t>(order_[at(k)] - 1)];
  }
  // its group of similar sites, 0 for none;
  std::int32_t group(std::int32_t k) const { return group_[at(k)]; }
  const Partners& partners(std::int32_t k) const { return partners_[at(k)]; }
  // its label in the block's matrix file, null when it is not retained.
  const std::string* label(std::int32_t k) const {
    return label_at_[at(k)] > 0 ? &labels_[static_cast<std::size_t>(label_at_[at(k)] - 1)] : nullptr;
  }
  // The retained locations, ascending, and their labels in that order.
  std::span<const std::int32_t> retained() const { return retained_; }
  std::span<const std::string> labels() const { return labels_; }

 private:
  static std::size_t at(std::int32_t k) { return static_cast<std::size_t>(k - 1); }
  void number_groups(const sites::BlockGroups& groups);
  void number_eliminations(const job::Snapshot& y);
  void gather_partners(const job::Snapshot& y);
  void label_retained(const job::Snapshot& y, const LocationFields& fields);

  std::int32_t maxl_ = 0;
  bool sed_ = false;
  const std::vector<screening::Elimination>* eliminations_ = nullptr;
  // By location: the elimination order, the group, and the place of the
  // label (from 1; 0 when not retained).
  std::vector<std::int32_t> order_, group_, label_at_, retained_;
  std::vector<std::string> labels_;
  std::vector<Partners> partners_;
};

// The reason of an elimination as the locations table's `reason` holds it
// before it is made a CSV field: the sentence that can be checked against
// the rule of the screening, written as a spreadsheet cell where the counts
// that decided it are known.
std::string elimination_reason(const screening::Elimination& e, std::span<const record::Name> names,
                               bool screening_wrapped);

}  // namespace tables
