#pragma once
// What "close" means for two sites in one year block: r at least 0.9, or an
// SED at most the block's 10th percentile of the SEDs between distinct
// retained locations. The close pairs across blocks and the groups of
// similar sites both judge by it.

#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "job/snapshot.hpp"

namespace sites {

inline constexpr double kMinR = 0.9;
// The groups cut the tree of distances 1 - r at this height: r of at least
// kMinR on average.
inline constexpr double kMaxRDistance = 0.1;
inline constexpr double kSedQuantile = 0.10;

// Whether cell c of the block holds a value: it has year comparisons (and
// the value is a number).
inline bool has_value(const job::Snapshot& year, std::size_t c) {
  return year.year_counts[c] != 0 && std::isfinite(year.values[c]);
}

// The p-th quantile (p in [0, 1]) by linear interpolation between order
// statistics, x[lo] + (h - lo) (x[lo + 1] - x[lo]) with h = p (n - 1), as
// R's quantile() and NumPy's percentile by default; NaN for no values.
// Reorders `values`.
double quantile(std::span<double> values, double p);

// The locations retained in the block, ascending, into `out`.
void retained_locations(const job::Snapshot& year, std::vector<std::int32_t>& out);

// The measure of one block and its threshold.
struct Closeness {
  bool sed = false;
  // kMinR for r; for SEDs the block's kSedQuantile of the SEDs between
  // distinct retained locations, NaN when there are none.
  double threshold = kMinR;

  // A NaN threshold compares false: nothing is close.
  bool close(double value) const { return sed ? value <= threshold : value >= threshold; }
  // The distance the clustering works on: the SED, or 1 - r.
  double distance(double value) const { return sed ? value : 1.0 - value; }
  // The height the tree is cut at for the groups.
  double cut() const { return sed ? threshold : kMaxRDistance; }
};

// The closeness of the block whose retained locations are `retained`;
// `scratch` is reused for the SEDs.
Closeness closeness(const job::Snapshot& year, bool sed, std::span<const std::int32_t> retained,
                    std::vector<double>& scratch);

}  // namespace sites
