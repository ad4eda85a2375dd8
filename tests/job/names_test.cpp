// The NAQ file: the title, the counts, and the names of years, locations and
// genotypes as they are read and listed (1X, 10A8) in the ELM listing.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/support.hpp"

namespace {

using testing_support::console_after_dialogue;
using testing_support::join;
using testing_support::split;
using testing_support::run_job;
using testing_support::TempDir;
using Records = std::vector<std::string>;

constexpr char kOptions[] = "     U     S     C     N\n";
constexpr char kReadNames[] = " Read names of years, locations & entries in job";
constexpr char kForEachYear[] = " For each year";

// The ELM records between the names progress line and " For each year".
Records listing(const Records& elm) {
  const auto a = std::find(elm.begin(), elm.end(), kReadNames);
  const auto b = std::find(elm.begin(), elm.end(), kForEachYear);
  if (a == elm.end() || b == elm.end() || b < a) {
    ADD_FAILURE() << "no name listing in the ELM file";
    return {};
  }
  return Records(a + 1, b);
}

TEST(Names, ReadAsEightColumnsAndListedTenToARecord) {
  struct Case {
    const char* what;
    const char* header;  // MAXY MAXL MAXG IYS IYF
    std::string naq;     // after the title
    Records expected;    // the listing
  };
  std::vector<std::string> l10, g11, g20;
  for (int k = 1; k <= 20; ++k) {
    const std::string n = (k < 10 ? "0" : "") + std::to_string(k);
    if (k <= 10) l10.push_back("L" + n);
    if (k <= 11) g11.push_back("G" + n);
    g20.push_back("G" + n);
  }
  //             1         2         3         4         5         6         7         8
  //    123456789012345678901234567890123456789012345678901234567890123456789012345678901
  const Case cases[] = {
      {"long, short, empty, leading blanks, a tab", "1 5 1 1 1",
       "1 5 1\n1994\nLongerThanEight\nShort\n\n  lead\n\ttab\nG\n",
       {    " 1994    ",
            " LongerThShort             lead  \ttab    ",
            " G       "}},
      {"ten names make one record of 81, eleven make two", "1 10 11 1 1",
       "1 10 11\nY\n" + join(l10, "\n") + join(g11, "\n"),
       {    " Y       ",
            " L01     L02     L03     L04     L05     L06     L07     L08     L09     L10     ",
            " G01     G02     G03     G04     G05     G06     G07     G08     G09     G10     ",
            " G11     "}},
      {"twenty names make exactly two records", "1 1 20 1 1",
       "1 1 20\nY\nL\n" + join(g20, "\n"),
       {    " Y       ",
            " L       ",
            " G01     G02     G03     G04     G05     G06     G07     G08     G09     G10     ",
            " G11     G12     G13     G14     G15     G16     G17     G18     G19     G20     "}},
      {"no names: one empty record for the list", "0 1 0 1 1",
       "0 1 0\nL\n",
       {"", " L       ", ""}},
      {"extra values after the third count are skipped", "1 1 1 1 1",
       "1 1 1 99 not a name\nY\nL\nG\n",
       {" Y       ", " L       ", " G       "}},
      {"counts over several records", "1 1 1 1 1",
       "1\n\n1,\n 1 9\nY\nL\nG\n",
       {" Y       ", " L       ", " G       "}},
      {"records in CR LF", "1 2 1 1 1",
       "1 2 1\r\nY1\r\nL1\r\n\r\nG1\r\n",
       {" Y1      ", " L1              ", " G1      "}},
      {"records after the last genotype are never read", "1 1 1 1 1",
       "1 1 1\nY\nL\nG\nG2\n1 2 3\n\x01\x02 anything\n",
       {" Y       ", " L       ", " G       "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const auto r = run_job(dir, std::string(c.header) + "\n" + kOptions, "Title\n" + c.naq);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(listing(split(dir.read("job.ELM"))), c.expected);
    // The listing goes to the ELM file alone.
    const auto con = console_after_dialogue(r);
    EXPECT_EQ(con.back(), kForEachYear);
    EXPECT_EQ(con.end()[-2], kReadNames);
  }
}

// Every name is read before any is listed: a file that ends among the names
// leaves no listing.
TEST(Names, EndOfFileAmongTheNamesLeavesNoListing) {
  TempDir dir;
  const auto r = run_job(dir, std::string("1 2 3 1 1\n") + kOptions, "Title\n1 2 3\nY\nL1\nL2\nG1\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("end of file"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("NAQ"), std::string::npos) << r.err;
  EXPECT_EQ(split(dir.read("job.ELM")).back(), kReadNames);
  EXPECT_EQ(console_after_dialogue(r).back(), kReadNames);
}

// The title: its first 50 columns, blank-filled, in the job line (58
// characters) and the title copies of the EMA and MAE files.
TEST(Names, TitleIsFiftyColumns) {
  struct Case {
    const char* title;   // the first NAQ record
    const char* copy;    // the title as the EMA and MAE files carry it
  };
  //             1         2         3         4         5
  //    12345678901234567890123456789012345678901234567890
  const Case cases[] = {
      {"A title that runs on well beyond the fifty columns of its field",
         "A title that runs on well beyond the fifty columns"},
      {"Short",
         "Short                                             "},
      {"",
         "                                                  "},
      {"   indented, and a tab\there",
         "   indented, and a tab\there                       "},
      {"Ends in CR LF\r",
         "Ends in CR LF                                     "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    TempDir dir;
    const auto r = run_job(dir, std::string("1 1 1 1 1\n") + kOptions, std::string(c.title) + "\n1 1 1\nY\nL\nG\n");
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string job_line = std::string(" Job is ") + c.copy;
    const auto elm = split(dir.read("job.ELM"));
    ASSERT_GE(elm.size(), 13u);
    EXPECT_EQ(elm[11], "");
    EXPECT_EQ(elm[12], job_line);
    const auto con = console_after_dialogue(r);
    ASSERT_GE(con.size(), 5u);
    EXPECT_EQ(con[4], job_line);
    EXPECT_EQ(split(dir.read("job.EMA"))[1], c.copy);
    EXPECT_EQ(split(dir.read("job.MAE"))[1], c.copy);
  }
}

// Year names select by year index and keep their blanks in the heading and
// the labels; the location listings of every year use the names as read.
TEST(Names, YearNamesAsReadInHeadingsAndLabels) {
  TempDir dir;
  const auto r = run_job(dir, std::string("2 1 1 1 2\n") + kOptions + "2\n1.0\n5 3\n1 1\n2 1\n1\n2.0\n5 3\n1 1\n2 1\n",
                         "T\n2 1 1\n  first\nSecondYearName\nL\nG\n");
  EXPECT_EQ(r.status, 0) << r.err;
  //                                1
  //                       123456789012345678
  const Records labels = {"     2    SecondYe", "     1      first "};
  const Records headings = {"   For year SecondYe", "   For year   first "};
  Records got_labels, got_headings;
  for (const auto& rec : split(dir.read("job.EMA")))
    if (rec.size() == 18 && rec.substr(6, 4) == "    ") got_labels.push_back(rec);
  for (const auto& rec : split(dir.read("job.ELM")))
    if (rec.rfind("   For year ", 0) == 0) got_headings.push_back(rec);
  EXPECT_EQ(got_labels, labels);
  EXPECT_EQ(got_headings, headings);
  Records con_headings;
  for (const auto& rec : console_after_dialogue(r))
    if (rec.rfind("   For year ", 0) == 0) con_headings.push_back(rec);
  EXPECT_EQ(con_headings, headings);
}

}  // namespace
