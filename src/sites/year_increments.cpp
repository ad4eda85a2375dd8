#include "sites/year_increments.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "matrices/averages.hpp"
#include "matrices/triangle.hpp"

namespace sites {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Cells averaged together: a stretch small enough for the cache with its
// counts.
constexpr std::size_t kStretch = 4096;

template <class T>
void release(std::vector<T>& v) {
  std::vector<T>().swap(v);
}

}  // namespace

YearIncrements::YearIncrements(std::int32_t locations, const matrices::Options& options)
    : cells_(matrices::row_start(std::int64_t{locations} + 1)),
      weighted_(options.weighted()),
      back_transformed_(options.back_transformed()),
      previous_sums_(cells_, 0.0),
      previous_genotype_(cells_, 0),
      previous_location_(cells_, 0),
      previous_year_(cells_, 0),
      years_added_(cells_, 0),
      year_r_(cells_, kNaN),
      loo_min_r_(cells_, kNaN) {}

void YearIncrements::add(const RawBlock& block) {
  take_in(block, 1);
  work_out(block, 0);
}

void YearIncrements::take_in(const RawBlock& block, std::size_t parts) {
  ++blocks_;
  parts_ = std::max<std::size_t>(parts, 1);
  if (scratch_.size() < parts_) scratch_.resize(parts_);
  if (cumulative_ && blocks_ > 1) {
    break_ = first_fall(block);
    if (break_) stop_being_cumulative();
  }
  if (cumulative_) keep_increments(block);
}

// Part k takes every parts-th stretch from its k-th on: the stretches of a
// triangle's later rows, which are no dearer than its first ones, spread
// evenly.
void YearIncrements::work_out(const RawBlock& block, std::size_t part) {
  if (!cumulative_ || part >= parts_) return;
  Scratch& s = scratch_[part];
  s.sums.resize(kStretch), s.divisor.resize(kStretch), s.location.resize(kStretch), s.least.resize(kStretch);
  for (std::size_t from = part * kStretch; from < cells_; from += parts_ * kStretch) {
    const std::size_t to = std::min(cells_, from + kStretch);
    own_values(s, from, to);
    leave_one_out(s, block, from, to);
  }
}

std::optional<CumulationBreak> YearIncrements::first_fall(const RawBlock& block) const {
  for (std::size_t c = 0; c < cells_; ++c) {
    if (block.genotype_counts[c] >= previous_genotype_[c] && block.location_counts[c] >= previous_location_[c] &&
        block.year_counts[c] >= previous_year_[c])
      continue;
    CumulationBreak b{blocks_, c, 'E', previous_genotype_[c], block.genotype_counts[c]};
    if (b.after >= b.before) b = {blocks_, c, 'Z', previous_location_[c], block.location_counts[c]};
    if (b.after >= b.before) b = {blocks_, c, 'K', previous_year_[c], block.year_counts[c]};
    return b;
  }
  return std::nullopt;
}

void YearIncrements::stop_being_cumulative() {
  cumulative_ = false;
  release(previous_sums_), release(previous_genotype_), release(previous_location_), release(previous_year_);
  release(years_), release(years_added_);
  std::fill(year_r_.begin(), year_r_.end(), kNaN);
  std::fill(loo_min_r_.begin(), loo_min_r_.end(), kNaN);
}

// The block less the previous one becomes the newest year; the block becomes
// the previous one.
void YearIncrements::keep_increments(const RawBlock& block) {
  // The location counts guard the back-transform; without weights they are
  // the divisor already, and without the back-transform nothing reads them.
  const bool own_location = weighted_ && back_transformed_;
  Year& y = years_.emplace_back();
  y.sums.resize(cells_);
  y.divisor.resize(cells_);
  y.location.resize(own_location ? cells_ : 0);
  y.compared.resize(cells_);
  for (std::size_t c = 0; c < cells_; ++c) {
    y.sums[c] = block.sums[c] - previous_sums_[c];
    y.divisor[c] = weighted_ ? block.genotype_counts[c] - previous_genotype_[c]
                             : block.location_counts[c] - previous_location_[c];
    if (own_location) y.location[c] = block.location_counts[c] - previous_location_[c];
    y.compared[c] = block.year_counts[c] > previous_year_[c] ? 1 : 0;
    if (y.compared[c] != 0 && years_added_[c] < 2) ++years_added_[c];
  }
  std::copy(block.sums.begin(), block.sums.begin() + static_cast<std::ptrdiff_t>(cells_), previous_sums_.begin());
  std::copy_n(block.genotype_counts.begin(), cells_, previous_genotype_.begin());
  std::copy_n(block.location_counts.begin(), cells_, previous_location_.begin());
  std::copy_n(block.year_counts.begin(), cells_, previous_year_.begin());
}

