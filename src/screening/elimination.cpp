#include "screening/elimination.hpp"

#include "screening/marginals.hpp"

namespace screening {

namespace {

using matrices::cell;
using matrices::row_start;
using record::Layout;

const Layout TITLE{R"(" Locations eliminated because they have empty cells")"};
const Layout CAPTIONS{R"("   Loc     name      g_com     l_com     y_com")"};
const Layout LISTING{"I6, 5X, A8, 1X, 3(I6, 4X)"};

// The system's fixed starting value of the running minimum of g_com: larger
// than any genotype marginal the original data sets reached. A location with
// a larger g_com is never a candidate; analysts' results depend on exactly
// this value.
constexpr std::int32_t kGenotypeCeiling = 132000;

// 32-bit difference with defined wrap-around.
std::int32_t wrap_sub(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// Takes location LOC out of the year in one walk over its cells: its row
// and column are cleared in all four triangles; with `update`, each cell is
// first taken out of the marginal of the other location (the off-diagonal
// sums as they will be once the row and column are cleared, and LOC's own
// marginals become 0). Returns its empty cells with the locations still
// retained (the diagonal aside). The column is a strided walk through the
// packed triangles, one cell a row; the cells of the next rows are asked for
// ahead, so that the walk waits for memory a row at a time at most.
std::int32_t take_out(const matrices::YearState& year, std::int64_t LOC, bool update) {
  const matrices::Reals P = year.proximity;
  const matrices::Ints E = year.genotype.cells, Z = year.location.cells, K = year.year.cells;
  const matrices::Ints g = year.genotype.marginal, l = year.location.marginal, y = year.year.marginal;
  const matrices::Ints status = year.status;
  std::int32_t empty = 0;
  const auto cell_of = [&](std::size_t p, std::size_t other) {
    const std::int32_t k = K[p];
    if (update) {
      g[other] = wrap_sub(g[other], E[p]);
      l[other] = wrap_sub(l[other], Z[p]);
      y[other] = wrap_sub(y[other], k);
    }
    empty += status[other] > 0 && k == 0;
    P[p] = 0.0;
    E[p] = 0;
    Z[p] = 0;
    K[p] = 0;
  };
  const std::size_t row = row_start(LOC);
  for (std::int64_t J = 1; J < LOC; ++J) cell_of(row + static_cast<std::size_t>(J - 1), static_cast<std::size_t>(J - 1));
  const std::size_t diagonal = cell(LOC, LOC);
  P[diagonal] = 0.0;
  E[diagonal] = 0;
  Z[diagonal] = 0;
  K[diagonal] = 0;
  constexpr std::int64_t kAhead = 8;
  for (std::int64_t I = LOC + 1; I <= year.maxl; ++I) {
#if defined(__GNUC__)
    if (I + kAhead <= year.maxl) {
      const std::size_t q = cell(I + kAhead, LOC);
      __builtin_prefetch(&P[q], 1);
      __builtin_prefetch(&E[q], 1);
      __builtin_prefetch(&Z[q], 1);
      __builtin_prefetch(&K[q], 1);
    }
#endif
    cell_of(cell(I, LOC), static_cast<std::size_t>(I - 1));
  }
  if (update) {
    const std::size_t loc = static_cast<std::size_t>(LOC - 1);
    g[loc] = 0;
    l[loc] = 0;
    y[loc] = 0;
  }
  return empty;
}

}  // namespace

void eliminate_empty_cells(matrices::YearState& year, std::span<const record::Name> locations,
                           record::OutStream& elm, std::vector<Elimination>& taken,
                           std::vector<WrappedMarginal>* wrapped) {
  taken.clear();
  elm.write(TITLE);
  elm.write(CAPTIONS);

  const std::int32_t maxl = year.maxl;
  const matrices::Ints g_com = year.genotype.marginal;
  const matrices::Ints l_com = year.location.marginal;
  const matrices::Ints y_com = year.year.marginal;
  // The first pass chooses on the marginals as read from the PRX file; from
  // the first elimination on they are the off-diagonal sums, kept up to date
  // location by location instead of by a sweep of the whole triangles.
  bool swept = false;
  for (;;) {
    const std::int32_t NLCT = year.retained - 1;
    std::int32_t LOC = 0;
    std::int64_t MINK = std::int64_t{maxl} + 1;
    std::int32_t MINE = kGenotypeCeiling;
    // What the reason of an elimination tells, noted on the same visit.
    Elimination seen;
    seen.fewest_y_com = maxl + 2;
    // A running comparison with the location held so far, not a minimum:
    // analysts' results depend on exactly this choice.
    for (std::int32_t I = 1; I <= maxl; ++I) {
      const std::int32_t y = y_com[I - 1];
      const std::int32_t g = g_com[I - 1];
      if (y == 0 || y > maxl + 1 || g > kGenotypeCeiling) continue;  // never held
      ++seen.candidates;
      if (y < seen.fewest_y_com) {
        seen.fewest_y_com = y;
        seen.fewest_count = 1;
        seen.fewest_first = I;
        seen.passed_for = LOC;
        seen.passed_for_g_com = MINE;
      } else if (y == seen.fewest_y_com) {
        ++seen.fewest_count;
      }
      if (y <= MINK && g <= MINE) {
        seen.same_counts = y == MINK && g == MINE ? seen.same_counts + 1 : 1;
        LOC = I;
        MINK = y;
        MINE = g;
      }
    }
    if (MINK >= NLCT || LOC == 0) return;

    const std::size_t loc = static_cast<std::size_t>(LOC - 1);
    seen.location = LOC;
    seen.g_com = g_com[loc];
    seen.l_com = l_com[loc];
    seen.y_com = y_com[loc];
    seen.retained = year.retained;
    seen.was_retained = year.status[loc] > 0;
    // Held when it was reached: nothing was passed over for it.
    if (MINK == seen.fewest_y_com) seen.passed_for = seen.passed_for_g_com = 0;
    // Its empty cells are counted as its year counts are cleared below.
    taken.push_back(seen);
    // A location without comparisons that comes back as a candidate once the
    // marginals are recomputed was never counted among the retained ones.
    if (year.status[loc] > 0) --year.retained;
    year.status[loc] = 0;
    elm.write(LISTING, {LOC, locations[loc], g_com[loc], l_com[loc], y_com[loc]});

    taken.back().empty_cells = take_out(year, LOC, swept);
    if (!swept) {
      recompute_marginals(year, wrapped);
      swept = true;
    }
  }
}

}  // namespace screening
