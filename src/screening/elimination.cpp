#include "screening/elimination.hpp"

#include "record/units.hpp"
#include "screening/marginals.hpp"

namespace screening {

namespace {

using record::Layout;
using matrices::cell;
using matrices::row_start;

const Layout TITLE{R"(" Locations eliminated because they have empty cells")"};
const Layout CAPTIONS{R"("   Loc     name      g_com     l_com     y_com")"};
const Layout LISTING{"I6, 5X, A8, 1X, 3(I6, 4X)"};

// Takes the cells of location LOC with every other location out of their
// marginals: the off-diagonal sums as they will be once the row and column
// of LOC are cleared.
void subtract_location(Ints T, Ints m, std::int64_t LOC, std::int32_t MAXL) {
  for (std::int64_t J = 1; J < LOC; ++J) {
    const std::size_t j = static_cast<std::size_t>(J - 1);
    m[j] = wrap_sub(m[j], T[cell(LOC, J)]);
  }
  for (std::int64_t I = LOC + 1; I <= MAXL; ++I) {
    const std::size_t i = static_cast<std::size_t>(I - 1);
    m[i] = wrap_sub(m[i], T[cell(I, LOC)]);
  }
  m[static_cast<std::size_t>(LOC - 1)] = 0;
}

template <typename T>
void clear_location(std::span<T> M, std::int64_t LOC, std::int32_t MAXL) {
  std::fill_n(M.begin() + static_cast<std::ptrdiff_t>(row_start(LOC)), LOC, T{});
  for (std::int64_t I = LOC + 1; I <= MAXL; ++I) M[cell(I, LOC)] = T{};
}

}  // namespace

void ELIMEC(Reals PII, Ints EII, Ints g_com, Ints ZII, Ints l_com, Ints KII, Ints y_com, Ints LFLAG,
            Names locations, std::int32_t /*NTM*/, std::int32_t MAXL, std::int32_t& NLC) {
  auto& elm = record::units().elm;
  elm.write(TITLE);
  elm.write(CAPTIONS);

  // The first pass chooses on the marginals as read from the PRX file; from
  // the first elimination on they are the off-diagonal sums, kept up to date
  // location by location instead of by a sweep of the whole triangles.
  bool swept = false;
  for (;;) {
    const std::int32_t NLCT = NLC - 1;
    std::int32_t LOC = 0;
    std::int32_t MINK = MAXL + 1;
    std::int32_t MINE = 132000;
    // A running comparison with the location held so far, not a minimum:
    // analysts' results depend on exactly this choice.
    for (std::int32_t I = 1; I <= MAXL; ++I) {
      const std::int32_t y = y_com[I - 1];
      const std::int32_t g = g_com[I - 1];
      if (y != 0 && y <= MINK && g <= MINE) {
        LOC = I;
        MINK = y;
        MINE = g;
      }
    }
    if (MINK >= NLCT || LOC == 0) return;

    // A location without comparisons that comes back as a candidate once the
    // marginals are recomputed was never counted among the retained ones.
    if (LFLAG[LOC - 1] > 0) --NLC;
    LFLAG[LOC - 1] = 0;
    const std::size_t loc = static_cast<std::size_t>(LOC - 1);
    elm.write(LISTING, {LOC, locations[loc], g_com[loc], l_com[loc], y_com[loc]});

    if (swept) {
      subtract_location(EII, g_com, LOC, MAXL);
      subtract_location(ZII, l_com, LOC, MAXL);
      subtract_location(KII, y_com, LOC, MAXL);
    }
    clear_location(PII, LOC, MAXL);
    clear_location(EII, LOC, MAXL);
    clear_location(ZII, LOC, MAXL);
    clear_location(KII, LOC, MAXL);
    if (!swept) {
      off_diagonal_sums(EII, g_com, ZII, l_com, KII, y_com, MAXL);
      swept = true;
    }
  }
}

}  // namespace screening
