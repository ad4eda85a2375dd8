#include "job/snapshot.hpp"

#include <algorithm>
#include <limits>

#include "matrices/triangle.hpp"
#include "system/system.hpp"

namespace job {

std::int64_t snapshot_bytes(std::int64_t locations) {
  if (locations <= 0) return 0;
  const std::int64_t cells = locations * (locations + 1) / 2;
  // The sums, the values, the correlations before a conversion to SEDs and
  // three count triangles, then the status, the
  // marginals and the eliminations by location.
  constexpr std::int64_t per_cell = 3 * sizeof(double) + 3 * sizeof(std::int32_t);
  constexpr std::int64_t per_location = 4 * sizeof(std::int32_t) + sizeof(screening::Elimination);
  if (cells > (std::numeric_limits<std::int64_t>::max() - per_location * locations) / per_cell)
    return std::numeric_limits<std::int64_t>::max();
  return cells * per_cell + per_location * locations;
}

namespace {

// A snapshot's triangles are written over whole each block: memory asked
// for once, of large pages where the system has them.
template <class T>
void copy_into(std::vector<T>& to, std::span<const T> from) {
  sys::reserve_discarding(to, from.size());
  to.assign(from.begin(), from.end());
}

}  // namespace

std::int64_t true_marginal(const Snapshot& year, std::int32_t which, std::int32_t location) {
  for (const screening::WrappedMarginal& w : year.wrapped_marginals)
    if (w.which == which && w.location == location) return w.value;
  const std::vector<std::int32_t>& kept = which == 0 ? year.g_com : which == 1 ? year.l_com : year.y_com;
  return kept[static_cast<std::size_t>(location - 1)];
}

void take_sums(const matrices::YearState& year, Snapshot& to) { copy_into<double>(to.sums, year.proximity); }

void take_correlations(const matrices::YearState& year, Snapshot& to) {
  copy_into<double>(to.correlations, year.proximity);
}

void take_values(const matrices::YearState& year, Snapshot& to) {
  copy_into<double>(to.values, year.proximity);
  copy_into<std::int32_t>(to.genotype_counts, year.genotype.cells);
  copy_into<std::int32_t>(to.location_counts, year.location.cells);
  copy_into<std::int32_t>(to.year_counts, year.year.cells);
}

void take_screening(const matrices::YearState& year, std::span<const screening::Elimination> eliminations,
                    Snapshot& to) {
  to.status.assign(year.status.begin(), year.status.end());
  to.g_com.assign(year.genotype.marginal.begin(), year.genotype.marginal.end());
  to.l_com.assign(year.location.marginal.begin(), year.location.marginal.end());
  to.y_com.assign(year.year.marginal.begin(), year.year.marginal.end());
  to.eliminations.assign(eliminations.begin(), eliminations.end());
  to.retained = year.retained;
}

}  // namespace job
