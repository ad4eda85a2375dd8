#pragma once
// The comparisons of a year. Each pair of trials at two different locations
// is compared over its common genotypes, those with a mean in both: with at
// least the fewest common genotypes the rule asks for, and the means of
// both trials varying over them (not all equal, tested exactly), r is the
// Pearson correlation of the two trials' means, clipped to [-0.999, 0.999],
// and the pair adds z = atanh(r) to its locations' cell. Each trial with at
// least that many genotype means adds its location's own correlation.
//
// The sums over the common genotypes of a whole year are one dense pass
// over the trials' means, blocked for the caches; each pair's sums run over
// the genotypes in their order, whatever the build, so that every build
// gives the same bytes.

#include <cstdint>
#include <memory>
#include <optional>

#include "prepare/proximity_sums.hpp"
#include "prepare/trials.hpp"

namespace prepare {

struct ComparisonRule {
  std::int32_t min_genotypes = 5;
};

// What the comparisons of a year came to, for the summary line.
struct YearTally {
  std::int64_t comparisons = 0;  // pairs of trials that added a correlation
  std::int64_t too_few = 0;      // pairs with fewer common genotypes than the rule asks
  std::int64_t constant = 0;     // pairs whose means do not vary in one of the trials
  std::int64_t own = 0;          // trials that added their location's own correlation
};

// Compares the trials of one year after another, keeping its working
// storage from year to year. The blocks of a year's trials are compared on
// up to `threads` threads; the sums are the same with any number.
class YearComparer {
 public:
  YearComparer(const ComparisonRule& rule, unsigned threads);
  ~YearComparer();
  YearComparer(const YearComparer&) = delete;
  YearComparer& operator=(const YearComparer&) = delete;

  // Compares the pairs of trials of `year` and adds every comparison, and
  // every trial's own correlation, to `sums`.
  YearTally compare(const YearMeans& year, ProximitySums& sums);

 private:
  struct Storage;
  ComparisonRule rule_;
  unsigned threads_;
  std::unique_ptr<Storage> storage_;
};

// The correlation of trials s and t of `year` over their common genotypes,
// by two passes over their means; nothing when the means of either do not
// vary there. The path of the rare pair whose sums cancel too far to be
// trusted, and the yardstick of the tests.
std::optional<double> exact_correlation(const YearMeans& year, std::size_t s, std::size_t t);

}  // namespace prepare
