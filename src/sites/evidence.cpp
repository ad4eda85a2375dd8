#include "sites/evidence.hpp"

#include <algorithm>

#include "matrices/triangle.hpp"

namespace sites {

Interval interval95(double r, std::int64_t n, std::int64_t c) {
  const std::int64_t freedom = n - 3 * c;
  // atanh of +-1 is infinite and of a value beyond them not a number: the
  // interval is then no statement about the pair.
  if (freedom < 1 || !(std::abs(r) < 1.0)) return {};
  const double z = std::atanh(r);
  const double half = kZ95 / std::sqrt(static_cast<double>(freedom));
  return {std::tanh(z - half), std::tanh(z + half)};
}

bool similar_r(const PairEvidence& e, double threshold) {
  if (!(e.interval.low >= threshold) || e.y < kSimilarMinYears) return false;
  return !e.cumulative || e.loo_min_r >= threshold;
}

bool similar_sed(double sed, std::int32_t years, double max_sed) {
  return sed <= max_sed && years >= kSimilarMinYears;
}

PairEvidence BlockCells::pair(std::size_t c) const {
  PairEvidence e;
  e.n = genotype_counts[c];
  e.c = location_counts[c];
  e.y = year_counts[c];
  e.cumulative = cumulative;
  if (!filled(c)) return e;
  e.r = r[c];
  e.interval = interval95(e.r, e.n, e.c);
  if (!year_r.empty()) e.year_r = year_r[c];
  if (!loo_min_r.empty()) e.loo_min_r = loo_min_r[c];
  return e;
}

PairEvidence BlockCells::pair(std::int32_t i, std::int32_t j) const {
  return pair(matrices::cell(std::max(i, j), std::min(i, j)));
}

}  // namespace sites
