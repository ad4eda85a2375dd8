/*
 * Sums a year block's three count triangles into one marginal per location and lists the retained
 * locations. The sums take the cells as they stand, so a row and column to be left out must be
 * cleared first; the listing prints the marginals stored at that moment.
 */
#include "screening/marginals.hpp"

#include <algorithm>

namespace screening {

namespace {

using record::Layout;

const Layout TITLE{R"(" Locations present and their marginal frequencies")"};
const Layout CAPTIONS{R"("  NLN  OLN LocName   G-Com     L_Com    Y_Com")"};
const Layout LISTING{"I5, I5, 1X, A8, 1X, 3(I6, 4X)"};

// Adds each off-diagonal cell to the marginals of both its locations.
void sweep(const matrices::CountTriangle& counts, std::int32_t maxl) {
  const std::size_t L = static_cast<std::size_t>(maxl);
  std::fill_n(counts.marginal.begin(), L, 0);
  // Unsigned sums wrap like the 32-bit sums they stand for.
  auto* mu = reinterpret_cast<std::uint32_t*>(counts.marginal.data());
  const auto* t = reinterpret_cast<const std::uint32_t*>(counts.cells.data());
  // Row 1 holds only its diagonal, so the walk starts at row 2.
  for (std::size_t i = 2; i <= L; ++i) {
    const std::uint32_t* row = t + matrices::row_start(static_cast<std::int64_t>(i));
    std::uint32_t row_sum = 0;
    // Stops before the diagonal. A row 3 of 4, 5, 9 adds 4 to location 1, 5 to location 2 and 9 (4
    // + 5) to location 3.
    for (std::size_t j = 0; j + 1 < i; ++j) {
      row_sum += row[j];
      mu[j] += row[j];
    }
    mu[i - 1] += row_sum;
  }
}

}  // namespace

void recompute_marginals(matrices::YearState& year) {
  sweep(year.genotype, year.maxl);
  sweep(year.location, year.maxl);
  sweep(year.year, year.maxl);
}

void list_marginals(const matrices::YearState& year, std::span<const record::Name> locations,
                    record::OutStream& elm) {
  elm.write(TITLE);
  elm.write(CAPTIONS);
  std::int32_t NLN = 0;
  for (std::int32_t I = 0; I < year.maxl; ++I) {
    if (year.status[I] > 0) {
      // With statuses 1, 0, 1, location 3 is listed as new number 2, old number 3.
      ++NLN;
      elm.write(LISTING, {NLN, I + 1, locations[I], year.genotype.marginal[I], year.location.marginal[I],
                          year.year.marginal[I]});
    }
  }
}

}  // namespace screening
