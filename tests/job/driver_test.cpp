// The job driver: title, options, counts, names, the year loop, and the
// records that hold the sections of the ELM, EMA and MAE files and of the
// console together.

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "support/support.hpp"

namespace {

using testing_support::console_after_dialogue;
using testing_support::console_year;
using testing_support::join;
using testing_support::pad;
using testing_support::split;
using testing_support::run_job;
using testing_support::TempDir;
using Records = std::vector<std::string>;

Records tail(const Records& v, std::size_t n) {
  return Records(v.end() - static_cast<std::ptrdiff_t>(std::min(n, v.size())), v.end());
}
Records from(const Records& v, std::size_t first) {
  return Records(v.begin() + static_cast<std::ptrdiff_t>(std::min(first, v.size())), v.end());
}
std::size_t count(const Records& v, const std::string& r) {
  return static_cast<std::size_t>(std::count(v.begin(), v.end(), r));
}

// ---------------------------------------------------------------------------
// A whole small job, every record of every output.
//
// Two locations, two year blocks. In the first both locations have
// comparisons; in the second location 2 has none (its year marginal is 0).
// Unweighted averages over location counts of 1 leave the sums as they are.

constexpr char kGoldenPrx[] =
    "2 2 3 1 2\n"
    "     U     S     C     N\n"
    "1\n"
    "2.0\n"
    "1.0 4.0\n"
    "2 1\n"
    "2 2 1\n"
    "1 1\n"
    "1 1 1\n"
    "1 1\n"
    "1 1 1\n"
    "2\n"
    "3.0\n"
    "0.0 0.0\n"
    "4 2\n"
    "0 0 0\n"
    "1 1\n"
    "0 0 0\n"
    "1 1\n"
    "0 0 0\n";
constexpr char kGoldenNaq[] = "Golden job\n2 2 3\n1994\n1995\nLocA\nLocB\nG1\nG2\nG3\n";

TEST(Driver, WholeSmallJobRecordByRecord) {
  TempDir dir;
  const auto r = run_job(dir, kGoldenPrx, kGoldenNaq);
  EXPECT_EQ(r.status, 0) << r.err;
  // S for PRXTYP converts nothing, whatever the echo label suggests: the one
  // warning of this job.
  EXPECT_EQ(r.err,
            "proxscreen: job.PRX:2: warning: PRXTYP (column 12) is \"S\": no conversion to SEDs: only R converts "
            "correlations to SEDs, whatever the label \"SED (S) or COR (C)\" suggests\n");

  // Columns of the driver's own records: the job line is 8 + 50 characters;
  // the option letters stand in column 51; the sequence line has I3 fields in
  // columns 26-28 and 49-51.
  //                    1         2         3         4         5
  //           1234567890123456789012345678901234567890123456789012345678
  const Records job_and_options = {
              " Job is Golden job                                        ",
              " Weighted (W) or unweighted (U) analysis (WEIGHT) U",
              " SED (S) or COR (C) measure              (PRXTYP) S",
              " Centered (C) or standardized (S) SED    (SEDTYP) C",
              " Normal (N) or Z (Z) average correlation (CORTYP) N",
  };
  const std::string sequence =
              " Sequence starts in year   1 & finishes in year   2";

  // Console: the report, the job, then per year its heading and progress.
  const Records console = {
      "",
      " DIMENSIONS OF ARRAYS:",
      " PRESENT DIMENSIONS:  DZ=300000 Z=     1 MZ=700000 AZ=  1500",
      " DIMENSIONS REQUIRED: DZ=     4 Z=     1 MZ=    18 AZ=    10",
      job_and_options[0], job_and_options[1], job_and_options[2], job_and_options[3], job_and_options[4],
      sequence,
      " Read names of years, locations & entries in job",
      " For each year",
      "",
      "   For year 1994    ",
      " Read cummulative matrices",
      " Calculate weighted or unweighted averages",
      " Record locations with no comparisions",
      " Eliminate locations with empty cells",
      " Recalculate marginal frequencies",
      " Write marginal frequencies",
      " Write eliminated natrices",
      " Calculate and write reduced matrices",
      "",
      "   For year 1995    ",
      " Read cummulative matrices",
      " Calculate weighted or unweighted averages",
      " Record locations with no comparisions",
      " Eliminate locations with empty cells",
      " Recalculate marginal frequencies",
      " Write marginal frequencies",
      " Write eliminated natrices",
      " Calculate and write reduced matrices",
  };
  EXPECT_EQ(r.out, testing_support::default_dialogue() + join(console));

  //            1         2         3         4         5         6
  //   1234567890123456789012345678901234567890123456789012345678901234
  const Records elm = {
      " Maximum number of years in data set             (MAXY) =      2",
      " Maximum number of locations in data set         (MAXL) =      2",
      " Maximum number of genotypes in data set         (MAXG) =      3",
      " Year sequential analyses starts                  (IYS) =      1",
      " Year sequential analyses finishes                (IYF) =      2",
      " Number of years in analysis                      (NYA) =      2",
      " Number of elements in LxL upper triagular matrix (NTM) =      3",
      "",
      " DIMENSIONS OF ARRAYS:",
      " PRESENT DIMENSIONS:  DZ=300000 Z=     1 MZ=700000 AZ=  1500",
      " DIMENSIONS REQUIRED: DZ=     4 Z=     1 MZ=    18 AZ=    10",
      "",
      job_and_options[0], job_and_options[1], job_and_options[2], job_and_options[3], job_and_options[4],
      "",
      sequence,
      " Read names of years, locations & entries in job",
      " 1994    1995    ",
      " LocA    LocB    ",
      " G1      G2      G3      ",
      " For each year",
      // First year: nothing to eliminate.
      "",
      "   For year 1994    ",
      " Read cummulative matrices",
      " Calculate weighted or unweighted averages",
      " Record locations with no comparisions",
      " Locations eliminated because they have no comparisions",
      "   Loc     name      y_com",
      " Eliminate locations with empty cells",
      " Locations eliminated because they have empty cells",
      "   Loc     name      g_com     l_com     y_com",
      " Recalculate marginal frequencies",
      " Write marginal frequencies",
      " Locations present and their marginal frequencies",
      "  NLN  OLN LocName   G-Com     L_Com    Y_Com",
      "    1    1 LocA          2         1         1",
      "    2    2 LocB          2         1         1",
      " Write eliminated matrices",
      " Calculate and write reduced matrices",
      " Number of locations without missing cells    2",
      " Reduced Proximity Matrix",
      "  NLNA LocName   PII'((I1=1,NLC),I2=1,I1))",
      "     1 LocA       0.20000000E+01",
      "     2 LocB       0.10000000E+01  0.40000000E+01",
      " Reduced Genotype Comparisions Matrix",
      "     GenComp  EII'((I1=1,NLC),I2=1,I1))",
      "   1      2     1",
      "   2      2     2     1",
      " Reduced Location Comparisions Matrix",
      "     LocComp  ZII'((I1=1,NLC),I2=1,I1))",
      "   1      1     1",
      "   2      1     1     1",
      " Reduced Year Comparisions Matrix",
      "    YearComp  KII'((I1=1,NLC),I2=1,I1))",
      "   1      1     1",
      "   2      1     1     1",
      // Second year: location 2 has no comparisons.
      "",
      "   For year 1995    ",
      " Read cummulative matrices",
      " Calculate weighted or unweighted averages",
      " Record locations with no comparisions",
      " Locations eliminated because they have no comparisions",
      "   Loc     name      y_com",
      "     2     LocB          0",
      " Eliminate locations with empty cells",
      " Locations eliminated because they have empty cells",
      "   Loc     name      g_com     l_com     y_com",
      " Recalculate marginal frequencies",
      " Write marginal frequencies",
      " Locations present and their marginal frequencies",
      "  NLN  OLN LocName   G-Com     L_Com    Y_Com",
      "    1    1 LocA          0         0         0",
      " Write eliminated matrices",
      " Calculate and write reduced matrices",
      " Number of locations without missing cells    1",
      " Reduced Proximity Matrix",
      "  NLNA LocName   PII'((I1=1,NLC),I2=1,I1))",
      "     1 LocA       0.30000000E+01",
      " Reduced Genotype Comparisions Matrix",
      "     GenComp  EII'((I1=1,NLC),I2=1,I1))",
      "   1      0     2",
      " Reduced Location Comparisions Matrix",
      "     LocComp  ZII'((I1=1,NLC),I2=1,I1))",
      "   1      0     1",
      " Reduced Year Comparisions Matrix",
      "    YearComp  KII'((I1=1,NLC),I2=1,I1))",
      "   1      0     1",
  };
  EXPECT_EQ(split(dir.read("job.ELM")), elm);

  // EMA: header record, title copy, option copy, then per year the year
  // label (I6, 4X, A8) and the reduced matrix with the statuses (30I4).
  //            1         2         3         4         5
  //   12345678901234567890123456789012345678901234567890
  const Records ema = {
      "     2     2     3     1     2     2     3",
      "Golden job                                        ",
      "     U     S     C     N",
      "     1    1994    ",
      "     2",
      "   1   1",
      "     1 LocA       0.20000000E+01",
      "     2 LocB       0.10000000E+01  0.40000000E+01",
      "     2    1995    ",
      "     1",
      "   1  -1",
      "     1 LocA       0.30000000E+01",
  };
  EXPECT_EQ(split(dir.read("job.EMA")), ema);

  // MAE: the same three records, then per year the year label and the
  // full-size matrices, every location under its old number.
  //            1         2         3         4         5
  //   12345678901234567890123456789012345678901234567890
  const Records mae = {
      "     2     2     3     1     2     2     3",
      "Golden job                                        ",
      "     U     S     C     N",
      "     1    1994    ",
      "   2",
      "   1      1  0.20000000E+01",
      "   2      1  0.10000000E+01  0.40000000E+01",
      "   1      2     1",
      "   2      2     2     1",
      "   1      1     1",
      "   2      1     1     1",
      "   1      1     1",
      "   2      1     1     1",
      "     2    1995    ",
      "   1",
      "   1      1  0.30000000E+01",
      "   2     -1  0.00000000E+00  0.00000000E+00",
      "   1      0     2",
      "   2      0     0     0",
      "   1      0     1",
      "   2      0     0     0",
      "   1      0     1",
      "   2      0     0     0",
  };
  EXPECT_EQ(split(dir.read("job.MAE")), mae);
}

// ---------------------------------------------------------------------------
// Option decisions: only W, Z and R count, compared exactly.

// One year block of two locations: sums 1.0, 0.5, 1.0 over genotype counts
// of 2 and location counts of 1.
std::string two_location_block(int year) {
  return std::to_string(year) + "\n"
         "1.0\n"
         "0.5 1.0\n"
         "2 2\n"
         "2 2 2\n"
         "1 1\n"
         "1 1 1\n"
         "1 1\n"
         "1 1 1\n";
}

TEST(Driver, OptionLettersDecideTheStepsAndOnlyThem) {
  struct Case {
    const char* record;    // the option record as it stands in the PRX file
    const char* letters;   // WEIGHT, PRXTYP, SEDTYP, CORTYP as read
    bool back_transform;
    bool to_sed;
    const char* row1;      // the MAE proximity rows of the year
    const char* row2;
  };
  //             1         2         3         4
  //    1234567890123456789012345678901234567890123
  const Case cases[] = {
      // Weighted: the sums over the genotype counts.
      {"     W     S     C     N", "WSCN", false, false,
               "   1      1  0.50000000E+00",
               "   2      1  0.25000000E+00  0.50000000E+00"},
      // A lower-case w is unweighted: the sums over the location counts.
      {"     w     S     C     N", "wSCN", false, false,
               "   1      1  0.10000000E+01",
               "   2      1  0.50000000E+00  0.10000000E+01"},
      // C (COR in the echo label) converts nothing; only R does.
      {"     U     C     C     N", "UCCN", false, false,
               "   1      1  0.10000000E+01",
               "   2      1  0.50000000E+00  0.10000000E+01"},
      {"     U     R     C     N", "URCN", false, true,
               "   1      1  0.10000000E+01",
               "   2      1  0.10000000E+01  0.10000000E+01"},
      {"     U     r     C     N", "UrCN", false, false,
               "   1      1  0.10000000E+01",
               "   2      1  0.50000000E+00  0.10000000E+01"},
      // Z: tanh of every cell, diagonal included.
      {"     U     S     C     Z", "USCZ", true, false,
               "   1      1  0.76159416E+00",
               "   2      1  0.46211716E+00  0.76159416E+00"},
      {"     U     S     C     z", "USCz", false, false,
               "   1      1  0.10000000E+01",
               "   2      1  0.50000000E+00  0.10000000E+01"},
      // Z and R: back-transformed first, the SED computed from the results.
      {"     U     R     C     Z", "URCZ", true, true,
               "   1      1  0.76159416E+00",
               "   2      1  0.59895400E+00  0.76159416E+00"},
      {"     W     R     C     Z", "WRCZ", true, true,
               "   1      1  0.46211716E+00",
               "   2      1  0.43439699E+00  0.46211716E+00"},
      // SEDTYP decides nothing, blank or not.
      {"     U     S     S     N", "USSN", false, false,
               "   1      1  0.10000000E+01",
               "   2      1  0.50000000E+00  0.10000000E+01"},
      {"     U     S           N", "US N", false, false,
               "   1      1  0.10000000E+01",
               "   2      1  0.50000000E+00  0.10000000E+01"},
      // Letters outside their columns are not letters; a short record reads
      // as blanks, and blanks count as any other character.
      {"    W     R     C     Z", "    ", false, false,
               "   1      1  0.10000000E+01",
               "   2      1  0.50000000E+00  0.10000000E+01"},
      {"     W", "W   ", false, false,
               "   1      1  0.50000000E+00",
               "   2      1  0.25000000E+00  0.50000000E+00"},
      {"", "    ", false, false,
               "   1      1  0.10000000E+01",
               "   2      1  0.50000000E+00  0.10000000E+01"},
      // A record in CR LF reads like one in LF: the CR is no letter.
      {"     W     R     C     Z\r", "WRCZ", true, true,
               "   1      1  0.46211716E+00",
               "   2      1  0.43439699E+00  0.46211716E+00"},
      {"     W     R     C\r", "WRC ", false, true,
               "   1      1  0.50000000E+00",
               "   2      1  0.50000000E+00  0.50000000E+00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("option record \"") + c.record + '"');
    TempDir dir;
    const auto r = run_job(dir, std::string("1 2 1 1 1\n") + c.record + "\n" + two_location_block(1),
                           "T\n1 2 1\nY1\nL1\nL2\nG1\n");
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string w(1, c.letters[0]), p(1, c.letters[1]), s(1, c.letters[2]), z(1, c.letters[3]);

    // The echo: four labels of 50 characters, the letter in column 51.
    //                                          1         2         3         4         5
    //                                 12345678901234567890123456789012345678901234567890
    const Records echo = {std::string(" Weighted (W) or unweighted (U) analysis (WEIGHT) ") + w,
                          std::string(" SED (S) or COR (C) measure              (PRXTYP) ") + p,
                          std::string(" Centered (C) or standardized (S) SED    (SEDTYP) ") + s,
                          std::string(" Normal (N) or Z (Z) average correlation (CORTYP) ") + z};
    // The copy: 4(5X, A1).
    const std::string copy = "     " + w + "     " + p + "     " + s + "     " + z;

    const auto con = console_after_dialogue(r);
    ASSERT_GE(con.size(), 9u);
    EXPECT_EQ(Records(con.begin() + 5, con.begin() + 9), echo);
    EXPECT_EQ(from(con, 12), console_year("Y1", c.back_transform, c.to_sed));

    const auto elm = split(dir.read("job.ELM"));
    ASSERT_GE(elm.size(), 17u);
    EXPECT_EQ(Records(elm.begin() + 13, elm.begin() + 17), echo);

    const auto mae = split(dir.read("job.MAE"));
    ASSERT_GE(mae.size(), 7u);
    EXPECT_EQ(mae[2], copy);
    EXPECT_EQ(mae[5], c.row1);
    EXPECT_EQ(mae[6], c.row2);
    EXPECT_EQ(split(dir.read("job.EMA"))[2], copy);
  }
}

