// Values a year's matrix cannot hold: correlations outside [-1, 1], SEDs
// below 0, values that are not finite; only in the cells the averages and
// transforms reached, the first of each kind in storage order with the count.

#include "matrices/domain.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using matrices::Domain;
using matrices::OutOfDomain;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// What one kind of finding should hold: i and j are the row and column, counted from 1, of the
// first such cell, value is what stands there and cells is how many there are. The defaults mean
// that none was found, so a case writes {} for a kind it does not expect.
struct Expected {
  std::int32_t i = 0, j = 0;
  double value = 0;
  std::int64_t cells = 0;
};

void expect(const OutOfDomain& got, const Expected& want, const char* kind) {
  SCOPED_TRACE(kind);
  EXPECT_EQ(got.cells, want.cells);
  // With no cell found there is no position to compare, so whatever i, j and value hold then is
  // left open.
  if (want.cells == 0) return;
  EXPECT_EQ(got.i, want.i);
  EXPECT_EQ(got.j, want.j);
  // A NaN is unequal to itself, so EXPECT_EQ would fail even on the right value.
  if (std::isnan(want.value)) {
    EXPECT_TRUE(std::isnan(got.value));
  } else {
    EXPECT_EQ(got.value, want.value);
  }
}

// Triangles of 3 locations by rows: (1,1) (2,1) (2,2) (3,1) (3,2) (3,3).
TEST(CheckDomain, FirstCellAndCountOfEachKind) {
  struct Case {
    const char* what;
    Domain domain;
    std::vector<double> values;
    std::vector<std::int32_t> counts;
    Expected outside, not_finite;
  };
  // For the cases that are not about counts: 3 in all six cells, so that no cell is passed over as
  // empty.
  const std::vector<std::int32_t> all(6, 3);
  const Case cases[] = {
      {"correlations in range, bounds included", Domain::Correlation, {1, -1, 1, 0.5, -0.999, 1}, all, {}, {}},
      {"a correlation above 1", Domain::Correlation, {1, 0.2, 1, 1.3, 0.1, 1}, all, {3, 1, 1.3, 1}, {}},
      {"the diagonal counts for correlations", Domain::Correlation, {1.0000001, 0.2, 1, 0.3, 0.1, -2}, all,
       {1, 1, 1.0000001, 2}, {}},
      {"first in storage order: row 2 before row 3", Domain::Correlation, {1, 0.2, 1, -1.5, 7, 1},
       {3, 3, 3, 3, 3, 3}, {3, 1, -1.5, 2}, {}},
      {"an empty cell keeps its sum: not checked", Domain::Correlation, {1, 5.0, 1, 0.3, -8, 1}, {3, 0, 3, 3, 0, 3},
       {}, {}},
      {"a negative count reached the cell", Domain::Correlation, {1, 5.0, 1, 0.3, 0.1, 1}, {3, -2, 3, 3, 3, 3},
       {2, 1, 5.0, 1}, {}},
      {"SEDs at 0 and above", Domain::Sed, {0.9, 0, 0.8, 2.5, 1e-300, 1}, all, {}, {}},
      {"an SED below 0", Domain::Sed, {0.9, 0.1, 0.8, -0.72, -0.085, 1}, all, {3, 1, -0.72, 2}, {}},
      {"the SED diagonal is each location's own r", Domain::Sed, {-0.5, 0.1, -3, 0.2, 0.1, -1}, all, {}, {}},
      {"minus zero is no SED below 0", Domain::Sed, {1, -0.0, 1, 0, 0, 1}, all, {}, {}},
      {"an infinity and a NaN", Domain::Sed, {1, kInf, 1, 0.3, kNaN, 1}, all, {}, {2, 1, kInf, 2}},
      {"not finite and out of range apart", Domain::Correlation, {-kInf, 2, 1, 0.3, -3, kNaN}, all, {2, 1, 2, 2},
       {1, 1, -kInf, 2}},
      {"no locations", Domain::Correlation, {}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One call gives both kinds, and a cell is not counted under both: with -inf, 2, 1, 0.3, -3,
    // NaN as correlations, (2,1) and (3,2) are outside, while (1,1) and (3,3) are only not finite,
    // although -inf also lies below -1.
    const matrices::DomainFindings got = matrices::check_domain(c.values, c.counts, c.domain);
    expect(got.outside, c.outside, "outside");
    expect(got.not_finite, c.not_finite, "not finite");
  }
}

}  // namespace
