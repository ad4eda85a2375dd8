#include "screening/elimination.hpp"

#include <algorithm>

#include "screening/marginals.hpp"

namespace screening {

namespace {

using matrices::cell;
using matrices::CountTriangle;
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

// Takes the cells of location LOC with every other location out of their
// marginals: the off-diagonal sums as they will be once the row and column
// of LOC are cleared.
void subtract_location(const CountTriangle& counts, std::int64_t LOC, std::int32_t maxl) {
  const matrices::Ints m = counts.marginal;
  for (std::int64_t J = 1; J < LOC; ++J) {
    const std::size_t j = static_cast<std::size_t>(J - 1);
    m[j] = wrap_sub(m[j], counts.cells[cell(LOC, J)]);
  }
  for (std::int64_t I = LOC + 1; I <= maxl; ++I) {
    const std::size_t i = static_cast<std::size_t>(I - 1);
    m[i] = wrap_sub(m[i], counts.cells[cell(I, LOC)]);
  }
  m[static_cast<std::size_t>(LOC - 1)] = 0;
}

template <typename T>
void clear_location(std::span<T> M, std::int64_t LOC, std::int32_t maxl) {
  std::fill_n(M.begin() + static_cast<std::ptrdiff_t>(row_start(LOC)), LOC, T{});
  for (std::int64_t I = LOC + 1; I <= maxl; ++I) M[cell(I, LOC)] = T{};
}

// Clears the year counts of LOC like clear_location, counting on the way
// its empty cells with the locations still retained (the diagonal aside).
std::int32_t clear_year_counts(const matrices::YearState& year, std::int64_t LOC) {
  const matrices::Ints K = year.year.cells;
  std::int32_t empty = 0;
  const std::size_t row = row_start(LOC);
  for (std::int64_t J = 1; J < LOC; ++J) {
    std::int32_t& c = K[row + static_cast<std::size_t>(J - 1)];
    empty += year.status[static_cast<std::size_t>(J - 1)] > 0 && c == 0;
    c = 0;
  }
  K[cell(LOC, LOC)] = 0;
  for (std::int64_t I = LOC + 1; I <= year.maxl; ++I) {
    std::int32_t& c = K[cell(I, LOC)];
    empty += year.status[static_cast<std::size_t>(I - 1)] > 0 && c == 0;
    c = 0;
  }
  return empty;
}

}  // namespace

void eliminate_empty_cells(matrices::YearState& year, std::span<const record::Name> locations,
                           record::OutStream& elm, std::vector<Elimination>& taken) {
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
    std::int32_t MINK = maxl + 1;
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

    if (swept) {
      subtract_location(year.genotype, LOC, maxl);
      subtract_location(year.location, LOC, maxl);
      subtract_location(year.year, LOC, maxl);
    }
    clear_location(year.proximity, LOC, maxl);
    clear_location(year.genotype.cells, LOC, maxl);
    clear_location(year.location.cells, LOC, maxl);
    taken.back().empty_cells = clear_year_counts(year, LOC);
    if (!swept) {
      recompute_marginals(year);
      swept = true;
    }
  }
}

}  // namespace screening
