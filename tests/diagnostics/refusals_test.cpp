// The line on standard error that says why a job was refused, with its
// numbers. Needs and limits below are worked out by hand from the needs of
// the workspace: DZ L(L+1)/2 + 1, MZ 3 L(L+1)/2 + 4L + 1, AZ Y + 2L + G + 1.

#include "diagnostics/refusals.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

using matrices::Capacities;
using matrices::Dimensions;

TEST(Refusal, PresentWorkspace) {
  const Capacities caps = matrices::present_workspace();
  EXPECT_EQ(caps.dz, 300000);
  EXPECT_EQ(caps.z, 1);
  EXPECT_EQ(caps.mz, 700000);
  EXPECT_EQ(caps.az, 1500);
}

TEST(Refusal, LargestLocationCount) {
  struct Case {
    const char* what;
    Capacities caps;
    std::int64_t years, genotypes;
    std::int64_t expected;
  };
  const Capacities present = matrices::present_workspace();
  constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
  const Capacities endless{kMost, 1, kMost, kMost};
  const Case cases[] = {
      // MZ: 3*232221 + 2724 + 1 = 699388 for 681; 701438 for 682.
      {"the example", present, 3, 12, 681},
      {"no years, no genotypes", present, 0, 0, 681},
      // AZ: 100 + 2*599 + 200 + 1 = 1499 passes, 600 gives 1501.
      {"many genotypes", present, 100, 200, 599},
      // 100 + 1200 + 199 + 1 = 1500.
      {"a need equal to the capacity passes", present, 100, 199, 600},
      {"an odd number of names", present, 100, 201, 599},
      {"room for no location", present, 1000, 499, 0},
      {"no room at all", present, 1000, 500, -1},
      // DZ alone: 774*775/2 + 1 = 299926, 775 needs 300701.
      {"DZ alone", {300000, 1, 1LL << 62, 1LL << 62}, 0, 0, 774},
      // DZ: 3 needs 7, 4 needs 11; MZ: 2 needs 18, 3 needs 31; AZ: 9 needs 19.
      {"small DZ", {7, 1, 1000, 1000}, 0, 0, 3},
      {"small MZ", {10, 1, 30, 20}, 0, 0, 2},
      {"small AZ", {1000, 1, 1000, 19}, 0, 0, 9},
      // Nothing but 32-bit counts is ever asked for.
      {"no limit", endless, 0, 0, 2147483647},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(matrices::largest_location_count(c.caps, c.years, c.genotypes), c.expected);
  }
}

