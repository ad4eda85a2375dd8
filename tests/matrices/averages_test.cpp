// Averaging the summed proximities and the two transforms that may follow:
// z values back to correlations, correlations to SEDs.

#include "matrices/averages.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <span>
#include <vector>

namespace {

using matrices::average_sums;
using matrices::correlation_to_sed;
using matrices::z_to_correlation;

// Every position of the triangle is divided by its own count, diagonal
// cells included; a count of 0 keeps the sum. The element after the
// triangle (the free element of the workspace) is never touched.
TEST(AverageSums, DividesEachSumByItsCountAndKeepsSumsWithoutCount) {
  struct Case {
    const char* what;
    std::vector<double> sums;
    std::vector<std::int32_t> counts;
    std::vector<double> expected;
  };
  const Case cases[] = {
      {"MAXL 2: all three cells divided", {10.0, 7.5, 9.0}, {4, 3, 2}, {2.5, 2.5, 4.5}},
      {"count 0 keeps the sum as read", {10.0, 7.5, 0.0}, {0, 3, 0}, {10.0, 2.5, 0.0}},
      {"negative counts divide too", {6.0, -9.0, 1.0}, {-3, -2, 1}, {-2.0, 4.5, 1.0}},
      {"MAXL 1: the one diagonal cell", {34.201811}, {9}, {34.201811 / 9.0}},
      {"MAXL 3: count 1 leaves the value", {1.0, 2.0, 3.0, 4.0, 5.0, 6.0}, {1, 1, 1, 1, 1, 1},
       {1.0, 2.0, 3.0, 4.0, 5.0, 6.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto NTM = static_cast<std::int32_t>(c.sums.size());
    std::vector<double> PII = c.sums;
    std::vector<std::int32_t> divisor = c.counts;
    PII.push_back(99.0);  // the free element after the triangle
    divisor.push_back(4);
    average_sums(std::span<double>(PII).first(static_cast<std::size_t>(NTM)), divisor);
    for (std::size_t k = 0; k < c.expected.size(); ++k) EXPECT_EQ(PII[k], c.expected[k]) << "position " << k + 1;
    EXPECT_EQ(PII.back(), 99.0);
  }
}

// r = (e^(2z) - 1) / (e^(2z) + 1) on every cell whose ZII count is not 0,
// diagonal included; where e^(2z) overflows a 64-bit real (z above about
// 354.89) the correlation is 1.
// The expected correlations are tanh(z) to the nearest 64-bit real, worked
// out apart from the code (exact rational arithmetic on the rounded e^(2z)
// agrees with the correctly rounded tanh for these z).
constexpr double kTanhHalf = 0.46211715726000974;    // tanh(0.5)
constexpr double kTanhQuarter = 0.24491866240370913;  // tanh(0.25)

TEST(ZToCorrelation, BackTransformsWhereZiiIsNotZero) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    double z;
    std::int32_t zii;
    double r;
  };
  const Case cases[] = {
      {"z 0 gives r 0", 0.0, 1, 0.0},
      {"z 0.5 gives tanh(0.5)", 0.5, 3, kTanhHalf},
      {"z -0.5", -0.5, 3, -kTanhHalf},
      {"a negative ZII count is not 0", 0.5, -2, kTanhHalf},
      {"ZII 0 leaves the value", 0.5, 0, 0.5},
      {"ZII 0 leaves even a huge value", 1000.0, 0, 1000.0},
      {"large z rounds to 1 before overflow", 20.0, 1, 1.0},
      {"e^(2z) just below the largest real", 354.88, 1, 1.0},
      {"e^(2z) overflows: 1", 354.9, 1, 1.0},
      {"far beyond: 1", 1e6, 1, 1.0},
      {"infinite z: 1", inf, 1, 1.0},
      {"very negative z: -1", -400.0, 1, -1.0},
      {"negative z where e^(2z) is tiny: -1", -20.0, 1, -1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The case's value in every cell of a MAXL 2 triangle, so that the first
    // row, the last row and the diagonal are all covered.
    std::vector<double> PII(3, c.z);
    std::vector<std::int32_t> ZII(3, c.zii);
    z_to_correlation(PII, ZII);
    for (double v : PII) EXPECT_EQ(v, c.r);
  }
}

TEST(ZToCorrelation, TestsEachCellsOwnCount) {
  // MAXL 3; ZII 0 on (2,1) and (3,3) only.
  std::vector<double> PII = {0.5, 0.5, 0.0, 0.25, -0.25, 0.5};
  std::vector<std::int32_t> ZII = {1, 0, 5, 2, 2, 0};
  z_to_correlation(PII, ZII);
  EXPECT_EQ(PII[0], kTanhHalf);
  EXPECT_EQ(PII[1], 0.5);
  EXPECT_EQ(PII[2], 0.0);
  EXPECT_EQ(PII[3], kTanhQuarter);
  EXPECT_EQ(PII[4], -kTanhQuarter);
  EXPECT_EQ(PII[5], 0.5);
}

// d = Pii + Pjj - 2 Pij below the diagonal where the cell's own ZII count is
// not 0; the diagonal is only read, and it is read unchanged by the
// conversion of the cells before it.
TEST(CorrelationToSed, ConvertsBelowTheDiagonalFromTheUnchangedDiagonal) {
  struct Case {
    const char* what;
    std::int32_t MAXL;
    std::vector<double> PII;
    std::vector<std::int32_t> ZII;
    std::vector<double> expected;
  };
  const Case cases[] = {
      {"diagonal 1: r 0.5 gives 1, r 1 gives 0", 3, {1.0, 0.5, 1.0, 1.0, 0.5, 1.0}, {1, 1, 1, 1, 1, 1},
       {1.0, 1.0, 1.0, 0.0, 1.0, 1.0}},
      // Diagonal 1, 2, 4. (2,1): 1 + 2 - 0.5; (3,1): 4 + 1 - 1; (3,2) has
      // ZII 0 and stays; the diagonal's own ZII 0 does not matter.
      {"different diagonals, one cell without count", 3, {1.0, 0.25, 2.0, 0.5, 0.7, 4.0}, {0, 3, 0, 1, 0, 0},
       {1.0, 2.5, 2.0, 4.0, 0.7, 4.0}},
      {"a negative ZII count converts", 2, {1.0, 0.5, 1.0}, {1, -1, 1}, {1.0, 1.0, 1.0}},
      {"MAXL 1: nothing below the diagonal", 1, {0.75}, {1}, {0.75}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<double> PII = c.PII;
    std::vector<std::int32_t> ZII = c.ZII;
    correlation_to_sed(PII, ZII, c.MAXL);
    EXPECT_EQ(PII, c.expected);
  }
}

// With weighted averages a cell with genotype comparisons but no location
// comparisons is averaged by EII and then passed over by both transforms;
// with Z and R both set the SEDs come from back-transformed values,
// diagonal included.
TEST(AveragesAndTransforms, TheDriversOrderOnOneYear) {
  // MAXL 2: (1,1), (2,1), (2,2).
  const std::vector<std::int32_t> EII = {4, 6, 2};
  const std::vector<std::int32_t> ZII = {2, 0, 1};
  std::vector<double> PII = {2.0, 3.0, 1.0};
  std::vector<std::int32_t> e = EII, z = ZII;
  average_sums(PII, e);
  EXPECT_EQ(PII, (std::vector<double>{0.5, 0.5, 0.5}));
  z_to_correlation(PII, z);
  const double t = kTanhHalf;
  EXPECT_EQ(PII, (std::vector<double>{t, 0.5, t}));
  correlation_to_sed(PII, z, 2);
  EXPECT_EQ(PII, (std::vector<double>{t, 0.5, t}));  // (2,1) has no ZII count

  // The same sums with a location comparison on (2,1) as well.
  PII = {2.0, 3.0, 1.0};
  z = {2, 3, 1};
  average_sums(PII, e);
  z_to_correlation(PII, z);
  correlation_to_sed(PII, z, 2);
  EXPECT_EQ(PII[0], t);
  EXPECT_EQ(PII[1], 0.0);  // r 0.5 -> z 0.5 -> tanh(0.5) on all three cells: SED 0
  EXPECT_EQ(PII[2], t);
}

}  // namespace
