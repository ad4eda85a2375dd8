#include "sites/closeness.hpp"

#include <algorithm>
#include <limits>

#include "matrices/triangle.hpp"

namespace sites {

double quantile(std::span<double> values, double p) {
  if (values.empty()) return std::numeric_limits<double>::quiet_NaN();
  const double h = p * static_cast<double>(values.size() - 1);
  const auto lo = static_cast<std::size_t>(std::floor(h));
  // Everything after position lo is now no smaller than values[lo], so the least of that tail is
  // the next order statistic and no full sort is needed.
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(lo), values.end());
  const double a = values[lo];
  if (lo + 1 >= values.size() || h == static_cast<double>(lo)) return a;
  const double b = *std::min_element(values.begin() + static_cast<std::ptrdiff_t>(lo) + 1, values.end());
  // For 10, 20, 30, 40, 50 and p = 0.1, h is 0.4 and lo is 0, giving 10 + 0.4 * 10 = 14.
  return a + (h - static_cast<double>(lo)) * (b - a);
}

void retained_locations(const job::Snapshot& year, std::vector<std::int32_t>& out) {
  out.clear();
  for (std::size_t i = 0; i < year.status.size(); ++i)
    if (year.status[i] > 0) out.push_back(static_cast<std::int32_t>(i + 1));
}

Closeness closeness(const job::Snapshot& year, bool sed, std::span<const std::int32_t> retained,
                    std::vector<double>& scratch) {
  Closeness c;
  c.sed = sed;
  if (!sed) return c;
  scratch.clear();
  for (std::size_t a = 1; a < retained.size(); ++a)
    for (std::size_t b = 0; b < a; ++b)
      if (const std::size_t cell = matrices::cell(retained[a], retained[b]); has_value(year, cell))
        scratch.push_back(year.values[cell]);
  c.threshold = quantile(scratch, kSedQuantile);
  return c;
}

}  // namespace sites
