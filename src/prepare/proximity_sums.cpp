#include "prepare/proximity_sums.hpp"

#include <algorithm>
#include <cassert>
#include <limits>

// n z added to a sum is a product and a sum, never fused (CMakeLists.txt
// builds the prepare sources with -ffp-contract=off; clang, which fuses by
// default, is told so here as well for builds outside this project's CMake).
#if defined(__clang__)
#pragma STDC FP_CONTRACT OFF
#endif

namespace prepare {

namespace {

constexpr std::int64_t kMaxCount = std::numeric_limits<std::int32_t>::max();

}  // namespace

SumsRows::SumsRows(ProximitySums& sums, std::size_t first, std::size_t last)
    : sums_(sums), first_cell_(cell_of(first, 0)), end_cell_(cell_of(last, 0)) {}

void SumsRows::add_comparison(std::uint32_t i, std::uint32_t j, std::int64_t n, double z) {
  const std::size_t cell = cell_of(i, j);
  assert(j < i && cell >= first_cell_ && cell < end_cell_);
  sums_.pii_[cell] += sums_.rule_.weighted ? static_cast<double>(n) * z : z;
  if (!sums_.count(cell, n)) overflowed_ = true;
}

ProximitySums::ProximitySums(std::size_t locations, const SumsRule& rule)
    : locations_(locations),
      rule_(rule),
      pii_(cell_of(locations, 0), 0.0),
      eii_(pii_.size(), 0),
      zii_(pii_.size(), 0),
      kii_(pii_.size(), 0),
      this_year_(pii_.size(), 0) {}

bool ProximitySums::count(std::size_t cell, std::int64_t n) {
  if (eii_[cell] > kMaxCount - n || zii_[cell] == kMaxCount) return false;
  eii_[cell] = static_cast<std::int32_t>(eii_[cell] + n);
  ++zii_[cell];
  this_year_[cell] = 1;
  return true;
}

void ProximitySums::add_own(std::uint32_t i, std::int64_t n) {
  const std::size_t cell = cell_of(i, i);
  pii_[cell] += rule_.weighted ? static_cast<double>(n) * rule_.own_z : rule_.own_z;
  if (!count(cell, n)) overflowed_ = true;
}

void ProximitySums::end_year() {
  for (std::size_t c = 0; c < kii_.size(); ++c) kii_[c] += this_year_[c];
  std::fill(this_year_.begin(), this_year_.end(), 0);
}

}  // namespace prepare
