// The years' own values of a cumulative PRX file: each year's r from the
// increments of its block, the smallest r with one year left out, and a file
// that stops being cumulative.

#include "sites/year_increments.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "matrices/triangle.hpp"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// What one year adds to a cell: PII, EII, ZII, KII.
struct Added {
  double sums = 0.0;
  std::int32_t e = 0, z = 0, k = 0;
};

// The blocks of a job of three locations, as read: block b holds the sum of
// the first b years. Each year gives the pairs (2, 1), (3, 1), (3, 2).
struct Blocks {
  std::vector<std::vector<double>> sums;
  std::vector<std::vector<std::int32_t>> e, z, k;

  explicit Blocks(const std::vector<std::vector<Added>>& years) {
    const std::size_t pairs[] = {matrices::cell(2, 1), matrices::cell(3, 1), matrices::cell(3, 2)};
    std::vector<double> s(6, 0.0);
    std::vector<std::int32_t> ce(6, 0), cz(6, 0), ck(6, 0);
    for (const std::vector<Added>& year : years) {
      for (std::size_t p = 0; p < 3; ++p) {
        s[pairs[p]] += year[p].sums;
        ce[pairs[p]] += year[p].e;
        cz[pairs[p]] += year[p].z;
        ck[pairs[p]] += year[p].k;
      }
      sums.push_back(s), e.push_back(ce), z.push_back(cz), k.push_back(ck);
    }
  }
  sites::RawBlock block(std::size_t b) const { return {sums[b], e[b], z[b], k[b]}; }
};

enum Count { E, Z, K };

std::vector<std::vector<std::int32_t>>& counts_of(Blocks& blocks, Count c) {
  return c == E ? blocks.e : c == Z ? blocks.z : blocks.k;
}

// (3, 1) is not compared in the second year, (3, 2) only in the first.
const std::vector<std::vector<Added>> kYears = {
    {{3.0, 10, 2, 1}, {4.0, 10, 1, 1}, {0.9, 3, 1, 1}},
    {{10.0, 20, 4, 1}, {}, {}},
    {{2.0, 20, 1, 1}, {2.0, 10, 4, 1}, {}},
};

matrices::Options options(bool weighted, bool back) {
  matrices::Options o;
  o.weight = weighted ? 'W' : ' ';
  o.cortyp = back ? 'Z' : ' ';
  o.prxtyp = 'C';
  return o;
}

TEST(SitesYearIncrements, OwnValuesAndOneYearLeftOut) {
  struct Case {
    std::size_t block;  // from 0
    std::int32_t i, j;
    // The averages worked out by hand from kYears: the year's own over
    // genotype (weighted) or location comparisons, then the smallest with one
    // year left out.
    double year_w, year_u, loo_w, loo_u;
  };
  const Case cases[] = {
      {0, 2, 1, 3.0 / 10, 3.0 / 2, kNaN, kNaN},
      {0, 3, 1, 4.0 / 10, 4.0 / 1, kNaN, kNaN},
      {0, 3, 2, 0.9 / 3, 0.9 / 1, kNaN, kNaN},
      // (2, 1) left without year 2 is year 1's alone, and the other way round.
      {1, 2, 1, 10.0 / 20, 10.0 / 4, 3.0 / 10, 3.0 / 2},
      // Not compared in year 2: no own value, and only year 1 added to it.
      {1, 3, 1, kNaN, kNaN, kNaN, kNaN},
      {1, 3, 2, kNaN, kNaN, kNaN, kNaN},
      // Block 3 holds 15 / 50 (15 / 7): less year 1 12 / 40 (12 / 5), less
      // year 2 5 / 30 (5 / 3), less year 3 13 / 30 (13 / 6).
      {2, 2, 1, 2.0 / 20, 2.0 / 1, 5.0 / 30, 5.0 / 3},
      // Years 1 and 3 added to it; year 2, which added nothing, is no year of it.
      {2, 3, 1, 2.0 / 10, 2.0 / 4, 2.0 / 10, 2.0 / 4},
      {2, 3, 2, kNaN, kNaN, kNaN, kNaN},
  };
  for (const bool weighted : {true, false}) {
    for (const bool back : {true, false}) {
      SCOPED_TRACE(std::string(weighted ? "weighted" : "unweighted") + (back ? ", back-transformed" : ""));
      const Blocks blocks(kYears);
      sites::YearIncrements years(3, options(weighted, back));
      std::size_t at = 0;
      for (std::size_t b = 0; b < 3; ++b) {
        years.add(blocks.block(b));
        EXPECT_TRUE(years.cumulative());
        EXPECT_EQ(years.blocks(), static_cast<std::int32_t>(b + 1));
        for (; at < std::size(cases) && cases[at].block == b; ++at) {
          const Case& c = cases[at];
          const double year = weighted ? c.year_w : c.year_u, loo = weighted ? c.loo_w : c.loo_u;
          const std::size_t cell = matrices::cell(c.i, c.j);
          SCOPED_TRACE(testing::Message() << "block " << b + 1 << " cell (" << c.i << ", " << c.j << ")");
          const double want_year = back ? std::tanh(year) : year, want_loo = back ? std::tanh(loo) : loo;
          if (std::isnan(want_year)) EXPECT_TRUE(std::isnan(years.year_r()[cell]));
          else EXPECT_NEAR(years.year_r()[cell], want_year, 1e-15);
          if (std::isnan(want_loo)) EXPECT_TRUE(std::isnan(years.loo_min_r()[cell]));
          else EXPECT_NEAR(years.loo_min_r()[cell], want_loo, 1e-15);
        }
      }
      EXPECT_EQ(at, std::size(cases));
    }
  }
}

