#include "screening/no_comparisons.hpp"

namespace screening {

namespace {

using record::Layout;

// "comparisions" is the listing's own spelling, kept as users know it.
const Layout TITLE{R"(" Locations eliminated because they have no comparisions")"};
const Layout CAPTIONS{R"("   Loc     name      y_com")"};
// The same record as the elimination listing, with one value for the group.
const Layout LISTING{"I6, 5X, A8, 1X, 3(I6, 4X)"};

}  // namespace

void mark_no_comparisons(matrices::YearState& year, std::span<const record::Name> locations,
                         record::OutStream& elm) {
  const std::int32_t maxl = year.maxl;
  const matrices::Ints status = year.status;
  const matrices::Ints y_com = year.year.marginal;
  year.retained = 0;
  for (std::int32_t I = 0; I < maxl; ++I) {
    if (y_com[I] == 0) {
      status[I] = -1;
    } else {
      status[I] = 1;
      ++year.retained;
    }
  }
  elm.write(TITLE);
  elm.write(CAPTIONS);
  for (std::int32_t I = 0; I < maxl; ++I)
    if (status[I] <= 0) elm.write(LISTING, {I + 1, locations[I], y_com[I]});
  for (std::int32_t I = 1; I <= maxl; ++I) year.year.cells[matrices::cell(I, I)] = status[I - 1] > 0 ? 1 : 0;
}

}  // namespace screening