TEST(Refusal, WorkspaceRefusalLine) {
  struct Case {
    const char* what;
    Dimensions dims;
    std::int64_t record;
    std::string expected;  // empty: the header is accepted
  };
  const Case cases[] = {
      {"the example fits", {3, 6, 12}, 1, ""},
      {"681 locations fit", {3, 681, 12}, 1, ""},
      {"no location fits too", {3, 0, 12}, 1, ""},
      {"an AZ need of exactly 1500", {100, 600, 199}, 1, ""},
      {"682 locations",
       {3, 682, 12},
       1,
       "proxscreen: big.PRX:1: job refused: workspace too small: MZ needs 701438 and has 700000; "
       "at most 681 locations with the present workspace, and this job has 682; run with --workspace auto to size the workspace to this job"},
      // DZ fails only beyond 774 locations, where MZ and AZ fail too.
      {"DZ, MZ and AZ",
       {3, 775, 12},
       1,
       "proxscreen: big.PRX:1: job refused: workspace too small: DZ needs 300701 and has 300000, "
       "MZ needs 905201 and has 700000, AZ needs 1566 and has 1500; at most 681 locations with the present workspace, and this job has 775"
       "; run with --workspace auto to size the workspace to this job"},
      // MZ 637326 fits; AZ 100 + 1300 + 200 + 1 does not.
      {"names lower the limit",
       {100, 650, 200},
       1,
       "proxscreen: big.PRX:1: job refused: workspace too small: AZ needs 1601 and has 1500; "
       "at most 599 locations beside 100 years and 200 genotypes with the present workspace, "
       "and this job has 650; run with --workspace auto to size the workspace to this job"},
      // 681 locations fit MZ; AZ 100 + 1362 + 100 + 1 does not, and 649 is
      // the most beside these names: 201 + 1298 = 1499.
      {"names alone",
       {100, 681, 100},
       1,
       "proxscreen: big.PRX:1: job refused: workspace too small: AZ needs 1563 and has 1500; "
       "at most 649 locations beside 100 years and 100 genotypes with the present workspace, "
       "and this job has 681; run with --workspace auto to size the workspace to this job"},
      {"no room for locations",
       {1000, 5, 500},
       1,
       "proxscreen: big.PRX:1: job refused: workspace too small: AZ needs 1511 and has 1500; "
       "1000 years and 500 genotypes leave no room for locations in the present workspace; run with --workspace auto to size the workspace to this job"},
      {"the largest 32-bit count",
       {3, 2147483647, 12},
       1,
       "proxscreen: big.PRX:1: job refused: workspace too small: DZ needs 2305843008139952129 and has 300000, "
       "MZ needs 6917529033009790973 and has 700000, AZ needs 4294967310 and has 1500; "
       "at most 681 locations with the present workspace, and this job has 2147483647; run with --workspace auto to size the workspace to this job"},
      {"a negative count",
       {3, -2, 12},
       1,
       "proxscreen: big.PRX:1: job refused: a negative count in the PRX header: MAXL = -2 (locations); "
       "a count is 0 or more"},
      {"negative counts before a short workspace",
       {-1, 5000, -7},
       0,
       "proxscreen: big.PRX: job refused: negative counts in the PRX header: MAXY = -1 (years) and "
       "MAXG = -7 (genotypes); a count is 0 or more"},
      {"a header on no record", {3, 682, 12}, 0,
       "proxscreen: big.PRX: job refused: workspace too small: MZ needs 701438 and has 700000; "
       "at most 681 locations with the present workspace, and this job has 682; run with --workspace auto to size the workspace to this job"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(diagnostics::workspace_refusal("big.PRX", c.record, c.dims, matrices::present_workspace()), c.expected);
  }
}

// Capacities given on the command line: the limit and the line follow them.
// DZ 56, MZ 206, AZ 126 are exactly the needs of 5 years, 10 locations and
// 100 genotypes (55 + 1, 165 + 40 + 1, 5 + 20 + 100 + 1); 11 locations need
// DZ 67 and MZ 243, and with AZ 126 at most 10 locations fit beside the
// names.
TEST(Refusal, GivenCapacities) {
  const Capacities given{56, 1, 206, 126};
  EXPECT_EQ(diagnostics::workspace_refusal("g.PRX", 1, {5, 10, 100}, given), "");
  EXPECT_EQ(diagnostics::workspace_refusal("g.PRX", 1, {5, 11, 100}, given),
            "proxscreen: g.PRX:1: job refused: workspace too small: DZ needs 67 and has 56, MZ needs 243 and has "
            "206, AZ needs 128 and has 126; at most 10 locations with the present workspace, and this job has 11; "
            "run with --workspace auto to size the workspace to this job");
  // The refusal of the same header carries that line, and the console
  // shows each array short of its need, in the order DZ, Z, MZ, AZ.
  record::OutStream console(record::Role::Console, 4096);
  std::string shown;
  console.capture(&shown);
  const std::optional<diagnostics::Refusal> r = diagnostics::refuse_header({"g.PRX", 1, {5, 11, 100}, given}, console);
  console.flush();
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->kind, diagnostics::Refusal::Kind::Capacity);
  EXPECT_EQ(r->line, diagnostics::workspace_refusal("g.PRX", 1, {5, 11, 100}, given));
  EXPECT_EQ(shown, " INCREASE DIMENSION OF DZ ARRAY TO      67\r\n INCREASE DIMENSION OF MZ ARRAY TO     243\r\n"
                   " INCREASE DIMENSION OF AZ ARRAY TO     128\r\n");
  std::string none;
  console.capture(&none);
  EXPECT_FALSE(diagnostics::refuse_header({"g.PRX", 1, {5, 10, 100}, given}, console).has_value());
  console.flush();
  EXPECT_EQ(none, "");
}