TEST(SitesYearIncrements, AFileThatIsNotCumulative) {
  struct Case {
    const char* what;
    std::size_t block;  // the block whose count of (2, 1) falls below the previous one's
    Count count;
    bool cumulative[3];
  };
  const Case cases[] = {
      {"genotype comparisons fall in block 2", 1, E, {true, false, false}},
      {"location comparisons fall in block 2", 1, Z, {true, false, false}},
      {"year comparisons fall in block 3", 2, K, {true, true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Blocks blocks(kYears);
    // Below the previous block's count by one: block 3 then still holds at
    // least block 2's, and the file stays not cumulative all the same.
    std::vector<std::vector<std::int32_t>>& counts = counts_of(blocks, c.count);
    counts[c.block][matrices::cell(2, 1)] = counts[c.block - 1][matrices::cell(2, 1)] - 1;
    sites::YearIncrements years(3, options(true, true));
    for (std::size_t b = 0; b < 3; ++b) {
      years.add(blocks.block(b));
      EXPECT_EQ(years.cumulative(), c.cumulative[b]) << "block " << b + 1;
      bool any = false;
      for (std::size_t cell = 0; cell < 6; ++cell)
        any = any || !std::isnan(years.year_r()[cell]) || !std::isnan(years.loo_min_r()[cell]);
      EXPECT_EQ(any, c.cumulative[b]) << "block " << b + 1;
    }
  }
}

TEST(SitesYearIncrements, BlocksThatAddNothingAndAFirstBlockOfSeveralYears) {
  // The second year's block repeated: counts equal are cumulative, and the
  // repeat is a year that compared nothing.
  std::vector<std::vector<Added>> years = kYears;
  years[2] = {{}, {}, {}};
  const Blocks blocks(years);
  sites::YearIncrements inc(3, options(true, false));
  for (std::size_t b = 0; b < 3; ++b) inc.add(blocks.block(b));
  EXPECT_TRUE(inc.cumulative());
  for (std::size_t cell = 0; cell < 6; ++cell) EXPECT_TRUE(std::isnan(inc.year_r()[cell])) << cell;
  // (2, 1) is left without year 1 or year 2, as in block 2.
  EXPECT_NEAR(inc.loo_min_r()[matrices::cell(2, 1)], 3.0 / 10, 1e-15);

  // A first block that already holds two years of (2, 1): its own value is
  // the block's, and no year of it can be left out.
  std::vector<std::vector<Added>> first = {{{7.0, 20, 2, 2}, {}, {}}};
  const Blocks one(first);
  sites::YearIncrements lone(3, options(true, false));
  lone.add(one.block(0));
  EXPECT_NEAR(lone.year_r()[matrices::cell(2, 1)], 7.0 / 20, 1e-15);
  EXPECT_TRUE(std::isnan(lone.loo_min_r()[matrices::cell(2, 1)]));
  EXPECT_TRUE(std::isnan(lone.year_r()[matrices::cell(3, 1)]));
}

// Where a year's comparisons of a pair were counted without location
// comparisons, a remainder may have none: it is left as averaged, as a
// block's cell without them is.
TEST(SitesYearIncrements, RemaindersWithoutLocationComparisonsStayAveraged) {
  const std::vector<std::vector<Added>> years = {{{0.6, 2, 0, 1}, {}, {}}, {{1.0, 2, 1, 1}, {}, {}}};
  const Blocks blocks(years);
  sites::YearIncrements inc(3, options(true, true));
  inc.add(blocks.block(0));
  EXPECT_NEAR(inc.year_r()[matrices::cell(2, 1)], 0.3, 1e-15);
  inc.add(blocks.block(1));
  EXPECT_NEAR(inc.year_r()[matrices::cell(2, 1)], std::tanh(0.5), 1e-15);
  // Less year 1: tanh(1.0 / 2); less year 2: 0.6 / 2 without location
  // comparisons, left at 0.3.
  EXPECT_NEAR(inc.loo_min_r()[matrices::cell(2, 1)], 0.3, 1e-15);
}

}  // namespace