void YearIncrements::average_scratch(Scratch& s, std::size_t count) const {
  const matrices::Reals sums(s.sums.data(), count);
  const std::span<const std::int32_t> divisor(s.divisor.data(), count);
  matrices::average_sums(sums, divisor);
  if (back_transformed_)
    matrices::z_to_correlation(sums, weighted_ ? std::span<const std::int32_t>(s.location.data(), count) : divisor);
}

void YearIncrements::own_values(Scratch& s, std::size_t from, std::size_t to) {
  const Year& y = years_.back();
  const std::size_t count = to - from;
  std::copy_n(y.sums.begin() + static_cast<std::ptrdiff_t>(from), count, s.sums.begin());
  std::copy_n(y.divisor.begin() + static_cast<std::ptrdiff_t>(from), count, s.divisor.begin());
  if (!y.location.empty())
    std::copy_n(y.location.begin() + static_cast<std::ptrdiff_t>(from), count, s.location.begin());
  average_scratch(s, count);
  for (std::size_t k = 0; k < count; ++k) year_r_[from + k] = y.compared[from + k] != 0 ? s.sums[k] : kNaN;
}

// The block's sums less one year's increment and their counts, averaged as
// the block's are (the back-transform is left to the caller).
void YearIncrements::remainder(Scratch& s, const RawBlock& block, const Year& y, std::size_t from,
                               std::size_t count) const {
  const std::span<const std::int32_t> divisor = weighted_ ? block.genotype_counts : block.location_counts;
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t c = from + k;
    s.sums[k] = block.sums[c] - y.sums[c];
    s.divisor[k] = divisor[c] - y.divisor[c];
    if (!y.location.empty()) s.location[k] = block.location_counts[c] - y.location[c];
  }
  matrices::average_sums(matrices::Reals(s.sums.data(), count), std::span<const std::int32_t>(s.divisor.data(), count));
}

// For each year that added to a cell, the block's sums less that year's
// increment averaged and back-transformed as the block's are; the smallest r
// is kept, and a remainder whose r is not a number is passed over. The
// back-transform is increasing, so the least r of the remainders it turns
// back is that of their least average: only the remainders whose average is
// within a millionth of it, far more than rounding moves an average or its r,
// are turned back to find it. A remainder without location comparisons is
// left as averaged, as the block's cells are.
void YearIncrements::leave_one_out(Scratch& s, const RawBlock& block, std::size_t from, std::size_t to) {
  const std::size_t count = to - from;
  double* loo = loo_min_r_.data() + from;
  std::fill_n(loo, count, kNaN);
  if (years_.size() < 2) return;
  std::fill_n(s.least.begin(), count, std::numeric_limits<double>::infinity());
  s.guards.resize(back_transformed_ ? years_.size() * kStretch : 0);
  s.averages.resize(years_.size() * kStretch);
  const std::int32_t* guard = weighted_ ? s.location.data() : s.divisor.data();
  for (std::size_t t = 0; t < years_.size(); ++t) {
    const Year& y = years_[t];
    remainder(s, block, y, from, count);
    std::copy_n(s.sums.begin(), count, s.averages.begin() + static_cast<std::ptrdiff_t>(t * kStretch));
    if (back_transformed_) std::copy_n(guard, count, s.guards.begin() + static_cast<std::ptrdiff_t>(t * kStretch));
    for (std::size_t k = 0; k < count; ++k) {
      const double a = s.sums[k];
      if (y.compared[from + k] == 0) continue;
      if (back_transformed_ && guard[k] == 0) {
        if (std::isnan(loo[k]) || a < loo[k]) loo[k] = a;
      } else if (a < s.least[k]) {
        s.least[k] = a;
      }
    }
  }
  if (back_transformed_) turn_back_least(s, from, count);
  for (std::size_t k = 0; k < count; ++k) {
    if (!back_transformed_ && std::isfinite(s.least[k])) loo[k] = s.least[k];
    if (years_added_[from + k] < 2) loo[k] = kNaN;
  }
}

// The r of the remainders whose average is within reach of the least.
void YearIncrements::turn_back_least(Scratch& s, std::size_t from, std::size_t count) {
  constexpr double kReach = 1e-6;
  double* loo = loo_min_r_.data() + from;
  for (std::size_t t = 0; t < years_.size(); ++t) {
    const std::uint8_t* compared = years_[t].compared.data() + from;
    const double* average = s.averages.data() + t * kStretch;
    const std::int32_t* guard = s.guards.data() + t * kStretch;
    for (std::size_t k = 0; k < count; ++k) {
      double r = average[k];
      const double least = s.least[k];
      if (compared[k] == 0 || guard[k] == 0 || !(r <= least + kReach * std::max(1.0, std::abs(least)))) continue;
      matrices::z_to_correlation(matrices::Reals(&r, 1), std::span<const std::int32_t>(guard + k, 1));
      if (std::isnan(loo[k]) || r < loo[k]) loo[k] = r;
    }
  }
}

}  // namespace sites
