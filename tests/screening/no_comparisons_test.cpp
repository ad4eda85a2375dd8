// Status of each location from its y_com, the count of retained locations,
// the KII diagonal and the listing of the locations without comparisons.

#include "screening/no_comparisons.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "record/out_stream.hpp"
#include "support/support.hpp"

namespace {

using testing_support::name8;
using testing_support::join;
using testing_support::Capture;

// Each case takes its first MAXL names from here, so a case can have four locations at most.
const std::vector<record::Name> kNames = {name8("Wagga"), name8("Narrabri"), name8("Moree"), name8("Horsham")};

TEST(MarkNoComparisons, StatusCountDiagonalAndListing) {
  struct Case {
    const char* what;
    std::vector<std::int32_t> y_com;
    std::vector<std::int32_t> LFLAG;
    std::int32_t NLC;
    // The diagonal cell becomes 1 for a retained location and 0 for an eliminated one, so the
    // cells add up to NLC: 1 + 0 + 1 + 0 = 2 in the first case.
    std::vector<std::int32_t> diagonal;
    std::string listing;  // after the two title records
  };
  const Case cases[] = {
      {"y_com (4, 0, 7, 0)",
       {4, 0, 7, 0},
       {1, -1, 1, -1},
       2,
       {1, 0, 1, 0},
       //        1         2
       // 345678901234567890123456
       join({"     2     Narrabri      0",  //
             "     4     Horsham       0"})},
      {"every y_com 0: all listed", {0, 0, 0}, {-1, -1, -1}, 0, {0, 0, 0},
       join({"     1     Wagga         0",  //
             "     2     Narrabri      0",  //
             "     3     Moree         0"})},
      {"no y_com 0: titles only", {3, 1, 2, 9}, {1, 1, 1, 1}, 4, {1, 1, 1, 1}, ""},
      {"a negative y_com has comparisons", {-2, 0, 5}, {1, -1, 1}, 2, {1, 0, 1},
       join({"     2     Narrabri      0"})},
      {"MAXL 0: titles only", {}, {}, 0, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto MAXL = static_cast<std::int32_t>(c.y_com.size());
    const std::int32_t NTM = MAXL * (MAXL + 1) / 2;
    // Off-diagonal cells 10*i + j; diagonals junk of every sign.
    std::vector<std::int32_t> KII(static_cast<std::size_t>(NTM));
    std::vector<std::int32_t> expected_KII(KII.size());
    for (std::int32_t i = 1; i <= MAXL; ++i)
      for (std::int32_t j = 1; j <= i; ++j) {
        // Zero-based offset of cell (i,j) in a triangle stored by rows: (3,2) is at 3 * 2 / 2 + 2
        // - 1 = 4.
        const std::size_t p = static_cast<std::size_t>(i * (i - 1) / 2 + j - 1);
        // The cells deliberately disagree with y_com: in the first case (2,1) holds 21 although
        // location 2 has y_com 0. A status worked out from the cells would therefore fail.
        KII[p] = i == j ? (i % 2 == 0 ? -7 : 9) : 10 * i + j;
        expected_KII[p] = i == j ? c.diagonal[static_cast<std::size_t>(i - 1)] : KII[p];
      }
    std::vector<std::int32_t> y_com = c.y_com;
    // 55 is neither of the expected statuses, so an entry that is never set shows up.
    std::vector<std::int32_t> LFLAG(c.y_com.size(), 55);
    std::vector<record::Name> names(kNames.begin(), kNames.begin() + MAXL);
    // The negative start shows that the count is set afresh: adding two retained locations to -3
    // would give -1, not 2.
    std::int32_t NLC = -3;

    record::OutStream stream(record::Role::ELM, 1 << 12);
    Capture elm(stream);
    // Only the year counts and the status take part.
    std::vector<double> PII(KII.size());
    std::vector<std::int32_t> other(KII.size()), marginal(y_com.size());
    matrices::YearState year;
    year.maxl = MAXL;
    year.proximity = PII;
    year.genotype = {other, marginal};
    year.location = {other, marginal};
    year.year = {KII, y_com};
    year.status = LFLAG;
    year.retained = NLC;
    screening::mark_no_comparisons(year, names, stream);
    // The year holds the retained count by value, unlike the vectors, so it has to be copied back
    // before the checks.
    NLC = year.retained;

    EXPECT_EQ(elm.get(), join({" Locations eliminated because they have no comparisions",
                               "   Loc     name      y_com"}) +
                             c.listing);
    EXPECT_EQ(LFLAG, c.LFLAG);
    EXPECT_EQ(NLC, c.NLC);
    // Off-diagonal cells must come through unchanged, with only the junk on the diagonal replaced.
    EXPECT_EQ(KII, expected_KII);
    EXPECT_EQ(y_com, c.y_com);
  }
}

}  // namespace
