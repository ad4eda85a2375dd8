/*
 * Finds the pairs of locations that were close in every year in which both were retained. add
 * takes one year at a time and updates three running tables, all indexed by the pair's cell in the
 * triangle; pairs reads the result from them. A pair starts out as close, and a single shared year
 * that misses the threshold or has no value rules it out for good.
 */
#include "report/close_pairs.hpp"

#include <algorithm>
#include <limits>

#include "matrices/triangle.hpp"

namespace report {

// Interpolates linearly between the two nearest ranks, and reorders the values it is given. For
// {4, 1, 3, 2} and p = 0.25, h is 0.75, a is 1 and b is 2, giving 1.75. p must lie between 0 and
// 1.
double quantile(std::span<double> values, double p) {
  if (values.empty()) return std::numeric_limits<double>::quiet_NaN();
  const double h = p * static_cast<double>(values.size() - 1);
  const auto lo = static_cast<std::size_t>(std::floor(h));
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(lo), values.end());
  const double a = values[lo];
  if (lo + 1 >= values.size() || h == static_cast<double>(lo)) return a;
  // nth_element leaves nothing smaller than a behind it, so the least of that part is the next
  // rank, without a full sort.
  const double b = *std::min_element(values.begin() + static_cast<std::ptrdiff_t>(lo) + 1, values.end());
  return a + (h - static_cast<double>(lo)) * (b - a);
}

ClosePairs::ClosePairs(std::int32_t locations, bool sed)
    : locations_(locations),
      sed_(sed),
      together_(matrices::row_start(locations + 1), 0),
      close_(together_.size(), 1),
      sum_(together_.size(), 0.0) {
  // Taken from the system as far as it is used; never copied as it grows.
  scratch_.reserve(together_.size());
}

double ClosePairs::add(const screening::ScreenedYear& year) {
  retained_.clear();
  // Collected in ascending order, so in the loops below cell always gets the larger location
  // first.
  for (std::int32_t i = 1; i <= locations_; ++i)
    if (year.status[static_cast<std::size_t>(i - 1)] == 1) retained_.push_back(i);

  double threshold = kMinR;
  if (sed_) {
    scratch_.clear();
    for (std::size_t a = 1; a < retained_.size(); ++a)
      for (std::size_t b = 0; b < a; ++b)
        if (const std::size_t c = matrices::cell(retained_[a], retained_[b]); has_value(year, c))
          scratch_.push_back(year.values[c]);
    threshold = quantile(scratch_, kSedQuantile);
  }

  for (std::size_t a = 1; a < retained_.size(); ++a) {
    for (std::size_t b = 0; b < a; ++b) {
      const std::size_t c = matrices::cell(retained_[a], retained_[b]);
      ++together_[c];
      if (!has_value(year, c)) {
        // The year still counts in together_ but adds nothing to sum_; the cleared flag keeps that
        // uneven mean from being used.
        close_[c] = 0;
        continue;
      }
      const double v = year.values[c];
      // A NaN threshold (no SEDs at all) compares false: nothing is close.
      if (!(sed_ ? v <= threshold : v >= threshold)) close_[c] = 0;
      sum_[c] += v;
    }
  }
  return threshold;
}

std::vector<ClosePair> ClosePairs::pairs() const {
  std::vector<ClosePair> out;
  for (std::int32_t i = 2; i <= locations_; ++i) {
    for (std::int32_t j = 1; j < i; ++j) {
      const std::size_t c = matrices::cell(i, j);
      if (close_[c] && together_[c] >= kMinYears) out.push_back({j, i, together_[c], sum_[c] / together_[c]});
    }
  }
  const bool sed = sed_;
  // Closest first among pairs with equally many years; full ties keep the order of the loops
  // above.
  std::stable_sort(out.begin(), out.end(), [sed](const ClosePair& l, const ClosePair& r) {
    if (l.years != r.years) return l.years > r.years;
    return sed ? l.mean < r.mean : l.mean > r.mean;
  });
  return out;
}

}  // namespace report
