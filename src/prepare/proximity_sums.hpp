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

// The packed position of cell (i, j) with j <= i, from 0.
inline std::size_t cell_of(std::size_t i, std::size_t j) { return i * (i + 1) / 2 + j; }

class ProximitySums;

// The rows of locations [first, last) of the sums. A task that compares the
// trials of those locations with the trials before them owns these rows
// while it runs: no other task writes them.
class SumsRows {
 public:
  // A comparison of two trials at locations i and j (j < i, i one of the
  // rows) over n common genotypes, with Fisher's z of their correlation.
  void add_comparison(std::uint32_t i, std::uint32_t j, std::int64_t n, double z);
  // A count grew beyond the 32-bit counts of a PRX file.
  bool overflowed() const { return overflowed_; }

 private:
  friend class ProximitySums;
  SumsRows(ProximitySums& sums, std::size_t first, std::size_t last);

  ProximitySums& sums_;
  std::size_t first_cell_, end_cell_;
  bool overflowed_ = false;
};

class ProximitySums {
 public:
  ProximitySums(std::size_t locations, const SumsRule& rule);

  std::size_t locations() const { return locations_; }

  // The rows of locations [first, last), for one task to add to.
  SumsRows rows(std::size_t first, std::size_t last) { return SumsRows(*this, first, last); }
  // Takes in what a task's rows met: a count beyond 32 bits.
  void merge(const SumsRows& rows) { overflowed_ = overflowed_ || rows.overflowed(); }
  // A trial at location i with n genotype means, on the diagonal.
  void add_own(std::uint32_t i, std::int64_t n);
  // Ends a year: each cell it compared gains one year comparison.
  void end_year();

  // The packed triangles: cell (i, j), j <= i, at cell_of(i, j).
  std::span<const double> proximities() const { return pii_; }
  std::span<const std::int32_t> genotype_comparisons() const { return eii_; }
  std::span<const std::int32_t> location_comparisons() const { return zii_; }
  std::span<const std::int32_t> year_comparisons() const { return kii_; }
  // A count grew beyond the 32-bit counts of a PRX file.
  bool overflowed() const { return overflowed_; }

 private:
  friend class SumsRows;
  // Counts n genotype comparisons and one location comparison in `cell`;
  // false when they would grow beyond 32 bits.
  bool count(std::size_t cell, std::int64_t n);

  std::size_t locations_;
  SumsRule rule_;
  std::vector<double> pii_;
  std::vector<std::int32_t> eii_, zii_, kii_;
  std::vector<std::uint8_t> this_year_;  // cells the year compared
  bool overflowed_ = false;
};

}  // namespace prepare
