// The MAE file's year block: the count of retained locations, then every
// location's row of PII (with its status) and of EII, ZII and KII (with its
// marginal), 10 reals or 28 counts to a record.

#include "writers/full_matrices.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "matrices/year_view.hpp"
#include "record/out_stream.hpp"
#include "support/support.hpp"

namespace {

using testing_support::join;
using testing_support::Capture;

using testing_support::split;
using testing_support::times;

struct Year {
  std::int32_t L;
  std::vector<double> P;
  std::vector<std::int32_t> E, Z, K, g, l, y, flag;
  std::int32_t NLC;
};

// PII (i,j) = 10i + j, EII (i,j) = 100i + j, ZII (i,j) = i + j, KII 1;
// g_com 7i, l_com -i, y_com 30; every location retained.
Year numbered(int L) {
  Year yr{L, {}, {}, {}, {}, {}, {}, {}, {}, L};
  for (int i = 1; i <= L; ++i) {
    for (int j = 1; j <= i; ++j) {
      yr.P.push_back(10.0 * i + j);
      yr.E.push_back(100 * i + j);
      yr.Z.push_back(i + j);
      yr.K.push_back(1);
    }
    yr.g.push_back(7 * i);
    yr.l.push_back(-i);
    yr.y.push_back(30);
    yr.flag.push_back(1);
  }
  return yr;
}

std::string write(Year& yr) {
  record::OutStream stream(record::Role::MAE, 1 << 12);
  Capture mae(stream);
  matrices::YearState state = testing_support::view_of(yr);
  writers::write_full_matrices(state, stream);
  return mae.get();
}

TEST(WriteFullMatrices, SmallBlocksRecordByRecord) {
  struct Case {
    const char* what;
    Year year;
    std::string mae;
  };
  const Case cases[] = {
      {"MAXL 1: the count and four one-value rows",
       {1, {0.5}, {7}, {3}, {1}, {0}, {0}, {0}, {1}, 1},
       //        1         2
       // 345678901234567890123456
       join({"   1",  //
             "   1      1  0.50000000E+00",
             "   1      0     7",
             "   1      0     3",
             "   1      0     1"})},
      // Location 2 has no comparisons, location 3 was eliminated. An l_com
      // too wide for I7 prints as seven asterisks.
      {"rows of status -1 and 0 are written like the others",
       {3,
        {0.25, -0.0005, 1.5, 0.0, 0.0, 0.0},
        {9, 0, 4, 0, 0, 0},
        {2, 0, 1, 0, 0, 0},
        {1, 0, 0, 0, 0, 0},
        {12, -3, 0},
        {12345678, 5, 0},
        {0, 0, 0},
        {1, -1, 0},
        1},
       //        1         2         3         4         5         6
       // 34567890123456789012345678901234567890123456789012345678901
       join({"   1",
             "   1      1  0.25000000E+00",
             "   2     -1 -0.50000000E-03  0.15000000E+01",
             "   3      0  0.00000000E+00  0.00000000E+00  0.00000000E+00",
             "   1     12     9",
             "   2     -3     0     4",
             "   3      0     0     0     0",
             "   1*******     2",
             "   2      5     0     1",
             "   3      0     0     0     0",
             "   1      0     1",
             "   2      0     0     0",
             "   3      0     0     0     0"})},
      {"NLC 0: the count holds 0 and every row is still written",
       {2, {0.0, 0.0, 0.0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0}, {0, 0}, {0, 0}, {-1, -1}, 0},
       join({"   0",
             "   1     -1  0.00000000E+00",
             "   2     -1  0.00000000E+00  0.00000000E+00",
             "   1      0     0", "   2      0     0     0",
             "   1      0     0", "   2      0     0     0",
             "   1      0     0", "   2      0     0     0"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Year yr = c.year;
    EXPECT_EQ(write(yr), c.mae);
    // Nothing is changed.
    EXPECT_EQ(yr.P, c.year.P);
    EXPECT_EQ(yr.K, c.year.K);
    EXPECT_EQ(yr.y, c.year.y);
  }
}

// Every row of a block over MAXL locations: ceil(i/10) records for PII,
// ceil(i/28) for the counts; continuation records blank in columns 1 to 11;
// no empty continuation record when i is a multiple of 10 or 28.
void expect_row_shapes(const std::vector<std::string>& recs, int L) {
  std::size_t r = 1;
  auto rows = [&](int per, int width, const char* what) {
    for (int i = 1; i <= L; ++i) {
      SCOPED_TRACE(std::string(what) + " row " + std::to_string(i));
      for (int done = 0; done < i; done += per, ++r) {
        ASSERT_LT(r, recs.size());
        const int n = std::min(per, i - done);
        EXPECT_EQ(recs[r].size(), static_cast<std::size_t>(11 + width * n));
        if (done == 0) {
          EXPECT_EQ(std::stoi(recs[r].substr(0, 4)), i);
          EXPECT_EQ(recs[r][0], ' ');
        } else {
          EXPECT_EQ(recs[r].substr(0, 11), std::string(11, ' '));
        }
      }
    }
  };
  rows(10, 16, "PII");
  rows(28, 6, "EII");
  rows(28, 6, "ZII");
  rows(28, 6, "KII");
  EXPECT_EQ(r, recs.size());
}

TEST(WriteFullMatrices, LongRowsContinueFromColumn12) {
  {
    SCOPED_TRACE("MAXL 11: real row 11 takes two records, every count row one");
    Year yr = numbered(11);
    const std::vector<std::string> recs = split(write(yr));
    expect_row_shapes(recs, 11);
    // Records: count, rows 1-9 (one each), row 10 (one), row 11 (two).
    ASSERT_GE(recs.size(), 13u);
    EXPECT_EQ(recs[0], "  11");
    EXPECT_EQ(recs[10],
              "  10      1"
              "  0.10100000E+03  0.10200000E+03  0.10300000E+03  0.10400000E+03  0.10500000E+03"
              "  0.10600000E+03  0.10700000E+03  0.10800000E+03  0.10900000E+03  0.11000000E+03");
    EXPECT_EQ(recs[11],
              "  11      1"
              "  0.11100000E+03  0.11200000E+03  0.11300000E+03  0.11400000E+03  0.11500000E+03"
              "  0.11600000E+03  0.11700000E+03  0.11800000E+03  0.11900000E+03  0.12000000E+03");
    // Continuation: columns 1 to 11 blank, the value in columns 12 to 27.
    EXPECT_EQ(recs[12], "           " "  0.12100000E+03");
  }
  {
    SCOPED_TRACE("MAXL 29: count row 29 takes two records, the second from column 12");
    Year yr = numbered(29);
    const std::vector<std::string> recs = split(write(yr));
    expect_row_shapes(recs, 29);
    // EII rows follow the count and the PII rows (sum of ceil(i/10) = 57).
    const std::size_t e29 = 1 + 57 + 28;
    ASSERT_GE(recs.size(), e29 + 2);
    EXPECT_EQ(recs[e29 - 1].substr(0, 11), "  28    196");  // row 28 in one record
    EXPECT_EQ(recs[e29 - 1].size(), 11u + 28 * 6);
    EXPECT_EQ(recs[e29],
              "  29    203"
              "  2901  2902  2903  2904  2905  2906  2907  2908  2909  2910  2911  2912  2913  2914"
              "  2915  2916  2917  2918  2919  2920  2921  2922  2923  2924  2925  2926  2927  2928");
    EXPECT_EQ(recs[e29 + 1], "           " "  2929");  // columns 12 to 17
  }
  {
    SCOPED_TRACE("MAXL 31: real rows of 4 records, count rows of 2");
    Year yr = numbered(31);
    const std::vector<std::string> recs = split(write(yr));
    expect_row_shapes(recs, 31);
    ASSERT_GE(recs.size(), 4u);
    // The last two records: KII row 31, 28 ones and then 3.
    EXPECT_EQ(recs[recs.size() - 2], "  31     30" + times(28, "     1"));
    EXPECT_EQ(recs.back(), "           " + times(3, "     1"));
    // PII row 31 ends with its diagonal, 341, alone on its fourth record.
    const std::size_t p31_last = 1 + (1 + 2 + 3) * 10 + 4 - 1;  // rows 1-30 take 60 records, row 31 four
    EXPECT_EQ(recs[p31_last], "           " "  0.34100000E+03");
  }
}

}  // namespace
