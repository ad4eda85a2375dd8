#include "screening/no_comparisons.hpp"

#include "record/units.hpp"

namespace screening {

namespace {

using record::Layout;

const Layout TITLE{R"(" Locations eliminated because they have no comparisions")"};
const Layout CAPTIONS{R"("   Loc     name      y_com")"};
// The same record as the elimination listing, with one value for the group.
const Layout LISTING{"I6, 5X, A8, 1X, 3(I6, 4X)"};

}  // namespace

void NOCOMP(Ints KII, Ints y_com, Ints LFLAG, Names locations, std::int32_t /*NTM*/, std::int32_t MAXL,
            std::int32_t& NLC) {
  NLC = 0;
  for (std::int32_t I = 0; I < MAXL; ++I) {
    if (y_com[I] == 0) {
      LFLAG[I] = -1;
    } else {
      LFLAG[I] = 1;
      ++NLC;
    }
  }
  auto& elm = record::units().elm;
  elm.write(TITLE);
  elm.write(CAPTIONS);
  for (std::int32_t I = 0; I < MAXL; ++I)
    if (LFLAG[I] <= 0) elm.write(LISTING, {I + 1, locations[I], y_com[I]});
  for (std::int32_t I = 1; I <= MAXL; ++I) KII[matrices::cell(I, I)] = LFLAG[I - 1] > 0 ? 1 : 0;
}

}  // namespace screening