TEST(Refusal, AmountOfMemory) {
  struct Case {
    std::int64_t bytes;
    const char* expected;
  };
  const Case cases[] = {
      {0, "0 bytes"},
      {1, "1 byte"},
      {1023, "1023 bytes"},
      {1024, "1024 bytes (1.0 KiB)"},
      {1536, "1536 bytes (1.5 KiB)"},
      {1048576, "1048576 bytes (1.0 MiB)"},
      // 2521036 / 1048576 = 2.404...
      {2521036, "2521036 bytes (2.4 MiB)"},
      // 24 GiB.
      {25769803776, "25769803776 bytes (24.0 GiB)"},
      {std::int64_t{1} << 50, "1125899906842624 bytes (1.0 PiB)"},
      {std::int64_t{3} << 60, "3458764513820540928 bytes (3.0 EiB)"},
      // What a count that saturates stands for.
      {std::numeric_limits<std::int64_t>::max(), "more than 8 EiB"},
  };
  for (const Case& c : cases) EXPECT_EQ(diagnostics::amount_of_memory(c.bytes), c.expected) << c.bytes;
}

TEST(Refusal, MemoryRefusalLine) {
  struct Case {
    const char* what;
    std::int64_t storage, limit;
    bool set, not_provided;
    std::string expected;
  };
  const Case cases[] = {
      {"beyond a limit set", 2521036, 1048576, true, false,
       "proxscreen: m.PRX:1: job refused: not enough memory: the workspace of this job needs 2521036 bytes (2.4 MiB) "
       "and the memory limit allows 1048576 bytes (1.0 MiB), as --memory-limit sets it"},
      {"beyond the machine's memory", std::numeric_limits<std::int64_t>::max(), 25769803776, false, false,
       "proxscreen: m.PRX:1: job refused: not enough memory: the workspace of this job needs more than 8 EiB and "
       "the memory limit allows 25769803776 bytes (24.0 GiB), the machine's available memory"},
      {"within the limit, not provided", 3221225472, 25769803776, false, true,
       "proxscreen: m.PRX:1: job refused: not enough memory: the workspace of this job needs 3221225472 bytes "
       "(3.0 GiB), which the system could not provide; the memory limit allows 25769803776 bytes (24.0 GiB), the "
       "machine's available memory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(diagnostics::memory_refusal("m.PRX", 1, {c.storage, c.limit, c.set, c.not_provided}), c.expected);
  }
}

TEST(Refusal, CountRefusalLine) {
  struct Case {
    Dimensions naq;
    std::string expected;
  };
  const Dimensions prx{3, 6, 12};
  const Case cases[] = {
      {{3, 6, 12}, ""},
      {{3, 5, 12}, "proxscreen: t.NAQ:2: job refused: the NAQ file gives 5 locations, the PRX header 6 (MAXL)"},
      {{1, 6, 13},
       "proxscreen: t.NAQ:2: job refused: the NAQ file gives 1 year and 13 genotypes, "
       "the PRX header 3 (MAXY) and 12 (MAXG)"},
      {{2, 1, 0},
       "proxscreen: t.NAQ:2: job refused: the NAQ file gives 2 years, 1 location and 0 genotypes, "
       "the PRX header 3 (MAXY), 6 (MAXL) and 12 (MAXG)"},
      {{3, 6, -12}, "proxscreen: t.NAQ:2: job refused: the NAQ file gives -12 genotypes, the PRX header 12 (MAXG)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(diagnostics::count_refusal("t.NAQ", 2, prx, c.naq), c.expected);
  }
  EXPECT_EQ(diagnostics::count_refusal("t.NAQ", 0, prx, {3, 7, 12}),
            "proxscreen: t.NAQ: job refused: the NAQ file gives 7 locations, the PRX header 6 (MAXL)");
}

}  // namespace
