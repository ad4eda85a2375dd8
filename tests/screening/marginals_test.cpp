// Marginal frequencies: the off-diagonal sums of the three count triangles,
// and the listing of the locations still present.

#include "screening/marginals.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "record/out_stream.hpp"
#include "support/support.hpp"

namespace {

using testing_support::name8;
using testing_support::join;
using testing_support::Capture;

// Triangles are given by rows: (1,1), (2,1), (2,2), (3,1), (3,2), (3,3).
TEST(RecomputeMarginals, OffDiagonalSumsWithWrapAround) {
  // Each case gives the three input triangles and the marginals they must produce. A triangle
  // holds MAXL * (MAXL + 1) / 2 cells, so 6 for MAXL 3 and none for MAXL 0, while each marginal
  // holds MAXL values.
  struct Case {
    const char* what;
    std::int32_t MAXL;
    std::vector<std::int32_t> EII, ZII, KII;
    std::vector<std::int32_t> g_com, l_com, y_com;
  };
  // A location collects the cells where it is the row or the column, except its diagonal. In the
  // first case location 2 takes EII (2,1) = 10 and (3,2) = 30, giving 40. In the wrapping case
  // location 1 adds ZII 2000000000 twice, and 4000000000 - 2^32 = -294967296.
  const Case cases[] = {
      {"KII (2,1)=2, (3,1)=0, (3,2)=5: y_com (2, 7, 5); diagonals never count",
       3,
       {99, 10, 99, 20, 30, 99},
       {7, -1, 8, 4, 0, 9},
       {7, 2, 8, 0, 5, 9},
       {30, 40, 50},
       {3, -1, 4},
       {2, 7, 5}},
      {"MAXL 1: no off-diagonal cell", 1, {5}, {5}, {1}, {0}, {0}, {0}},
      {"sums wrap around as 32-bit integers",
       3,
       {0, INT32_MAX, 0, 1, 0, 0},
       {0, 2000000000, 0, 2000000000, 0, 0},
       {1, INT32_MIN, 1, 0, INT32_MIN, 1},
       {INT32_MIN, INT32_MAX, 1},
       {-294967296, 2000000000, 2000000000},
       {INT32_MIN, 0, INT32_MIN}},
      {"MAXL 0", 0, {}, {}, {}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The call works on copies, which leaves the const originals to compare with afterwards and
    // show that no cell was changed.
    std::vector<std::int32_t> EII = c.EII, ZII = c.ZII, KII = c.KII;
    // Stale marginals, as read from the file, are replaced.
    std::vector<std::int32_t> g(c.g_com.size(), 1000), l(c.l_com.size(), -1000), y(c.y_com.size(), 77);
    std::vector<double> PII(EII.size());
    std::vector<std::int32_t> status(g.size(), 1);
    matrices::YearState year;
    year.maxl = c.MAXL;
    year.proximity = PII;
    // The year refers to these vectors and does not own them: the sums are read back from g, l and
    // y, so the vectors must outlive the call.
    year.genotype = {EII, g};
    year.location = {ZII, l};
    year.year = {KII, y};
    year.status = status;
    screening::recompute_marginals(year);
    EXPECT_EQ(g, c.g_com);
    EXPECT_EQ(l, c.l_com);
    EXPECT_EQ(y, c.y_com);
    EXPECT_EQ(EII, c.EII);
    EXPECT_EQ(ZII, c.ZII);
    EXPECT_EQ(KII, c.KII);
  }
}

TEST(ListMarginals, ListsThePresentLocationsWithNewAndOldNumbers) {
  const std::string titles = join({" Locations present and their marginal frequencies",
                                      "  NLN  OLN LocName   G-Com     L_Com    Y_Com"});
  struct Case {
    const char* what;
    // Only status 1 puts a location in the listing; 0 and -1 both leave it out without using up a
    // new number.
    std::vector<std::int32_t> LFLAG;
    std::string listing;
  };
  // Marginals of the four locations: g (14, 5, 6, 1234567),
  // l (3, 5, 6, -99999), y (3, 5, 6, INT32_MIN).
  const Case cases[] = {
      {"statuses (1, -1, 0, 1): new numbers 1 and 2 for old 1 and 4; wide values as asterisks",
       {1, -1, 0, 1},
       //        1         2         3         4
       // 34567890123456789012345678901234567890123456
       join({"    1    1 Wagga        14         3         3",
             "    2    4 Horsham  ******    -99999    ******"})},
      {"all present", {1, 1, 1, 1},
       join({"    1    1 Wagga        14         3         3",
             "    2    2 Narrabri      5         5         5",
             "    3    3  Moree        6         6         6",
             "    4    4 Horsham  ******    -99999    ******"})},
      {"none present: titles only", {0, -1, -1, 0}, ""},
  };
  const std::vector<record::Name> names = {name8("Wagga"), name8("Narrabri"), name8(" Moree"), name8("Horsham")};
  // -99999 fills the six columns of a value exactly and prints in full; 1234567 needs seven and
  // INT32_MIN eleven, so both become asterisks.
  std::vector<std::int32_t> g = {14, 5, 6, 1234567}, l = {3, 5, 6, -99999}, y = {3, 5, 6, INT32_MIN};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::int32_t> LFLAG = c.LFLAG;
    std::vector<record::Name> n = names;
    record::OutStream stream(record::Role::ELM, 1 << 12);
    Capture elm(stream);
    // The listing reads the status and the marginals only.
    std::vector<double> PII(10);
    // Ten cells make the full triangle of four locations, 4 * 5 / 2. They are all zero, so
    // marginals summed again from them would not match the listing.
    std::vector<std::int32_t> cells(10);
    matrices::YearState year;
    year.maxl = 4;
    year.proximity = PII;
    year.genotype = {cells, g};
    year.location = {cells, l};
    year.year = {cells, y};
    year.status = LFLAG;
    screening::list_marginals(year, n, stream);
    EXPECT_EQ(elm.get(), titles + c.listing);
  }
}

}  // namespace
