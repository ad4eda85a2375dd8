// Year blocks of the PRX file read through whole jobs: each row is one
// free-form read that starts on a new record, so the row structure counts
// and the record structure within a row does not.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/support.hpp"

namespace {

using testing_support::split;
using testing_support::run_job;
using testing_support::TempDir;
using Records = std::vector<std::string>;

// Three locations, unweighted averages over location counts of 1: the MAE
// file shows the sums as read. Year marginals of 4 leave every location in.
constexpr char kHeader[] = "2 3 1 1 2\n     U     S     C     N\n";
constexpr char kNaq[] = "T\n2 3 1\nY1\nY2\nL1\nL2\nL3\nG1\n";

constexpr char kPlain[] =
    "1\n"
    "1.5\n"
    "2.5 3.5\n"
    "4.5 5.5 6.5\n"
    "10 1\n"
    "20 2 3\n"
    "30 4 5 6\n"
    "2 1\n"
    "2 1 1\n"
    "2 1 1 1\n"
    "4 1\n"
    "4 2 1\n"
    "4 2 2 1\n";

// The MAE block of that year: the count, then rows of PII (I4, I7 status,
// E16.8 from column 12) and of EII, ZII, KII (I4, I7 marginal, I6 from
// column 12). The marginals are the off-diagonal sums; KII's diagonal is 1.
//                1         2         3         4         5         6
//       123456789012345678901234567890123456789012345678901234567890
const Records kPlainMae = {
        "     1    Y1      ",
        "   3",
        "   1      1  0.15000000E+01",
        "   2      1  0.25000000E+01  0.35000000E+01",
        "   3      1  0.45000000E+01  0.55000000E+01  0.65000000E+01",
        "   1      6     1",
        "   2      7     2     3",
        "   3      9     4     5     6",
        "   1      2     1",
        "   2      2     1     1",
        "   3      2     1     1     1",
        "   1      4     1",
        "   2      4     2     1",
        "   3      4     2     2     1",
};

Records mae_years(const TempDir& dir) {
  const Records mae = split(dir.read("job.MAE"));
  return Records(mae.begin() + std::min<std::ptrdiff_t>(3, static_cast<std::ptrdiff_t>(mae.size())), mae.end());
}

TEST(YearBlocks, FreeFormVariationsReadLikeThePlainForm) {
  struct Case {
    const char* what;
    const char* block;
  };
  const Case cases[] = {
      {"plain: one record per row", kPlain},
      {"rows over several records",
       "1\n1.5\n2.5\n3.5\n4.5 5.5\n6.5\n"
       "10\n1\n20 2\n3\n30\n4\n5\n6\n"
       "2 1\n2\n1 1\n2 1 1\n1\n"
       "4 1\n4 2 1\n4\n2\n2\n1\n"},
      {"full square matrices: each row gives its first values",
       "1\n1.5 2.5 4.5\n2.5 3.5 5.5\n4.5 5.5 6.5\n"
       "10 1 2 4\n20 2 3 5\n30 4 5 6\n"
       "2 1 1 1\n2 1 1 1\n2 1 1 1\n"
       "4 1 2 2\n4 2 1 2\n4 2 2 1\n"},
      {"the rest of a row's record is never read",
       "1 2 3 not a number\n1.5 x\n2.5 3.5 ?\n4.5 5.5 6.5 / 7\n"
       "10 1 abc\n20 2 3 4.5\n30 4 5 6 7 8\n"
       "2 1 -\n2 1 1 ,,\n2 1 1 1 1*\n"
       "4 1 z\n4 2 1 3\n4 2 2 1 zz\n"},
      {"blank records between rows, before the block and after it",
       "\n\n1\n\n1.5\n   \n2.5 3.5\n\t\n4.5 5.5 6.5\n\n"
       "10 1\n\n20 2 3\n30 4 5 6\n\n\n"
       "2 1\n2 1 1\n \n2 1 1 1\n"
       "4 1\n4 2 1\n4 2 2 1\n\n \n"},
      {"separators, repetitions, exponents and CR LF",
       "  +1\r\n"
       "15E-1\r\n"
       "2.5,3.5\r\n"
       "0.45D1 , 55D-1\t6.5E0\r\n"
       "10,1\r\n"
       "20\t2\t3\r\n"
       "30 , 4 , 5 , 6\r\n"
       "2 1\r\n"
       "2 2*1\r\n"
       "2 3*1\r\n"
       "4 1\r\n"
       "4, 2, 1\r\n"
       "4 2*2 1\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const auto r = run_job(dir, std::string(kHeader) + c.block, kNaq);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(mae_years(dir), kPlainMae);
  }
}

// A slash ends a row early: the cells it leaves are 0, also in a block that
// follows one where they were not.
TEST(YearBlocks, SlashLeavesTheRestOfTheRowAtZero) {
  const std::string second =
      "2\n"
      "1.5\n"
      "2.5 3.5\n"
      "4.5 /\n"
      "10 1\n"
      "20 2 3\n"
      "30 4 /\n"
      "2 1\n"
      "2 1 1\n"
      "2 1 1 1\n"
      "4 1\n"
      "4 2 1\n"
      "4 2 2 1\n";
  TempDir dir;
  const auto r = run_job(dir, std::string(kHeader) + kPlain + second, kNaq);
  EXPECT_EQ(r.status, 0) << r.err;
  Records expected = kPlainMae;
  //            1         2         3         4         5         6
  //   123456789012345678901234567890123456789012345678901234567890
  const Records year2 = {
      "     2    Y2      ",
      "   3",
      "   1      1  0.15000000E+01",
      "   2      1  0.25000000E+01  0.35000000E+01",
      "   3      1  0.45000000E+01  0.00000000E+00  0.00000000E+00",
      "   1      6     1",
      "   2      2     2     3",
      "   3      4     4     0     0",
      "   1      2     1",
      "   2      2     1     1",
      "   3      2     1     1     1",
      "   1      4     1",
      "   2      4     2     1",
      "   3      4     2     2     1",
  };
  expected.insert(expected.end(), year2.begin(), year2.end());
  EXPECT_EQ(mae_years(dir), expected);
}

// A value a row leaves out (two commas, a leading comma, r*, a slash) counts
// as 0, as the rows are read; it is likely a mistake, and a warning says
// where: the record, the matrix, the row and the cell, with how many values
// of the block were left out.
TEST(YearBlocks, ValuesLeftOutAreWarnedOf) {
  struct Case {
    const char* what;
    int line;               // of kPlain, from 0 (the year record)
    const char* replacement;
    std::string warning;
  };
  const std::string year = "proxscreen: job.PRX:";
  const Case cases[] = {
      {"a leading comma", 2, ",3.5",
       year + "5: warning: year 1 (Y1): the proximities (PII), row 2: cell (2,1) has no value (\",\", a null "
              "value) and counts as 0; write every value of a row"},
      {"two commas in a count row", 6, "30 4,,6",
       year + "9: warning: year 1 (Y1): the genotype comparisons (EII), row 3: cell (3,2) has no value (\",\", a "
              "null value) and counts as 0; write every value of a row"},
      {"r* for nulls", 3, "4.5 2*",
       year + "6: warning: year 1 (Y1): the proximities (PII), row 3: cell (3,2) has no value (\"2*\", a null "
              "value) and counts as 0, as does 1 more value of the block; write every value of a row"},
      {"a slash for the whole row", 11, "/",
       year + "14: warning: year 1 (Y1): the year comparisons (KII), row 2: its marginal y_com has no value "
              "(\"/\", a slash) and counts as 0, as do 2 more values of the block; write every value of a row"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string prx = std::string(kHeader);
    std::vector<std::string> lines;
    std::string text = kPlain;
    for (std::size_t at = 0, next; at < text.size(); at = next + 1) {
      next = text.find('\n', at);
      lines.push_back(text.substr(at, next - at));
    }
    lines[static_cast<std::size_t>(c.line)] = c.replacement;
    for (const std::string& l : lines) prx += l + "\n";
    TempDir dir;
    testing_support::RunOptions strict;
    strict.args = {"--strict"};
    const auto r = run_job(dir, prx, kNaq, strict);
    EXPECT_EQ(r.status, 4);
    // Beside the fixture's own warning of PRXTYP S (and, where a marginal
    // went missing, of the reduced matrices), the line, once.
    EXPECT_NE(r.err.find(c.warning + "\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("has no value"), r.err.rfind("has no value")) << r.err;
  }
}

// One location: the year record, one proximity value, three records of a
// marginal and one count.
TEST(YearBlocks, OneLocation) {
  TempDir dir;
  const auto r = run_job(dir, "1 1 1 1 1\n     U     S     C     N\n1\n7.5\n3 2\n1 1\n2 1\n", "T\n1 1 1\nY1\nL1\nG1\n");
  EXPECT_EQ(r.status, 0) << r.err;
  //            1         2         3
  //   123456789012345678901234567890
  const Records expected = {
      "     1    Y1      ",
      "   1",
      "   1      1  0.75000000E+01",
      "   1      0     2",
      "   1      0     1",
      "   1      0     1",
  };
  EXPECT_EQ(mae_years(dir), expected);
}

}  // namespace
