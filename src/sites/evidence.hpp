#pragma once
// The evidence for a pair of sites in a correlation job (one whose values are
// correlations before any conversion to SEDs), and the rule that calls a pair
// similar on it.
//
// For each filled cell (i, j), i != j, of a block:
// - r is the cell's averaged correlation (after the back-transform where
//   CORTYP is Z), before the conversion to SEDs; n = EII (genotype
//   comparisons), c = ZII (location comparisons), y = KII (year comparisons).
// - The 95 % interval: z = atanh(r), se = 1 / sqrt(n - 3c),
//   low = tanh(z - 1.96 se), high = tanh(z + 1.96 se). When n - 3c < 1 or
//   |r| = 1 the cell has no interval (NA). This is Fisher's approximation in
//   which each of the c pooled comparisons costs 3 degrees of freedom.
// - year_r, the year's own r, and loo_min_r, the smallest r left when one year
//   is taken out, come from the years' increments (sites/year_increments.hpp).
//
// A pair (any filled cell, whether or not both locations are retained) is
// similar when low >= T, y >= 2 and, where the PRX file is cumulative,
// loo_min_r >= T. T is the similar-r threshold, 0.8 unless told. A cell
// without an interval, or (in a cumulative file) without loo_min_r because
// fewer than two blocks added to it, is never similar.
//
// Jobs whose values are SEDs as read have no r. Their rule has the same shape
// on the SED itself, with a threshold D that has no default: a pair is similar
// when its SED is at most D and y >= 2.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

namespace sites {

inline constexpr double kDefaultSimilarR = 0.8;
// A similarity must repeat: the year comparisons a similar pair needs at least.
inline constexpr std::int32_t kSimilarMinYears = 2;
// The normal quantile of a two-sided 95 % interval.
inline constexpr double kZ95 = 1.96;

inline constexpr double kNA = std::numeric_limits<double>::quiet_NaN();

// A cell's 95 % interval; both ends NaN when it has none.
struct Interval {
  double low = kNA, high = kNA;
};

// The 95 % interval of r from n genotype and c location comparisons.
Interval interval95(double r, std::int64_t n, std::int64_t c);
// The same from the spread e^(2 se) of n - 3c degrees of freedom, 1 or
// more (interval_spread), which many cells share.
Interval interval95(double r, double spread);
double interval_spread(std::int64_t freedom);

// What a pair's cell holds as evidence, each as defined above; NaN where
// there is no value.
struct PairEvidence {
  double r = kNA;
  Interval interval;
  std::int32_t n = 0, c = 0, y = 0;  // EII, ZII, KII as read
  double year_r = kNA, loo_min_r = kNA;
  bool cumulative = false;  // the PRX file has been cumulative up to this block
};

// The rule for correlation jobs, with threshold T.
bool similar_r(const PairEvidence& e, double threshold);
// The rule for jobs of SEDs as read, with threshold D.
bool similar_sed(double sed, std::int32_t years, double max_sed);

// One block's cells as the analyses of the sites take them: packed triangles
// over the locations 1..L, diagonal included (matrices/triangle.hpp).
// `year_r` and `loo_min_r` are those of YearIncrements for the same block,
// or empty where they are not known (then NaN).
struct BlockCells {
  std::int32_t locations = 0;
  std::span<const double> r;
  std::span<const std::int32_t> genotype_counts, location_counts, year_counts;
  std::span<const double> year_r, loo_min_r;
  bool cumulative = false;
  // interval_spread(f) at [f] for the degrees of freedom f the cells have,
  // worked out once for all; a cell beyond it has its spread worked out
  // when asked.
  std::span<const double> spreads;

  // A cell holds a value when it has year comparisons and its r is a number.
  bool filled(std::size_t c) const { return year_counts[c] != 0 && std::isfinite(r[c]); }
  // The evidence of cell c (its interval worked out here).
  PairEvidence pair(std::size_t c) const;
  // The same for locations i and j, in either order.
  PairEvidence pair(std::int32_t i, std::int32_t j) const;
};

}  // namespace sites
