// The reduced matrices: the year's matrices cut down in place to the
// retained locations, the EMA year block (count, statuses, proximity rows)
// and the four reduced matrices of the ELM listing.

#include "writers/reduced.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "matrices/year_view.hpp"
#include "record/out_stream.hpp"
#include "support/support.hpp"

namespace {

using testing_support::Capture;
using testing_support::name8;
using testing_support::join;

using testing_support::split;
using testing_support::times;

std::size_t at(int i, int j) { return static_cast<std::size_t>(i * (i - 1) / 2 + j - 1); }

struct Year {
  std::int32_t L = 0;
  std::vector<double> P;
  std::vector<std::int32_t> E, Z, K, g, l, y, flag;
  std::vector<record::Name> names;
  std::int32_t NLC = 0;
};

struct Written {
  std::string ema, elm;
  writers::CellsLeftBehind left;
};

// Packs the year in place and writes its reduced matrices; collects the EMA
// block, the ELM section and what the packing found left behind.
Written reduce(Year& yr) {
  record::OutStream ema(record::Role::EMA, 1 << 12), elm(record::Role::ELM, 1 << 12);
  Written w;
  ema.capture(&w.ema);
  elm.capture(&w.elm);
  matrices::YearState state = testing_support::view_of(yr);
  w.left = writers::pack_retained(state, yr.names);
  writers::write_reduced_matrices(state, yr.names, ema, elm);
  ema.flush();
  elm.flush();
  return w;
}

// PII (i,j) = 10i + j, EII (i,j) = 100i + j, ZII (i,j) = 10i + j and KII 1
// between retained locations and on their diagonals; every cell of a
// dropped location 0. Marginals: the off-diagonal sums.
Year screened(const std::vector<std::int32_t>& flags) {
  Year yr;
  yr.L = static_cast<std::int32_t>(flags.size());
  yr.flag = flags;
  const char* names[] = {"Wagga", "Narrabri", "Moree", "Horsham"};
  for (int i = 1; i <= yr.L; ++i) {
    yr.names.push_back(name8(i <= 4 ? names[i - 1] : "Loc" + std::to_string(i)));
    yr.NLC += flags[static_cast<std::size_t>(i - 1)] > 0;
    for (int j = 1; j <= i; ++j) {
      const bool both = flags[static_cast<std::size_t>(i - 1)] > 0 && flags[static_cast<std::size_t>(j - 1)] > 0;
      yr.P.push_back(both ? 10.0 * i + j : 0.0);
      yr.E.push_back(both ? 100 * i + j : 0);
      yr.Z.push_back(both ? 10 * i + j : 0);
      yr.K.push_back(both ? 1 : 0);
    }
  }
  yr.g.assign(flags.size(), 0);
  yr.l.assign(flags.size(), 0);
  yr.y.assign(flags.size(), 0);
  for (int i = 2; i <= yr.L; ++i)
    for (int j = 1; j < i; ++j) {
      const std::size_t p = at(i, j), a = static_cast<std::size_t>(i - 1), b = static_cast<std::size_t>(j - 1);
      yr.g[a] += yr.E[p], yr.g[b] += yr.E[p];
      yr.l[a] += yr.Z[p], yr.l[b] += yr.Z[p];
      yr.y[a] += yr.K[p], yr.y[b] += yr.K[p];
    }
  return yr;
}

const std::string kProximityHead = join({" Reduced Proximity Matrix", "  NLNA LocName   PII'((I1=1,NLC),I2=1,I1))"});
const std::string kGenotypeHead =
    join({" Reduced Genotype Comparisions Matrix", "     GenComp  EII'((I1=1,NLC),I2=1,I1))"});
const std::string kLocationHead =
    join({" Reduced Location Comparisions Matrix", "     LocComp  ZII'((I1=1,NLC),I2=1,I1))"});
const std::string kYearHead = join({" Reduced Year Comparisions Matrix", "    YearComp  KII'((I1=1,NLC),I2=1,I1))"});

// MAXL 4 with location 2 dropped: rows 1, 2, 3 carry old locations 1, 3
// and 4; reduced row 2 holds old cells (3,1) and (3,3), row 3 old cells
// (4,1), (4,3) and (4,4). Marginals: g (702, 0, 704, 804),
// l (72, 0, 74, 84), y (2, 0, 2, 2). Status 0 (eliminated) and -1 (no
// comparisons) drop a location alike; the status record keeps the value.
TEST(ReducedMatrices, MaxlFourWithLocationTwoDropped) {
  //        1         2         3         4         5         6
  // 345678901234567890123456789012345678901234567890123456789012345
  const std::string rows = join({"     1 Wagga      0.11000000E+02",
                                 "     2 Moree      0.31000000E+02  0.33000000E+02",
                                 "     3 Horsham    0.41000000E+02  0.43000000E+02  0.44000000E+02"});
  //                                 1         2
  //                        345678901234567890123456
  const std::string elm = join({" Number of locations without missing cells    3"}) + kProximityHead + rows +
                          kGenotypeHead +
                          join({"   1    702   101",  //
                                "   2    704   301   303",
                                "   3    804   401   403   404"}) +
                          kLocationHead +
                          join({"   1     72    11",  //
                                "   2     74    31    33",
                                "   3     84    41    43    44"}) +
                          kYearHead +
                          join({"   1      2     1",  //
                                "   2      2     1     1",
                                "   3      2     1     1     1"});
  struct Case {
    std::int32_t status;
    const char* status_record;
  };
  for (const Case& c : {Case{0, "   1   0   1   1"}, Case{-1, "   1  -1   1   1"}}) {
    SCOPED_TRACE("status " + std::to_string(c.status));
    Year yr = screened({1, c.status, 1, 1});
    ASSERT_EQ(yr.g, (std::vector<std::int32_t>{702, 0, 704, 804}));
    const Written w = reduce(yr);
    EXPECT_EQ(w.ema, join({"     3", c.status_record}) + rows);
    EXPECT_EQ(w.elm, elm);
    EXPECT_FALSE(w.left.any());
    // In place: the reduced triangle, marginals and names at the front.
    EXPECT_EQ(std::vector<double>(yr.P.begin(), yr.P.begin() + 6),
              (std::vector<double>{11, 31, 33, 41, 43, 44}));
    EXPECT_EQ(std::vector<std::int32_t>(yr.E.begin(), yr.E.begin() + 6),
              (std::vector<std::int32_t>{101, 301, 303, 401, 403, 404}));
    EXPECT_EQ(std::vector<std::int32_t>(yr.K.begin(), yr.K.begin() + 6), (std::vector<std::int32_t>(6, 1)));
    EXPECT_EQ(std::vector<std::int32_t>(yr.g.begin(), yr.g.begin() + 3), (std::vector<std::int32_t>{702, 704, 804}));
    EXPECT_EQ(std::vector<std::int32_t>(yr.l.begin(), yr.l.begin() + 3), (std::vector<std::int32_t>{72, 74, 84}));
    EXPECT_EQ(yr.names[1], name8("Moree"));
    EXPECT_EQ(yr.names[2], name8("Horsham"));
    EXPECT_EQ(yr.flag, (std::vector<std::int32_t>{1, c.status, 1, 1}));
  }
}

TEST(ReducedMatrices, NoLocationRetained) {
  Year yr = screened({-1, 0, -1});
  const Written w = reduce(yr);
  EXPECT_EQ(w.ema, join({"     0", "  -1   0  -1"}));
  EXPECT_EQ(w.elm, join({" Number of locations without missing cells    0"}) + kProximityHead + kGenotypeHead +
                       kLocationHead + kYearHead);
  EXPECT_FALSE(w.left.any());
}

// All 31 locations retained: nothing moves. 31 statuses take two records,
// 30 one. Proximity row 10 fits one record, row 11 continues from column
// 17; count row 28 fits one record, row 29 continues from column 12.
TEST(ReducedMatrices, LongRowsAndStatusRecords) {
  {
    Year yr = screened(std::vector<std::int32_t>(30, 1));
    const std::vector<std::string> ema = split(reduce(yr).ema);
    ASSERT_GE(ema.size(), 3u);
    EXPECT_EQ(ema[1], times(30, "   1"));
    EXPECT_EQ(ema[2].substr(0, 16), "     1 Wagga    ");
  }
  Year yr = screened(std::vector<std::int32_t>(31, 1));
  const Year before = yr;
  const Written w = reduce(yr);
  EXPECT_EQ(yr.P, before.P);
  EXPECT_EQ(yr.E, before.E);
  EXPECT_EQ(yr.g, before.g);
  EXPECT_FALSE(w.left.any());

  const std::vector<std::string> ema = split(w.ema);
  // count, 2 status records, rows 1-10 (one record each), 11-20 (two),
  // 21-30 (three), 31 (four).
  ASSERT_EQ(ema.size(), 3u + 10 + 20 + 30 + 4);
  EXPECT_EQ(ema[0], "    31");
  EXPECT_EQ(ema[1], times(30, "   1"));
  EXPECT_EQ(ema[2], "   1");
  EXPECT_EQ(ema[12],
            "    10 Loc10    "
            "  0.10100000E+03  0.10200000E+03  0.10300000E+03  0.10400000E+03  0.10500000E+03"
            "  0.10600000E+03  0.10700000E+03  0.10800000E+03  0.10900000E+03  0.11000000E+03");
  EXPECT_EQ(ema[13],
            "    11 Loc11    "
            "  0.11100000E+03  0.11200000E+03  0.11300000E+03  0.11400000E+03  0.11500000E+03"
            "  0.11600000E+03  0.11700000E+03  0.11800000E+03  0.11900000E+03  0.12000000E+03");
  // Continuation records: columns 1 to 16 blank, the values from column 17.
  EXPECT_EQ(ema[14], "                " "  0.12100000E+03");
  EXPECT_EQ(ema.back(), "                " "  0.34100000E+03");
  for (std::size_t r = 3; r < ema.size(); ++r) {
    const bool first = ema[r].substr(0, 16) != std::string(16, ' ');
    EXPECT_EQ((ema[r].size() - 16) % 16, 0u) << "record " << r;
    EXPECT_LE(ema[r].size(), 16u + 160) << "record " << r;
    if (first) {
      EXPECT_EQ(ema[r][15], ' ') << "record " << r;
    }
  }

  const std::vector<std::string> elm = split(w.elm);
  // count line, then the proximity section (2 + 64 records), then the
  // genotype section: title, header, rows 1-28 one record each, 29-31 two.
  const std::size_t eii = 1 + 2 + 64 + 2;
  ASSERT_GE(elm.size(), eii + 28 + 6);
  EXPECT_EQ(elm[eii - 2], " Reduced Genotype Comparisions Matrix");
  const std::size_t row28 = eii + 27, row29 = eii + 28;
  EXPECT_EQ(elm[row28].size(), 11u + 28 * 6);
  // g_com of location 29: (2901 + ... + 2928) + 3029 + 3129 = 87764.
  EXPECT_EQ(elm[row29].substr(0, 11), "  29  87764");
  EXPECT_EQ(elm[row29].size(), 11u + 28 * 6);
  // Continuation records: columns 1 to 11 blank, the counts from column 12.
  EXPECT_EQ(elm[row29 + 1], "           " "  2929");
  EXPECT_EQ(elm[row29 + 3], "           " "  3029  3030");
  EXPECT_EQ(elm[row29 + 5], "           " "  3129  3130  3131");
  EXPECT_EQ(elm[row29 + 6], " Reduced Location Comparisions Matrix");
}

// Screening can leave an empty cell between two retained locations, or a
// non-empty cell in a row or column of a dropped location. The reduction
// keeps whole locations all the same, so every row carries the cells of
// the location whose name it bears, and the packing counts such cells for
// the job's warning.
TEST(ReducedMatrices, CellsScreeningLeftBehindAreCountedAndTheRowsStayWhole) {
  struct Case {
    const char* what;
    std::vector<std::int32_t> flags;
    std::vector<std::pair<int, int>> zero;            // cells between retained locations set to 0
    std::vector<std::pair<int, int>> non_zero;        // cells of dropped locations set to 5
    std::string ema;
    std::int64_t empty, filled;                       // the counts the packing returns
  };
  const Case cases[] = {
      {"an empty cell (3,1) between retained locations",
       {1, 1, 1},
       {{3, 1}},
       {},
       //        1         2         3         4         5         6
       // 345678901234567890123456789012345678901234567890123456789012345
       join({"     3", "   1   1   1",
                "     1 Wagga      0.11000000E+02",
                "     2 Narrabri   0.21000000E+02  0.22000000E+02",
                "     3 Moree      0.31000000E+02  0.32000000E+02  0.33000000E+02"}),
       1, 0},
      {"a non-empty cell (2,1) of a location without comparisons",
       {1, -1, 1},
       {},
       {{2, 1}},
       join({"     2", "   1  -1   1",
                "     1 Wagga      0.11000000E+02",
                "     2 Moree      0.31000000E+02  0.33000000E+02"}),
       0, 1},
      {"two empty cells and three stray ones",
       {1, 1, -1, 1},
       {{2, 1}, {4, 2}},
       {{3, 1}, {3, 2}, {4, 3}},
       join({"     3", "   1   1  -1   1",
                "     1 Wagga      0.11000000E+02",
                "     2 Narrabri   0.21000000E+02  0.22000000E+02",
                "     3 Horsham    0.41000000E+02  0.42000000E+02  0.44000000E+02"}),
       2, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Year yr = screened(c.flags);
    for (auto [i, j] : c.zero) yr.K[at(i, j)] = 0;
    for (auto [i, j] : c.non_zero) yr.K[at(i, j)] = 5, yr.P[at(i, j)] = 99.0;
    testing::internal::CaptureStderr();
    const Written w = reduce(yr);
    // The writers say nothing themselves: the job reports.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(w.ema, c.ema);
    EXPECT_EQ(w.left.empty_between_retained, c.empty);
    EXPECT_EQ(w.left.filled_of_dropped, c.filled);
    EXPECT_TRUE(w.left.any());
  }
}

// Where screening left no such cells, keeping whole locations is the same
// as keeping every cell whose year-comparison count is not 0: the
// reduction by that cell test, step by step, on random screened years
// (dropped locations with proximities and counts other than KII left in).
TEST(ReducedMatrices, WithoutCellsLeftBehindItEqualsTheCellTest) {
  std::mt19937 rng(77);
  for (int round = 0; round < 40; ++round) {
    const int L = 1 + static_cast<int>(rng() % 40);
    std::vector<std::int32_t> flags(static_cast<std::size_t>(L));
    for (auto& f : flags) f = rng() % 4 == 0 ? (rng() % 2 ? 0 : -1) : 1;
    Year yr = screened(flags);
    for (std::size_t p = 0; p < yr.P.size(); ++p) {
      if (yr.K[p] != 0) yr.K[p] = 1 + static_cast<std::int32_t>(rng() % 3);
      yr.P[p] = static_cast<double>(rng() % 1000) / 8.0;
      yr.E[p] = static_cast<std::int32_t>(rng() % 500);
      yr.Z[p] = static_cast<std::int32_t>(rng() % 50);
    }
    for (int i = 1; i <= L; ++i)
      if (flags[static_cast<std::size_t>(i - 1)] > 0) yr.K[at(i, i)] = 1;
    for (int i = 0; i < L; ++i) yr.g[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(rng() % 9999);

    // The cell test on a copy: names and marginals move with m, which
    // advances on retained locations; a cell moves to k, which advances
    // when its KII is not 0.
    Year exp = yr;
    std::size_t m = 0, k = 0, s = 0;
    for (int i = 1; i <= L; ++i) {
      const std::size_t oi = static_cast<std::size_t>(i - 1);
      exp.names[m] = exp.names[oi];
      exp.g[m] = exp.g[oi];
      exp.l[m] = exp.l[oi];
      exp.y[m] = exp.y[oi];
      if (exp.flag[oi] > 0) ++m;
      for (int j = 1; j <= i; ++j, ++s) {
        exp.P[k] = exp.P[s];
        exp.E[k] = exp.E[s];
        exp.Z[k] = exp.Z[s];
        exp.K[k] = exp.K[s];
        if (exp.K[k] != 0) ++k;
      }
    }
    ASSERT_EQ(m, static_cast<std::size_t>(yr.NLC));
    ASSERT_EQ(k, m * (m + 1) / 2);

    const Written w = reduce(yr);
    EXPECT_FALSE(w.left.any());
    const auto n = static_cast<std::ptrdiff_t>(k);
    const auto nl = static_cast<std::ptrdiff_t>(m);
    EXPECT_EQ(std::vector<double>(yr.P.begin(), yr.P.begin() + n), std::vector<double>(exp.P.begin(), exp.P.begin() + n));
    EXPECT_EQ(std::vector<std::int32_t>(yr.E.begin(), yr.E.begin() + n),
              std::vector<std::int32_t>(exp.E.begin(), exp.E.begin() + n));
    EXPECT_EQ(std::vector<std::int32_t>(yr.Z.begin(), yr.Z.begin() + n),
              std::vector<std::int32_t>(exp.Z.begin(), exp.Z.begin() + n));
    EXPECT_EQ(std::vector<std::int32_t>(yr.K.begin(), yr.K.begin() + n),
              std::vector<std::int32_t>(exp.K.begin(), exp.K.begin() + n));
    EXPECT_EQ(std::vector<std::int32_t>(yr.g.begin(), yr.g.begin() + nl),
              std::vector<std::int32_t>(exp.g.begin(), exp.g.begin() + nl));
    EXPECT_EQ(std::vector<record::Name>(yr.names.begin(), yr.names.begin() + nl),
              std::vector<record::Name>(exp.names.begin(), exp.names.begin() + nl));
  }
}

}  // namespace
