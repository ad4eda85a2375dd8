// Elimination of locations with empty cells: the choice of each pass, the
// stop test, chains of eliminations, the clearing of rows and columns, the
// marginals after it and the ELM listing.

#include "screening/elimination.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "matrices/year_view.hpp"
#include "record/out_stream.hpp"
#include "support/reference.hpp"
#include "support/support.hpp"

namespace {

using testing_support::join;
using testing_support::Capture;

using reference::Year;

const std::string kTitles = join({" Locations eliminated because they have empty cells",
                                  "   Loc     name      g_com     l_com     y_com"});

// Runs the program's elimination on the year in place and returns its
// listing; the eliminations it reports go to `taken` when given.
std::string run_elimec(Year& yr, std::vector<screening::Elimination>* taken = nullptr) {
  std::vector<record::Name> names(yr.names.size());
  for (std::size_t k = 0; k < names.size(); ++k)
    for (std::size_t c = 0; c < 8; ++c) names[k][c] = yr.names[k][c];
  record::OutStream stream(record::Role::ELM, 1 << 12);
  Capture elm(stream);
  matrices::YearState state = testing_support::view_of(yr);
  std::vector<screening::Elimination> found;
  found.reserve(static_cast<std::size_t>(yr.L));
  screening::eliminate_empty_cells(state, names, stream, found);
  yr.NLC = state.retained;
  if (taken != nullptr) *taken = found;
  return elm.get();
}

// The eliminations as (location, g_com, l_com, y_com, empty cells).
using Taken = std::vector<std::array<std::int32_t, 5>>;
Taken as_rows(const std::vector<screening::Elimination>& taken) {
  Taken rows;
  for (const auto& e : taken) rows.push_back({e.location, e.g_com, e.l_com, e.y_com, e.empty_cells});
  return rows;
}

// What each pass saw besides its choice, as (retained, was retained,
// candidates, fewest y_com, how many have it, the first of them, the
// location it was passed over for and that one's g_com, same counts).
using Seen = std::vector<std::array<std::int32_t, 9>>;
Seen as_seen(const std::vector<screening::Elimination>& taken) {
  Seen rows;
  for (const auto& e : taken)
    rows.push_back({e.retained, e.was_retained ? 1 : 0, e.candidates, e.fewest_y_com, e.fewest_count, e.fewest_first,
                    e.passed_for, e.passed_for_g_com, e.same_counts});
  return rows;
}

// Locations named Loc1, Loc2, ...; statuses and NLC as the screening of
// locations without comparisons leaves them for these y_com.
Year make_year(int L) {
  Year yr(L);
  for (int i = 1; i <= L; ++i) yr.names[static_cast<std::size_t>(i - 1)] = ("Loc" + std::to_string(i) + "     ").substr(0, 8);
  return yr;
}

void set_status_from_y(Year& yr) {
  yr.NLC = 0;
  for (int i = 1; i <= yr.L; ++i) {
    const bool has = yr.y[static_cast<std::size_t>(i - 1)] != 0;
    yr.flag[static_cast<std::size_t>(i - 1)] = has ? 1 : -1;
    yr.K[Year::at(i, i)] = has ? 1 : 0;
    yr.NLC += has;
  }
}

// The choice of the first pass on the marginals as they stand on entry.
// All off-diagonal cells are 0, so once a location is taken the recomputed
// y_com are all 0 and the routine stops: each case eliminates at most one.
TEST(EliminateEmptyCells, ChoiceOfThePass) {
  struct Case {
    const char* what;
    std::vector<std::int32_t> y_com, g_com;
    int taken;            // 0: nothing eliminated
    std::string listing;  // its record
  };
  const Case cases[] = {
      {"location 2 held with 3/40; 4 (2/60) does not replace it; 3 is not below NLCT 3",
       {0, 3, 5, 2, 6}, {0, 40, 90, 60, 30}, 0, ""},
      //        1         2         3         4
      // 3456789012345678901234567890123456789012345
      {"g_com above 132000 is passed over", {1, 2, 2, 2}, {132001, 50, 60, 70}, 2,
       "     2     Loc2         50       102         2"},
      {"g_com of exactly 132000 is taken", {1, 2, 2, 2}, {132000, 50, 60, 70}, 1,
       "     1     Loc1     132000       101         1"},
      {"y_com above MAXL+1 is passed over and does not lower MINE", {6, 2, 2, 5}, {0, 50, 40, 0}, 3,
       "     3     Loc3         40       103         2"},
      {"y_com of MAXL+1 is held and lowers MINE; 4 ends the pass at 3", {5, 2, 2, 3}, {10, 50, 40, 0}, 0, ""},
      {"equal y_com and g_com: the last visited", {2, 2, 2, 2}, {40, 40, 40, 40}, 4,
       "     4     Loc4         40       104         2"},
      {"equal y_com: the smallest g_com, the last of its ties", {2, 2, 2, 2}, {50, 30, 30, 40}, 3,
       "     3     Loc3         30       103         2"},
      {"a smaller y_com with a larger g_com does not replace", {2, 1, 3, 3}, {30, 40, 50, 50}, 1,
       "     1     Loc1         30       101         2"},
      {"a negative y_com is a candidate", {3, -1, 3, 3}, {10, 5, 10, 10}, 2,
       "     2     Loc2          5       102        -1"},
      {"NLC 2: a positive y_com is never below NLCT 1", {1, 1, 0}, {5, 5, 0}, 0, ""},
      {"no location with comparisons", {0, 0, 0}, {0, 0, 0}, 0, ""},
      {"wide marginals print as asterisks", {1, 4, 4, 4}, {-100000, 50, 50, 50}, 1,
       "     1     Loc1     ******       101         1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int L = static_cast<int>(c.y_com.size());
    Year yr = make_year(L);
    yr.y = c.y_com;
    yr.g = c.g_com;
    for (int i = 1; i <= L; ++i) {
      yr.l[static_cast<std::size_t>(i - 1)] = 100 + i;
      yr.P[Year::at(i, i)] = 0.5 * i;
      yr.E[Year::at(i, i)] = 7;
      yr.Z[Year::at(i, i)] = 3;
    }
    set_status_from_y(yr);
    const Year before = yr;

    EXPECT_EQ(run_elimec(yr), kTitles + (c.taken ? c.listing + "\r\n" : ""));

    std::vector<std::int32_t> flags = before.flag;
    if (c.taken == 0) {
      EXPECT_EQ(yr.NLC, before.NLC);
      EXPECT_EQ(yr.g, before.g);
      EXPECT_EQ(yr.l, before.l);
      EXPECT_EQ(yr.y, before.y);
      EXPECT_EQ(yr.K, before.K);
      EXPECT_EQ(yr.P, before.P);
    } else {
      const std::size_t t = static_cast<std::size_t>(c.taken - 1);
      flags[t] = 0;
      EXPECT_EQ(yr.NLC, before.NLC - 1);
      // Recomputed from the off-diagonal cells, which are all 0.
      EXPECT_EQ(yr.g, std::vector<std::int32_t>(c.y_com.size(), 0));
      EXPECT_EQ(yr.l, std::vector<std::int32_t>(c.y_com.size(), 0));
      EXPECT_EQ(yr.y, std::vector<std::int32_t>(c.y_com.size(), 0));
      // The diagonal of the location taken is cleared in all four matrices.
      const std::size_t d = Year::at(c.taken, c.taken);
      EXPECT_EQ(yr.P[d], 0.0);
      EXPECT_EQ(yr.E[d], 0);
      EXPECT_EQ(yr.Z[d], 0);
      EXPECT_EQ(yr.K[d], 0);
    }
    EXPECT_EQ(yr.flag, flags);
  }
}

// What the pass notes of its candidates, for the reason of an elimination:
// the fewest y_com among them and, when the location taken has more, the
// location held when the first with the fewest was reached.
TEST(EliminateEmptyCells, WhatThePassSawOfItsCandidates) {
  struct Case {
    const char* what;
    std::vector<std::int32_t> y_com, g_com;
    int taken;
    std::array<std::int32_t, 9> seen;
  };
  const Case cases[] = {
      {"the fewest taken alone", {3, 1, 3, 3}, {30, 20, 50, 50}, 2, {4, 1, 4, 1, 1, 2, 0, 0, 1}},
      {"the fewest (2, 1/40) passed over for 1 (2/30)", {2, 1, 3, 3}, {30, 40, 50, 50}, 1, {4, 1, 4, 1, 1, 2, 1, 30, 1}},
      {"equal y_com: the smallest g_com, two with it", {2, 2, 2, 2}, {50, 30, 30, 40}, 3, {4, 1, 4, 2, 4, 1, 0, 0, 2}},
      {"g_com above 132000 is no candidate", {1, 2, 2, 2}, {132001, 50, 60, 70}, 2, {4, 1, 3, 2, 3, 2, 0, 0, 1}},
      {"y_com above MAXL+1 is no candidate", {6, 2, 2, 5}, {0, 50, 40, 0}, 3, {4, 1, 3, 2, 2, 2, 0, 0, 1}},
      {"a negative y_com is the fewest", {3, -1, 3, 3}, {10, 5, 10, 10}, 2, {4, 1, 4, -1, 1, 2, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Year yr = make_year(static_cast<int>(c.y_com.size()));
    yr.y = c.y_com, yr.g = c.g_com;
    set_status_from_y(yr);
    std::vector<screening::Elimination> taken;
    run_elimec(yr, &taken);
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].location, c.taken);
    EXPECT_EQ(as_seen(taken), Seen{c.seen});
  }
}

// Expected triangles: the cells of `year` with every cell in a row or column
// of the locations in `gone` cleared.
template <typename T>
std::vector<T> cleared(const std::vector<T>& cells, int L, std::initializer_list<int> gone) {
  std::vector<T> out = cells;
  for (int i = 1; i <= L; ++i)
    for (int j = 1; j <= i; ++j)
      for (int x : gone)
        if (i == x || j == x) out[Year::at(i, j)] = T{};
  return out;
}

// MAXL 6, all retained. KII off-diagonal cells (others 0):
//   (2,1)=2 (3,1)=2 (3,2)=2 (4,1)=2 (4,2)=2 (4,3)=2 (5,1)=1 (5,2)=1 (6,1)=1 (6,5)=3
// EII = 10 x KII, ZII = KII + 1 where KII is not 0; the marginals on entry
// are their off-diagonal sums: y_com (8,7,6,6,5,4), g_com (80,70,60,60,50,40),
// l_com (13,11,9,9,8,6).
// Pass 1, NLCT 5: 6 is taken (4/40). Its cells leave y_com (7,7,6,6,2,0).
// Pass 2, NLCT 4: 5 is taken (2/20), although its y_com of 5 was not below
// the threshold of the first pass. Pass 3, NLCT 3: 4 is held with 6: stop.
// Empty cells when taken: 6 has none with 2, 3 and 4 (3); 5, with 6 gone,
// none with 3 and 4 (2).
TEST(EliminateEmptyCells, OneEliminationPushesAnotherUnderTheThreshold) {
  const int L = 6;
  Year yr = make_year(L);
  const std::int32_t k[][3] = {{2, 1, 2}, {3, 1, 2}, {3, 2, 2}, {4, 1, 2}, {4, 2, 2},
                               {4, 3, 2}, {5, 1, 1}, {5, 2, 1}, {6, 1, 1}, {6, 5, 3}};
  for (const auto& c : k) {
    const std::size_t p = Year::at(c[0], c[1]);
    yr.K[p] = c[2];
    yr.E[p] = 10 * c[2];
    yr.Z[p] = c[2] + 1;
  }
  for (int i = 1; i <= L; ++i)
    for (int j = 1; j <= i; ++j) yr.P[Year::at(i, j)] = i + j / 10.0;
  for (int i = 1; i <= L; ++i) {
    yr.E[Year::at(i, i)] = 5 * i;
    yr.Z[Year::at(i, i)] = i;
  }
  yr.y = {8, 7, 6, 6, 5, 4};
  yr.g = {80, 70, 60, 60, 50, 40};
  yr.l = {13, 11, 9, 9, 8, 6};
  set_status_from_y(yr);
  const Year before = yr;

  std::vector<screening::Elimination> taken;
  //                        1         2         3         4
  //               3456789012345678901234567890123456789012345
  EXPECT_EQ(run_elimec(yr, &taken), kTitles + join({"     6     Loc6         40         6         4",
                                                       "     5     Loc5         20         4         2"}));
  EXPECT_EQ(as_rows(taken), (Taken{{6, 40, 6, 4, 3}, {5, 20, 4, 2, 2}}));
  EXPECT_EQ(yr.flag, (std::vector<std::int32_t>{1, 1, 1, 1, 0, 0}));
  EXPECT_EQ(yr.NLC, 4);
  EXPECT_EQ(yr.y, (std::vector<std::int32_t>{6, 6, 6, 6, 0, 0}));
  EXPECT_EQ(yr.g, (std::vector<std::int32_t>{60, 60, 60, 60, 0, 0}));
  EXPECT_EQ(yr.l, (std::vector<std::int32_t>{9, 9, 9, 9, 0, 0}));
  EXPECT_EQ(yr.P, cleared(before.P, L, {5, 6}));
  EXPECT_EQ(yr.E, cleared(before.E, L, {5, 6}));
  EXPECT_EQ(yr.Z, cleared(before.Z, L, {5, 6}));
  EXPECT_EQ(yr.K, cleared(before.K, L, {5, 6}));
  EXPECT_EQ(yr.K[Year::at(5, 5)], 0);  // was 1
}

// MAXL 6. Location 3 has a y_com of 0 in the file, so it has status -1 and
// is not counted in NLC (5), although its cell (3,1) is 1. KII cells:
//   (2,1)=1 (3,1)=1 (4,1)=1 (4,2)=1 (5,1)=1 (5,2)=1 (6,1)=1, others 0;
// EII = 10 x KII, ZII = 2 x KII.
// Pass 1, NLCT 4, y_com as read (5,3,0,2,2,1): 6 is taken; NLC 4.
// Pass 2, NLCT 3, recomputed y_com (4,3,1,2,2,0): 3 is taken; it was never
// counted, so NLC stays 4.
// Pass 3, NLCT 3, y_com (3,3,0,2,2,0): 5 is taken; NLC 3.
// Pass 4, NLCT 2, y_com (2,2,0,2,0,0): 4 is held with 2: stop.
// Had NLC been lowered for location 3, pass 3 would have stopped at NLCT 2
// and location 5 would have stayed.
// Empty cells when taken, counting retained locations only: 6 with 2, 4
// and 5 (3; location 3 has status -1); 3 with 2, 4 and 5 (3); 5 with 4 (1).
TEST(EliminateEmptyCells, LocationWithoutComparisonsThatHasCellsIsTakenWithoutLoweringNlc) {
  const int L = 6;
  Year yr = make_year(L);
  const int k[][2] = {{2, 1}, {3, 1}, {4, 1}, {4, 2}, {5, 1}, {5, 2}, {6, 1}};
  for (const auto& c : k) {
    const std::size_t p = Year::at(c[0], c[1]);
    yr.K[p] = 1;
    yr.E[p] = 10;
    yr.Z[p] = 2;
    yr.P[p] = 0.5;
  }
  yr.y = {5, 3, 0, 2, 2, 1};
  yr.g = {50, 30, 0, 20, 20, 10};
  yr.l = {10, 6, 0, 4, 4, 2};
  set_status_from_y(yr);
  ASSERT_EQ(yr.NLC, 5);
  const Year before = yr;

  std::vector<screening::Elimination> taken;
  //                        1         2         3         4
  //               3456789012345678901234567890123456789012345
  EXPECT_EQ(run_elimec(yr, &taken), kTitles + join({"     6     Loc6         10         2         1",
                                                       "     3     Loc3         10         2         1",
                                                       "     5     Loc5         20         4         2"}));
  EXPECT_EQ(as_rows(taken), (Taken{{6, 10, 2, 1, 3}, {3, 10, 2, 1, 3}, {5, 20, 4, 2, 1}}));
  // Pass 1: 5 candidates (3 has y_com 0), 6 alone with the fewest (1).
  // Pass 2 on the sums (y_com 4 3 1 2 2, g_com 40 30 10 20 20): 3 alone with
  // 1, never counted among the 4 retained. Pass 3 (y_com 3 3 . 2 2, g_com
  // 30 30 . 20 20): 4 and 5 tie on both counts and the later is taken.
  EXPECT_EQ(as_seen(taken), (Seen{{5, 1, 5, 1, 1, 6, 0, 0, 1}, {4, 0, 5, 1, 1, 3, 0, 0, 1}, {4, 1, 4, 2, 2, 4, 0, 0, 2}}));
  EXPECT_EQ(yr.flag, (std::vector<std::int32_t>{1, 1, 0, 1, 0, 0}));
  EXPECT_EQ(yr.NLC, 3);
  EXPECT_EQ(yr.y, (std::vector<std::int32_t>{2, 2, 0, 2, 0, 0}));
  EXPECT_EQ(yr.g, (std::vector<std::int32_t>{20, 20, 0, 20, 0, 0}));
  EXPECT_EQ(yr.l, (std::vector<std::int32_t>{4, 4, 0, 4, 0, 0}));
  EXPECT_EQ(yr.P, cleared(before.P, L, {3, 5, 6}));
  EXPECT_EQ(yr.E, cleared(before.E, L, {3, 5, 6}));
  EXPECT_EQ(yr.Z, cleared(before.Z, L, {3, 5, 6}));
  EXPECT_EQ(yr.K, cleared(before.K, L, {3, 5, 6}));
}

// A random year: sparse year comparisons so that many locations go, some
// without comparisons, some whose y_com in the file is 0 although they have
// cells, and marginals in the file that are not the sums of the cells.
// Some cells are near the 32-bit limit, so that the sums wrap.
Year random_year(std::mt19937& rng, int L) {
  auto below = [&](std::uint32_t n) { return static_cast<std::int32_t>(rng() % n); };
  Year yr = make_year(L);
  std::vector<int> kind(static_cast<std::size_t>(L));
  for (int& k : kind) k = below(20);  // 0: no cells; 1: few cells; else: dense
  for (int i = 1; i <= L; ++i)
    for (int j = 1; j < i; ++j) {
      const std::size_t p = Year::at(i, j);
      const int ki = kind[static_cast<std::size_t>(i - 1)], kj = kind[static_cast<std::size_t>(j - 1)];
      const bool none = ki == 0 || kj == 0;
      const bool sparse = ki == 1 || kj == 1;
      const bool compared = !none && (sparse ? below(6) == 0 : below(12) != 0);
      const std::int32_t count = 1 + below(3);
      std::int32_t kc = compared ? count : 0;
      if (below(200) == 0) kc = INT32_MAX - below(1000);  // a sum that wraps
      if (below(300) == 0) kc = INT32_MIN + below(1000);
      yr.K[p] = kc;
      yr.E[p] = kc == 0 ? 0 : (below(40) == 0 ? INT32_MAX / 3 + below(100000) : 5 + below(60));
      yr.Z[p] = kc == 0 ? 0 : (below(50) == 0 ? -below(5) : kc / 2 + below(3));
      yr.P[p] = 0.25 * below(400);
    }
  for (int i = 1; i <= L; ++i) {
    yr.P[Year::at(i, i)] = 9.5;
    yr.E[Year::at(i, i)] = 100;
    yr.Z[Year::at(i, i)] = 3;
  }
  reference::full_sweep(yr);
  for (int i = 0; i < L; ++i) {
    const std::size_t s = static_cast<std::size_t>(i);
    if (below(15) == 0) yr.y[s] = 0;                // in the file: no comparisons
    if (below(25) == 0)  // in the file: not the sum (which may have wrapped)
      yr.y[s] = static_cast<std::int32_t>(static_cast<std::uint32_t>(yr.y[s]) + 1u + static_cast<std::uint32_t>(below(3)));
    if (below(25) == 0) yr.g[s] = 132000 + below(3);
    if (below(30) == 0) yr.l[s] = -below(100);
  }
  set_status_from_y(yr);
  return yr;
}

// After its first elimination the routine keeps the marginals up to date
// location by location; every choice, listing record and final value must
// be what full sweeps of the triangles after every elimination give.
TEST(EliminateEmptyCells, MarginalsKeptUpToDateEqualFullSweeps) {
  std::mt19937 rng(20240611);
  int total = 0, years_with_wrap = 0, chains = 0, not_counted = 0;
  for (int round = 0; round < 60; ++round) {
    const int L = 20 + static_cast<int>(rng() % 60);
    Year program = random_year(rng, L);
    Year expected = program;
    SCOPED_TRACE("round " + std::to_string(round) + ", MAXL " + std::to_string(L));

    std::vector<screening::Elimination> taken;
    const std::string listing = run_elimec(program, &taken);
    const reference::Elimination ref = reference::eliminate(expected);
    EXPECT_EQ(taken.size(), static_cast<std::size_t>(ref.eliminated));

    EXPECT_EQ(listing, join(ref.listing));
    EXPECT_EQ(program.flag, expected.flag);
    EXPECT_EQ(program.NLC, expected.NLC);
    EXPECT_EQ(program.g, expected.g);
    EXPECT_EQ(program.l, expected.l);
    EXPECT_EQ(program.y, expected.y);
    EXPECT_EQ(program.P, expected.P);
    EXPECT_EQ(program.E, expected.E);
    EXPECT_EQ(program.Z, expected.Z);
    EXPECT_EQ(program.K, expected.K);

    total += ref.eliminated;
    chains += ref.chained > 0;
    not_counted += ref.not_counted;
    // Did any marginal wrap? Compare with 64-bit sums of the final cells.
    if (ref.eliminated > 0) {
      bool wrapped = false;
      for (int i = 1; i <= L && !wrapped; ++i) {
        std::int64_t sum = 0;
        for (int j = 1; j <= L; ++j)
          if (j != i) sum += expected.E[i > j ? Year::at(i, j) : Year::at(j, i)];
        wrapped = sum != expected.g[static_cast<std::size_t>(i - 1)];
      }
      years_with_wrap += wrapped;
    }
  }
  // The rounds must have exercised what they are for.
  std::cout << "eliminations " << total << ", rounds with chains " << chains << ", taken with status -1 "
            << not_counted << ", rounds with wrapped g_com " << years_with_wrap << "\n";
  EXPECT_GE(total, 200);
  EXPECT_GE(chains, 5);
  EXPECT_GE(not_counted, 3);
  EXPECT_GE(years_with_wrap, 10);
}

}  // namespace