// ---------------------------------------------------------------------------
// NAQ counts that differ from the PRX header end the job after the echo.

TEST(Driver, CountMismatchEndsTheJobWithTheFirstMessage) {
  constexpr char kYears[] = " No. years specified not the same as in *.NAQ file";
  constexpr char kLocations[] = " No. locations specified not the same as in *.NAQ file";
  constexpr char kGenotypes[] = " No. genotypes specified not the same as in *.NAQ file";
  struct Case {
    const char* counts;  // header: 2 years, 2 locations, 3 genotypes
    const char* message;
  };
  const Case cases[] = {
      {"3 2 3", kYears},     {"0 2 3", kYears},          {"3 9 3", kYears},
      {"3 9 9", kYears},     {"2 9 3", kLocations},      {"2 9 9", kLocations},
      {"2 2 9", kGenotypes}, {"2 2 -3", kGenotypes},     {"2\n2\n4\n", kGenotypes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("counts \"") + c.counts + '"');
    TempDir dir;
    // No names follow the counts: none is read.
    const auto r = run_job(dir, std::string("2 2 3 1 2\n     W     R     C     Z\n") + two_location_block(1),
                           std::string("Mismatch\n") + c.counts + "\n");
    // A refused job: status 3 and one line on standard error, from the NAQ
    // file's counts.
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_EQ(r.err.rfind("proxscreen: job.NAQ:", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(": job refused: the NAQ file gives "), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    const Records job_and_options = {
        " Job is Mismatch                                          ",
        " Weighted (W) or unweighted (U) analysis (WEIGHT) W",
        " SED (S) or COR (C) measure              (PRXTYP) R",
        " Centered (C) or standardized (S) SED    (SEDTYP) C",
        " Normal (N) or Z (Z) average correlation (CORTYP) Z",
    };
    Records elm = {""};
    elm.insert(elm.end(), job_and_options.begin(), job_and_options.end());
    elm.insert(elm.end(), {"", c.message});
    EXPECT_EQ(from(split(dir.read("job.ELM")), 7 + 4), elm);

    Records con = job_and_options;
    con.push_back(c.message);
    EXPECT_EQ(from(console_after_dialogue(r), 4), con);

    // EMA and MAE end after the option copy.
    const std::string three = join({"     2     2     3     1     2     2     3",
                                    "Mismatch                                          ",
                                    "     W     R     C     Z"});
    EXPECT_EQ(dir.read("job.EMA"), three);
    EXPECT_EQ(dir.read("job.MAE"), three);
  }
}

// ---------------------------------------------------------------------------
// A PRX file without year blocks is a complete job.

TEST(Driver, NoYearBlockEndsAfterForEachYear) {
  for (const char* rest : {"", "\n", "\n\n   \n\t\n", "\r\n \r\n"}) {
    SCOPED_TRACE(std::string("after the option record: \"") + rest + '"');
    TempDir dir;
    const auto r = run_job(dir, std::string("2 1 1 1 2\n     U     S     C     N\n") + rest,
                           "T\n2 1 1\nY1\nY2\nL1\nG1\n");
    EXPECT_EQ(r.status, 0) << r.err;
    const auto elm = split(dir.read("job.ELM"));
    EXPECT_EQ(tail(elm, 5), (Records{" Read names of years, locations & entries in job", " Y1      Y2      ",
                                     " L1      ", " G1      ", " For each year"}));
    EXPECT_EQ(tail(console_after_dialogue(r), 3),
              (Records{" Sequence starts in year   1 & finishes in year   2",
                       " Read names of years, locations & entries in job", " For each year"}));
    EXPECT_EQ(split(dir.read("job.EMA")).size(), 3u);
    EXPECT_EQ(split(dir.read("job.MAE")).size(), 3u);
  }
}

// ---------------------------------------------------------------------------
// The sequence line: I3 fields, asterisks above 999.

TEST(Driver, SequenceLine) {
  struct Case {
    const char* years;  // IYS IYF
    const char* line;
  };
  //                          1         2         3         4         5
  //                 123456789012345678901234567890123456789012345678901
  const Case cases[] = {
      {"1 2",       " Sequence starts in year   1 & finishes in year   2"},
      {"999 1000",  " Sequence starts in year 999 & finishes in year ***"},
      {"1994 1996", " Sequence starts in year *** & finishes in year ***"},
      {"-99 -100",  " Sequence starts in year -99 & finishes in year ***"},
      {"0 -5",      " Sequence starts in year   0 & finishes in year  -5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.years);
    TempDir dir;
    const auto r = run_job(dir, std::string("1 1 1 ") + c.years + "\n     U     S     C     N\n",
                           "T\n1 1 1\nY1\nL1\nG1\n");
    EXPECT_EQ(r.status, 0) << r.err;
    const auto elm = split(dir.read("job.ELM"));
    ASSERT_GE(elm.size(), 19u);
    EXPECT_EQ(elm[17], "");
    EXPECT_EQ(elm[18], c.line);
    const auto con = console_after_dialogue(r);
    ASSERT_GE(con.size(), 10u);
    EXPECT_EQ(con[9], c.line);
  }
}

// ---------------------------------------------------------------------------
// Year blocks: as many as the file holds, in any order of year index.

// A block of one location whose sum is `sum` over one location comparison.
std::string one_location_block(int year, const char* sum) {
  return std::to_string(year) + "\n" + sum + "\n5 3\n1 1\n2 1\n";
}

TEST(Driver, YearBlocksInFileOrderWhateverTheirIndexes) {
  struct Case {
    std::vector<int> indexes;
  };
  const Case cases[] = {{{2, 1}}, {{1, 1}}, {{1, 2, 1}}, {{2, 2, 2, 2}}, {{1}}};
  const char* sums[] = {"1.5", "2.5", "3.5", "4.5"};
  //                              1         2         3
  //                     12345678901234567890123456789012
  const char* rows[] = {"     1 L1         0.15000000E+01", "     1 L1         0.25000000E+01",
                        "     1 L1         0.35000000E+01", "     1 L1         0.45000000E+01"};
  //                                    1
  //                           123456789012345678
  const char* labels[] = {"", "     1    Y-one   ", "     2    Y-two   "};
  for (const Case& c : cases) {
    std::string trace = "indexes";
    std::string prx = "2 1 1 1 2\n     U     S     C     N\n";
    for (std::size_t k = 0; k < c.indexes.size(); ++k) {
      prx += one_location_block(c.indexes[k], sums[k]);
      trace += " " + std::to_string(c.indexes[k]);
    }
    SCOPED_TRACE(trace);
    TempDir dir;
    const auto r = run_job(dir, prx, "T\n2 1 1\nY-one\nY-two\nL1\nG1\n");
    EXPECT_EQ(r.status, 0) << r.err;

    // EMA: label, count, status, row per year; MAE: label, count, 4 rows.
    const auto ema = split(dir.read("job.EMA"));
    const auto mae = split(dir.read("job.MAE"));
    ASSERT_EQ(ema.size(), 3 + 4 * c.indexes.size());
    ASSERT_EQ(mae.size(), 3 + 6 * c.indexes.size());
    Records headings;
    for (std::size_t k = 0; k < c.indexes.size(); ++k) {
      const char* label = labels[c.indexes[k]];
      EXPECT_EQ(ema[3 + 4 * k], label);
      EXPECT_EQ(ema[3 + 4 * k + 3], rows[k]);
      EXPECT_EQ(mae[3 + 6 * k], label);
      headings.push_back("   For year " + pad(std::string(label).substr(10), 8));
    }
    Records con_headings, elm_headings;
    for (const auto& rec : console_after_dialogue(r))
      if (rec.rfind("   For year ", 0) == 0) con_headings.push_back(rec);
    for (const auto& rec : split(dir.read("job.ELM")))
      if (rec.rfind("   For year ", 0) == 0) elm_headings.push_back(rec);
    EXPECT_EQ(con_headings, headings);
    EXPECT_EQ(elm_headings, headings);
  }
}

// ---------------------------------------------------------------------------
// A year index outside 1..MAXY stops the run before anything of its block is
// written; so does one that is not an integer.

TEST(Driver, BadYearIndexIsFatalBeforeItsBlockIsWritten) {
  struct Case {
    std::string blocks;  // after the option record (record 2)
    std::vector<std::string> in_err;
    std::size_t good_years;  // blocks completed before the fault
  };
  const std::string good = one_location_block(1, "1.5");  // records 3 to 7
  const Case cases[] = {
      {good + "0\n", {"value out of range", "job.PRX:8: ", "\"0\""}, 1},
      {good + "-1\n", {"value out of range", "job.PRX:8: ", "\"-1\""}, 1},
      {good + "3\n", {"value out of range", "job.PRX:8: ", "\"3\""}, 1},
      {good + "\n\n  2147483647\n", {"value out of range", "job.PRX:10: ", "\"2147483647\""}, 1},
      {"3\n", {"value out of range", "job.PRX:3: ", "\"3\""}, 0},
      {good + "x\n", {"unreadable value", "job.PRX:8: ", "\"x\""}, 1},
      {good + "1.0\n", {"unreadable value", "job.PRX:8: ", "\"1.0\""}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.blocks);
    TempDir dir;
    const auto r = run_job(dir, "2 1 1 1 2\n     U     S     C     N\n" + c.blocks, "T\n2 1 1\nY1\nY2\nL1\nG1\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("PRX"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("job.PRX"), std::string::npos) << r.err;
    for (const auto& t : c.in_err) EXPECT_NE(r.err.find(t), std::string::npos) << "no \"" << t << "\" in " << r.err;
    if (c.in_err[0] == "value out of range") {
      // The valid range, 1 to MAXY, is named.
      EXPECT_TRUE(std::regex_search(r.err, std::regex(R"(\b1 *(to|-|\.\.) *2\b)"))) << r.err;
    }
    EXPECT_EQ(r.out.find("out of range"), std::string::npos);
    EXPECT_EQ(r.out.find("unreadable"), std::string::npos);

    EXPECT_EQ(split(dir.read("job.EMA")).size(), 3 + 4 * c.good_years);
    EXPECT_EQ(split(dir.read("job.MAE")).size(), 3 + 6 * c.good_years);
    const auto con = console_after_dialogue(r);
    ASSERT_FALSE(con.empty());
    EXPECT_EQ(con.back(), c.good_years > 0 ? " Calculate and write reduced matrices" : " For each year");
    const auto elm = split(dir.read("job.ELM"));
    EXPECT_EQ(count(elm, "   For year Y1      ") + count(elm, "   For year Y2      "), c.good_years);
  }
}

// ---------------------------------------------------------------------------
// The end of the PRX file inside a year block is fatal; the year label and
// heading of the cut block stay.

TEST(Driver, PrxEndingInsideTheSecondYearBlock) {
  const std::string first = one_location_block(1, "1.5");
  for (const char* cut : {"2\n", "2\n5.5\n5 3\n1 1\n2\n"}) {
    SCOPED_TRACE(std::string("second block \"") + cut + '"');
    TempDir dir;
    // Records already written stay: the second block's label and heading.
    const auto r = run_job(dir, "2 1 1 1 2\n     U     S     C     N\n" + first + cut, "T\n2 1 1\nY1\nY2\nL1\nG1\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("end of file"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("job.PRX"), std::string::npos) << r.err;
    const auto ema = split(dir.read("job.EMA"));
    const auto mae = split(dir.read("job.MAE"));
    ASSERT_EQ(ema.size(), 3u + 4u + 1u);
    ASSERT_EQ(mae.size(), 3u + 6u + 1u);
    EXPECT_EQ(ema[6], "     1 L1         0.15000000E+01");
    EXPECT_EQ(ema.back(), "     2    Y2      ");
    EXPECT_EQ(mae.back(), "     2    Y2      ");
    EXPECT_EQ(tail(console_after_dialogue(r), 3), (Records{"", "   For year Y2      ", " Read cummulative matrices"}));
    EXPECT_EQ(tail(split(dir.read("job.ELM")), 3), (Records{"", "   For year Y2      ", " Read cummulative matrices"}));
  }
}

// ---------------------------------------------------------------------------
// Ends of file and unreadable values before the year loop: fatal, with what
// was written before kept.

TEST(Driver, FaultsBeforeTheYearLoopKeepWhatWasWritten) {
  struct Case {
    const char* what;
    std::string prx, naq;
    std::vector<std::string> in_err;
    std::size_t elm, ema;             // records in the ELM file and in the EMA (= MAE) file
    std::string last_console;
  };
  const std::string prx = "2 1 1 1 2\n     U     S     C     N\n";
  const Case cases[] = {
      {"PRX ends before the option record", "2 1 1 1 2\n", "T\n2 1 1\nY1\nY2\nL1\nG1\n",
       {"end of file", "PRX", "job.PRX"}, 7 + 4 + 2, 2, " Job is T" + std::string(49, ' ')},
      {"NAQ count not an integer", prx, "T\n2 x 1\n", {"unreadable value", "NAQ", "job.NAQ:2: ", "\"x\""},
       7 + 4 + 2 + 4, 3, " Normal (N) or Z (Z) average correlation (CORTYP) N"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const auto r = run_job(dir, c.prx, c.naq);
    EXPECT_EQ(r.status, 1);
    for (const auto& t : c.in_err) EXPECT_NE(r.err.find(t), std::string::npos) << "no \"" << t << "\" in " << r.err;
    EXPECT_EQ(r.out.find(c.in_err[0]), std::string::npos);
    EXPECT_EQ(split(dir.read("job.ELM")).size(), c.elm);
    EXPECT_EQ(split(dir.read("job.EMA")).size(), c.ema);
    EXPECT_EQ(split(dir.read("job.MAE")).size(), c.ema);
    const auto con = console_after_dialogue(r);
    ASSERT_FALSE(con.empty());
    EXPECT_EQ(con.back(), c.last_console);
  }
}

// ---------------------------------------------------------------------------
// The reduction rearranges its own copy of the location names; the copy is
// made afresh every year, so a year after one with a dropped location still
// carries every name in its place.

TEST(Driver, LocationNamesAreCopiedAfreshForEveryYear) {
  // Year 1: location 1 has no comparisons and is dropped from the reduced
  // matrix. Year 2: both locations are retained.
  const std::string year1 =
      "1\n"
      "0.0\n"
      "0.0 4.0\n"
      "0 0\n"
      "0 0 1\n"
      "0 0\n"
      "0 0 1\n"
      "0 0\n"
      "1 0 1\n";
  TempDir dir;
  const auto r = run_job(dir, std::string("2 2 1 1 2\n     U     S     C     N\n") + year1 + two_location_block(2),
                         "T\n2 2 1\nY1\nY2\nLocA\nLocB\nG1\n");
  EXPECT_EQ(r.status, 0) << r.err;
  //            1         2         3         4         5
  //   12345678901234567890123456789012345678901234567890
  const Records ema = {
      "     1    Y1      ",
      "     1",
      "  -1   1",
      "     1 LocB       0.40000000E+01",
      "     2    Y2      ",
      "     2",
      "   1   1",
      "     1 LocA       0.10000000E+01",
      "     2 LocB       0.50000000E+00  0.10000000E+01",
  };
  EXPECT_EQ(from(split(dir.read("job.EMA")), 3), ema);
}

// ---------------------------------------------------------------------------
// No location: the year loop runs with empty triangles.

TEST(Driver, NoLocationYearRunsEveryStep) {
  TempDir dir;
  const auto r = run_job(dir, "1 0 1 1 1\n     W     R     C     Z\n1\n\n1\n", "T\n1 0 1\nY1\nG1\n");
  EXPECT_EQ(r.status, 0) << r.err;
  const auto con = console_after_dialogue(r);
  Records two_years = console_year("Y1", true, true);
  const Records again = console_year("Y1", true, true);
  two_years.insert(two_years.end(), again.begin(), again.end());
  EXPECT_EQ(from(con, 12), two_years);
  const auto mae = split(dir.read("job.MAE"));
  ASSERT_EQ(mae.size(), 3u + 2u + 2u);
  EXPECT_EQ(mae[3], "     1    Y1      ");
  EXPECT_EQ(mae[4], "   0");
}

}  // namespace
