#include "screening/marginals.hpp"

#include <algorithm>

namespace screening {

namespace {

using record::Layout;

const Layout TITLE{R"(" Locations present and their marginal frequencies")"};
const Layout CAPTIONS{R"("  NLN  OLN LocName   G-Com     L_Com    Y_Com")"};
const Layout LISTING{"I5, I5, 1X, A8, 1X, 3(I6, 4X)"};

// Adds each off-diagonal cell to the marginals of both its locations, in
// 64 bits; the marginals keep the sums' low 32 bits, which are the 32-bit
// sums wrapped around.
void sweep(const matrices::CountTriangle& counts, std::int32_t maxl, std::int32_t which,
           std::vector<std::int64_t>& sums, std::vector<WrappedMarginal>* wrapped) {
  const std::size_t L = static_cast<std::size_t>(maxl);
  sums.assign(L, 0);
  std::int64_t* mu = sums.data();
  const std::int32_t* t = counts.cells.data();
  for (std::size_t i = 2; i <= L; ++i) {
    const std::int32_t* row = t + matrices::row_start(static_cast<std::int64_t>(i));
    std::int64_t row_sum = 0;
    for (std::size_t j = 0; j + 1 < i; ++j) {
      row_sum += row[j];
      mu[j] += row[j];
    }
    mu[i - 1] += row_sum;
  }
  for (std::size_t i = 0; i < L; ++i) {
    const auto kept = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(mu[i])));
    counts.marginal[i] = kept;
    if (wrapped != nullptr && kept != mu[i]) wrapped->push_back({which, static_cast<std::int32_t>(i + 1), mu[i]});
  }
}

}  // namespace

void recompute_marginals(matrices::YearState& year, std::vector<WrappedMarginal>* wrapped) {
  std::vector<std::int64_t> sums;
  sweep(year.genotype, year.maxl, 0, sums, wrapped);
  sweep(year.location, year.maxl, 1, sums, wrapped);
  sweep(year.year, year.maxl, 2, sums, wrapped);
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
