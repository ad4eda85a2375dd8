#pragma once
// The cumulative sums of a prepared job, the matrices of its PRX file: for
// each pair of locations (and each location with itself) the summed z
// values PII and the counts of genotype, location and year comparisons
// behind them, EII, ZII and KII, as packed lower triangles. Each year adds
// to them, so that after year k they hold the sums over years 1 to k.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace prepare {

// How comparisons add to the proximities.
struct SumsRule {
  // Weighted: PII gains n z, and the job is averaged by EII; otherwise z.
  bool weighted = true;
  // z of each location's own correlation, the diagonal.
  double own_z = 0;
};

class ProximitySums {
 public:
  ProximitySums(std::size_t locations, const SumsRule& rule);

  std::size_t locations() const { return locations_; }

  // A comparison of two trials at locations i and j (i != j) over n common
  // genotypes, with Fisher's z of their correlation.
  void add_comparison(std::uint32_t i, std::uint32_t j, std::int64_t n, double z);
  // A trial at location i with n genotype means, on the diagonal.
  void add_own(std::uint32_t i, std::int64_t n);
  // Ends a year: each cell it compared gains one year comparison.
  void end_year();

  // The packed triangles: cell (i, j), j <= i, at i (i + 1) / 2 + j.
  std::span<const double> proximities() const { return pii_; }
  std::span<const std::int32_t> genotype_comparisons() const { return eii_; }
  std::span<const std::int32_t> location_comparisons() const { return zii_; }
  std::span<const std::int32_t> year_comparisons() const { return kii_; }
  // A count grew beyond the 32-bit counts of a PRX file.
  bool overflowed() const { return overflowed_; }

 private:
  void count(std::size_t cell, std::int64_t n);

  std::size_t locations_;
  SumsRule rule_;
  std::vector<double> pii_;
  std::vector<std::int32_t> eii_, zii_, kii_;
  std::vector<std::uint8_t> this_year_;  // cells the year compared
  bool overflowed_ = false;
};

// The packed position of cell (i, j) with j <= i, from 0.
inline std::size_t cell_of(std::size_t i, std::size_t j) { return i * (i + 1) / 2 + j; }

}  // namespace prepare
