#pragma once
// Candidates for redundant test sites: pairs of locations that stay close in
// every year in which both were retained, over at least two such years.

#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "screening/screened_year.hpp"

namespace report {

// Whether cell c of the year holds a value: it has year comparisons (and
// the value is a number).
inline bool has_value(const screening::ScreenedYear& year, std::size_t c) {
  return year.year_counts[c] != 0 && std::isfinite(year.values[c]);
}

// The p-th quantile (p in [0, 1]) by linear interpolation between order
// statistics, as R's quantile() and NumPy's percentile by default; NaN for
// no values. Reorders `values`.
double quantile(std::span<double> values, double p);

struct ClosePair {
  std::int32_t loc1 = 0, loc2 = 0;  // numbers in the PRX file, loc1 < loc2
  std::int32_t years = 0;           // years retained together
  double mean = 0.0;                // mean value over those years
};

class ClosePairs {
 public:
  static constexpr double kMinR = 0.9;
  static constexpr double kSedQuantile = 0.10;
  static constexpr std::int32_t kMinYears = 2;

  // Accumulators for every pair of the job's locations, sized once.
  ClosePairs(std::int32_t locations, bool sed);

  // Takes in one screened year; returns its threshold: kMinR for r, the
  // year's kSedQuantile of the SEDs between distinct retained locations for
  // SED (NaN when there are none).
  double add(const screening::ScreenedYear& year);

  // The pairs close in every year both were retained, over at least
  // kMinYears such years: most years first, then the closest.
  std::vector<ClosePair> pairs() const;

 private:
  std::int32_t locations_;
  bool sed_;
  std::vector<std::int32_t> together_;  // packed triangle, diagonal included
  std::vector<std::uint8_t> close_;
  std::vector<double> sum_;
  std::vector<std::int32_t> retained_;  // scratch: the year's retained locations
  std::vector<double> scratch_;
};

}  // namespace report
