#include "sites/evidence.hpp"

#include <algorithm>

#include "matrices/rounded_exp.hpp"
#include "matrices/triangle.hpp"

namespace sites {

double interval_spread(std::int64_t freedom) {
  return matrices::rounded_exp(2.0 * kZ95 / std::sqrt(static_cast<double>(freedom)));
}

Interval interval95(double r, std::int64_t n, std::int64_t c) {
  const std::int64_t freedom = n - 3 * c;
  if (freedom < 1 || !(std::abs(r) < 1.0)) return {};
  return interval95(r, interval_spread(freedom));
}

// tanh(z -+ h) with e^(2z) = (1 + r) / (1 - r) and q = e^(2h): IEEE
// operations and the program's own exponential only, so that every build
// writes the same interval.
Interval interval95(double r, double spread) {
  // atanh of +-1 is infinite and of a value beyond them not a number: the
  // interval is then no statement about the pair.
  if (!(std::abs(r) < 1.0) || !(spread >= 1.0)) return {};
  const double e = (1.0 + r) / (1.0 - r);
  const double up = e * spread;
  return {(e - spread) / (e + spread), std::isinf(up) ? 1.0 : (up - 1.0) / (up + 1.0)};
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
  const std::int64_t freedom = std::int64_t{e.n} - 3 * std::int64_t{e.c};
  if (freedom >= 1) {
    const auto f = static_cast<std::uint64_t>(freedom);
    e.interval = interval95(e.r, f < spreads.size() ? spreads[f] : interval_spread(freedom));
  }
  if (!year_r.empty()) e.year_r = year_r[c];
  if (!loo_min_r.empty()) e.loo_min_r = loo_min_r[c];
  return e;
}

PairEvidence BlockCells::pair(std::int32_t i, std::int32_t j) const {
  return pair(matrices::cell(std::max(i, j), std::min(i, j)));
}

}  // namespace sites
