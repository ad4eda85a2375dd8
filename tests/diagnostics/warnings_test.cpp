// Warnings for likely mistakes: the checks of the option letters, the names
// and the year blocks, the message form, and the bounded reporter.

#include "diagnostics/warnings.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "record/record_error.hpp"

namespace {

using diagnostics::Matrix;
using diagnostics::NameRecord;
using diagnostics::NameTable;
using diagnostics::Warning;
using diagnostics::WarningKind;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// ---------------------------------------------------------------------------
// Option letters.

TEST(Warnings, OptionLetters) {
  // What one warning must say: the option, and words of its effect.
  struct Expected {
    const char* option;
    std::vector<std::string> says;
  };
  struct Case {
    const char* letters;  // WEIGHT, PRXTYP, SEDTYP, CORTYP
    std::vector<Expected> warnings;
  };
  const Case cases[] = {
      {"WRCZ", {}},
      {"URSN", {}},
      {"WCSN", {}},  // C for PRXTYP: correlations, no conversion, as documented
      {"wRCZ", {{"WEIGHT", {"\"w\"", "column 6", "not W", "unweighted"}}}},
      {"uRCZ", {{"WEIGHT", {"\"u\"", "neither W nor U", "unweighted"}}}},
      {"XRCZ", {{"WEIGHT", {"\"X\"", "neither W nor U"}}}},
      {"WSCZ", {{"PRXTYP", {"\"S\"", "column 12", "no conversion to SEDs", "only R"}}}},
      {"WrCZ", {{"PRXTYP", {"\"r\"", "not R", "not converted to SEDs"}}}},
      {"WsCZ", {{"PRXTYP", {"\"s\"", "none of R, S or C", "no conversion"}}}},
      {"WRxZ", {{"SEDTYP", {"\"x\"", "column 18", "neither C nor S", "decides nothing"}}}},
      {"WRcZ", {{"SEDTYP", {"\"c\"", "neither C nor S"}}}},
      {"WRCz", {{"CORTYP", {"\"z\"", "column 24", "not Z", "not transformed back"}}}},
      {"WRCn", {{"CORTYP", {"\"n\"", "neither N nor Z"}}}},
      {"wrcz",
       {{"WEIGHT", {"not W"}}, {"PRXTYP", {"not R"}}, {"SEDTYP", {"\"c\""}}, {"CORTYP", {"not Z"}}}},
      // A short option record reads as blanks.
      {"    ",
       {{"WEIGHT", {"is blank"}}, {"PRXTYP", {"is blank"}}, {"SEDTYP", {"is blank"}}, {"CORTYP", {"is blank"}}}},
      {"W\tC\x01",
       {{"PRXTYP", {"\\x09"}}, {"CORTYP", {"\\x01"}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.letters);
    const matrices::Options letters{c.letters[0], c.letters[1], c.letters[2], c.letters[3]};
    const std::vector<Warning> got = diagnostics::option_warnings(letters, 7);
    ASSERT_EQ(got.size(), c.warnings.size());
    for (std::size_t k = 0; k < got.size(); ++k) {
      EXPECT_EQ(got[k].kind, WarningKind::OptionLetter);
      EXPECT_EQ(got[k].record, 7);
      // Each option is bounded on its own.
      EXPECT_EQ(got[k].group, c.warnings[k].option);
      EXPECT_EQ(got[k].detail.rfind(c.warnings[k].option, 0), 0u) << got[k].detail;
      for (const std::string& s : c.warnings[k].says) EXPECT_TRUE(has(got[k].detail, s)) << got[k].detail;
    }
  }
}

// ---------------------------------------------------------------------------
// Names.

TEST(Warnings, Names) {
  struct Expected {
    WarningKind kind;
    std::int64_t record;
    std::string detail;
  };
  struct Case {
    const char* what;
    NameTable table;
    std::vector<std::string> texts;  // records 11, 12, ...
    std::vector<Expected> warnings;
  };
  const auto cut = WarningKind::NameCut;
  const auto repeated = WarningKind::NameRepeated;
  const Case cases[] = {
      {"names of 8 characters and less", NameTable::Locations, {"Wagga", "Narrabri", "", " Moree"}, {}},
      {"blanks after the 8 characters are nothing lost", NameTable::Locations, {"Narrabri     ", "Wagga\r"}, {}},
      {"a long name", NameTable::Locations, {"Wagga", "Roseworthy"},
       {{cut, 12, "location 2 \"Roseworthy\" has 10 letters; only the first 8 count: \"Rosewort\""}}},
      {"a long year name", NameTable::Years, {"1994", "1995 north"},
       {{cut, 12, "year 2 \"1995 north\" has 10 letters; only the first 8 count: \"1995 nor\""}}},
      {"a long genotype name with blanks after it", NameTable::Genotypes, {"Dollarbird  "},
       {{cut, 11, "genotype 1 \"Dollarbird\" has 10 letters; only the first 8 count: \"Dollarbi\""}}},
      // Names in UTF-8: letters counted, not bytes; the name shown as text.
      // "Sankt Pölten": S a n k t blank P take 7 bytes, ö the 8th and 9th.
      {"a letter cut in half", NameTable::Locations, {"Sankt P\xC3\xB6lten"},
       {{cut, 11,
         "location 1 \"Sankt P\xC3\xB6lten\" has 12 letters; only the first 8 bytes count: \"Sankt P\" and half of "
         "\"\xC3\xB6\""}}},
      // "Zürich-Süd": Z ü r i c h - take 8 bytes; the cut falls between letters.
      {"cut between letters", NameTable::Locations, {"Z\xC3\xBCrich-S\xC3\xBC" "d"},
       {{cut, 11, "location 1 \"Z\xC3\xBCrich-S\xC3\xBC" "d\" has 10 letters; only the first 8 bytes count: "
                  "\"Z\xC3\xBCrich-\""}}},
      // 8 letters in 9 bytes are cut too: "Mönchhof".
      {"8 letters in 9 bytes", NameTable::Genotypes, {"M\xC3\xB6nchhof"},
       {{cut, 11, "genotype 1 \"M\xC3\xB6nchhof\" has 8 letters; only the first 8 bytes count: \"M\xC3\xB6nchho\""}}},
      // The euro sign takes 3 bytes: 7 before it leave it 1 of them.
      {"a third of a letter", NameTable::Years, {"Ernte 2\xE2\x82\xAC"},
       {{cut, 11,
         "year 1 \"Ernte 2\xE2\x82\xAC\" has 8 letters; only the first 8 bytes count: \"Ernte 2\" and 1 of the 3 "
         "bytes of \"\xE2\x82\xAC\""}}},
      {"a control character and a byte that is no UTF-8", NameTable::Locations, {"Tab\there\xFF!"},
       {{cut, 11, "location 1 \"Tab\\x09here\\xFF!\" has 10 letters; only the first 8 count: \"Tab\\x09here\""}}},
      {"the same name twice", NameTable::Locations, {"Wagga", "Moree", "Wagga"},
       {{repeated, 13,
         "location 3 \"Wagga\" is the same as location 1 (record 11); the listings cannot tell them apart"}}},
      {"the same after the cut", NameTable::Genotypes, {"Rosella1", "Rosella12"},
       {{cut, 12, "genotype 2 \"Rosella12\" has 9 letters; only the first 8 count: \"Rosella1\""},
        {repeated, 12,
         "genotype 2 \"Rosella1\" is the same as genotype 1 (record 11) after the cut to 8 characters; "
         "the listings cannot tell them apart"}}},
      {"three of a kind name the first", NameTable::Years, {"Y", "Y", "Y"},
       {{repeated, 12, "year 2 \"Y\" is the same as year 1 (record 11); the listings cannot tell them apart"},
        {repeated, 13, "year 3 \"Y\" is the same as year 1 (record 11); the listings cannot tell them apart"}}},
      {"two blank names", NameTable::Locations, {"", "   "},
       {{repeated, 12,
         "location 2 (blank) is the same as location 1 (record 11); the listings cannot tell them apart"}}},
      // A name is taken exactly: case and leading blanks make names differ.
      {"case and leading blanks count", NameTable::Locations, {"Wagga", "wagga", " Wagga"}, {}},
      {"trailing blanks do not", NameTable::Locations, {"Wagga", "Wagga  "},
       {{repeated, 12,
         "location 2 \"Wagga\" is the same as location 1 (record 11); the listings cannot tell them apart"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<NameRecord> records;
    for (std::size_t k = 0; k < c.texts.size(); ++k)
      records.push_back({c.texts[k], static_cast<std::int64_t>(11 + k)});
    const std::vector<Warning> got = diagnostics::name_warnings(c.table, records);
    ASSERT_EQ(got.size(), c.warnings.size());
    for (std::size_t k = 0; k < got.size(); ++k) {
      EXPECT_EQ(got[k].kind, c.warnings[k].kind);
      EXPECT_EQ(got[k].record, c.warnings[k].record);
      EXPECT_EQ(got[k].detail, c.warnings[k].detail);
      EXPECT_EQ(got[k].cases, 1);
    }
  }
}

// ---------------------------------------------------------------------------
// Negative counts: one warning per matrix, the first case in file order.

TEST(Warnings, NegativeCounts) {
  struct Case {
    const char* what;
    Matrix matrix;
    std::vector<std::int32_t> marginal;
    std::vector<std::int32_t> cells;  // packed lower triangle by rows
    std::vector<std::int64_t> row_records;
    bool found;
    std::int64_t record = 0;
    std::int64_t cases = 0;
    std::string detail = {};
  };
  const Case cases[] = {
      {"none", Matrix::EII, {4, 5, 3}, {1, 2, 3, 0, 1, 2}, {10, 11, 12}, false},
      {"no locations", Matrix::EII, {}, {}, {}, false},
      {"a marginal before its row's cells", Matrix::ZII, {4, -1, 3}, {1, 2, 3, -2, 1, -5}, {10, 11, 12}, true, 11, 3,
       "negative marginal -1 (l_com) of location 2 in the location comparisons (ZII); counts are used as read"},
      {"a cell", Matrix::KII, {1, 1, 1}, {1, 1, 1, 1, -1, 1}, {20, 21, 22}, true, 22, 1,
       "negative count -1 in cell (3,2) of the year comparisons (KII); counts are used as read"},
      {"first row", Matrix::EII, {-2147483647 - 1}, {-3}, {5}, true, 5, 2,
       "negative marginal -2147483648 (g_com) of location 1 in the genotype comparisons (EII); counts are used "
       "as read"},
      {"records unknown", Matrix::EII, {0, 0}, {0, -4, 0}, {}, true, 0, 1,
       "negative count -4 in cell (2,1) of the genotype comparisons (EII); counts are used as read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto got = diagnostics::negative_counts({c.matrix, c.marginal, c.cells, c.row_records});
    ASSERT_EQ(got.has_value(), c.found);
    if (!got) continue;
    EXPECT_EQ(got->kind, WarningKind::NegativeCount);
    EXPECT_EQ(got->record, c.record);
    EXPECT_EQ(got->cases, c.cases);
    EXPECT_EQ(got->detail, c.detail);
  }
}

// ---------------------------------------------------------------------------
// Values left over on the record of a filled matrix row.

TEST(Warnings, LeftoverValues) {
  struct Case {
    const char* what;
    Matrix matrix;
    std::int32_t row;
    std::string left;  // what the read of the row left on its record
    bool found;
    std::vector<std::string> says = {};
  };
  const Case cases[] = {
      {"a filled row", Matrix::PII, 2, "", false},
      {"blanks after it", Matrix::PII, 2, "   \t\r", false},
      {"separators after it", Matrix::PII, 2, " , ,", false},
      {"a slash after it", Matrix::PII, 2, " / note 7", false},
      {"a full square row", Matrix::PII, 2, " 2.303444", true,
       {"row 2 of the proximities (PII)", "\"2.303444\"", "full square matrix"}},
      {"after a comma", Matrix::PII, 1, ",2.5", true, {"\"2.5\"", "full square matrix"}},
      {"a count row of a full matrix", Matrix::EII, 1, ",3", true,
       {"row 1 of the genotype comparisons (EII)", "\"3\"", "full square matrix"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto got = diagnostics::leftover_values(c.matrix, c.row, c.left, 42);
    ASSERT_EQ(got.has_value(), c.found);
    if (!got) continue;
    EXPECT_EQ(got->kind, WarningKind::LeftoverValues);
    EXPECT_EQ(got->record, 42);
    EXPECT_EQ(got->cases, 1);
    for (const std::string& s : c.says) EXPECT_TRUE(has(got->detail, s)) << got->detail;
  }
}

// A decimal comma: the text as written and the two values it was read as,
// or the one value and what was left over when the row ended at it.
TEST(Warnings, DecimalComma) {
  struct Case {
    std::int32_t row;
    std::int64_t record;
    const char* text;
    std::size_t comma;
    bool second_read;
    const char* detail;
  };
  const Case cases[] = {
      {3, 6, "5,419161", 1, true,
       "\"5,419161\" reads as the two values 5 and 419161: a decimal comma? Numbers take a point (row 3 of the "
       "proximities (PII), year 1 (1994))"},
      {1, 4, "34,201811", 2, false,
       "\"34,201811\" reads as the value 34, and 201811 is left over: a decimal comma? Numbers take a point (row 1 of "
       "the proximities (PII), year 1 (1994))"},
      {2, 9, "-0,5E-01", 2, true,
       "\"-0,5E-01\" reads as the two values -0 and 5E-01: a decimal comma? Numbers take a point (row 2 of the "
       "proximities (PII), year 1 (1994))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const matrices::CommaRow row{c.row, c.record, c.text, c.comma, c.second_read};
    const Warning w = diagnostics::decimal_comma(row, "year 1 (1994)");
    EXPECT_EQ(w.kind, WarningKind::DecimalComma);
    EXPECT_EQ(w.record, c.record);
    EXPECT_TRUE(w.names_year);
    EXPECT_EQ(w.detail, c.detail);
  }
}

// ---------------------------------------------------------------------------
// The message form.

TEST(Warnings, MessageLine) {
  struct Case {
    std::string file;
    std::int64_t record;
    std::string expected;
  };
  const Case cases[] = {
      {"trial.PRX", 12, "proxscreen: trial.PRX:12: warning: detail"},
      {"trial.PRX", 0, "proxscreen: trial.PRX: warning: detail"},
      {"dir with blank/t.NAQ", 1, "proxscreen: dir with blank/t.NAQ:1: warning: detail"},
      {"a\nb.PRX", 3, "proxscreen: a\\x0Ab.PRX:3: warning: detail"},
      {"\x7F\x1B", 3, "proxscreen: \\x7F\\x1B:3: warning: detail"},
      // Bytes of UTF-8 names pass unchanged.
      {"M\xC3\xBCnchen.PRX", 2, "proxscreen: M\xC3\xBCnchen.PRX:2: warning: detail"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(record::message_line(c.file, c.record, "warning", "detail"), c.expected);
  }
}

// ---------------------------------------------------------------------------
// The reporter: one line per file, kind and group in a year, the further
// cases counted in one closing line.

// Runs `steps` against a reporter writing to a temporary file and returns
// what it wrote.
template <class Steps>
std::string reported(Steps steps) {
  std::FILE* f = std::tmpfile();
  if (f == nullptr) {
    ADD_FAILURE() << "no temporary file";
    return {};
  }
  diagnostics::WarningReporter r(f);
  steps(r);
  std::string out;
  std::rewind(f);
  for (int c; (c = std::fgetc(f)) != EOF;) out += static_cast<char>(c);
  std::fclose(f);
  return out;
}

Warning leftover(std::int64_t record, std::string detail) {
  return {WarningKind::LeftoverValues, record, {}, 1, std::move(detail)};
}

TEST(Warnings, ReporterBoundsEachKindPerYear) {
  const std::string out = reported([](diagnostics::WarningReporter& r) {
    r.begin_year(2, "Y02     ");
    r.report("t.PRX", leftover(15, "L15"));
    r.report("t.PRX", leftover(16, "L16"));
    r.report("t.PRX", {WarningKind::NegativeCount, 20, "the genotype comparisons (EII)", 13, "N20"});
    r.report("t.PRX", leftover(17, "L17"));
    r.report("t.PRX", {WarningKind::NegativeCount, 25, "the location comparisons (ZII)", 1, "N25"});
    r.report("t.PRX", {WarningKind::NegativeCount, 26, "the location comparisons (ZII)", 1, "N26"});
    r.end_year();
    // The next year starts afresh.
    r.begin_year(3, "Y03");
    r.report("t.PRX", leftover(40, "L40"));
    r.end_year();
  });
  EXPECT_EQ(out,
            "proxscreen: t.PRX:15: warning: year 2 (Y02): L15\n"
            "proxscreen: t.PRX:20: warning: year 2 (Y02): N20\n"
            "proxscreen: t.PRX:25: warning: year 2 (Y02): N25\n"
            "proxscreen: t.PRX: warning: 2 more rows with values left over in year 2 (Y02)\n"
            "proxscreen: t.PRX: warning: 12 more negative counts or marginals in the genotype comparisons (EII) "
            "of year 2 (Y02)\n"
            "proxscreen: t.PRX: warning: 1 more negative count or marginal in the location comparisons (ZII) "
            "of year 2 (Y02)\n"
            "proxscreen: t.PRX:40: warning: year 3 (Y03): L40\n");
}

TEST(Warnings, ReporterOutsideYears) {
  const std::string out = reported([](diagnostics::WarningReporter& r) {
    const Warning cut{WarningKind::NameCut, 5, "the location names", 1, "C5"};
    r.report("t.NAQ", cut);
    r.report("t.NAQ", {WarningKind::NameCut, 6, "the location names", 1, "C6"});
    r.report("t.NAQ", {WarningKind::NameCut, 9, "the genotype names", 1, "G9"});
    r.report("t.NAQ", {WarningKind::NameCut, 10, "the genotype names", 1, "G10"});
    r.report("t.NAQ", {WarningKind::NameCut, 11, "the genotype names", 1, "G11"});
    r.report("t.NAQ", {WarningKind::NameRepeated, 7, "the location names", 1, "R7"});
    // Another file is bounded on its own.
    r.report("u.NAQ", cut);
    r.report("t.PRX", {WarningKind::OptionLetter, 2, "WEIGHT", 1, "W2"});
    r.report("t.PRX", {WarningKind::OptionLetter, 2, "PRXTYP", 1, "P2"});
    // A year closes what was counted before it, then opens.
    r.begin_year(1, "        ");
    r.report("t.PRX", leftover(4, "L4"));
    r.report("t.PRX", leftover(5, "L5"));
    r.flush();
    r.flush();  // nothing left to close
  });
  EXPECT_EQ(out,
            "proxscreen: t.NAQ:5: warning: C5\n"
            "proxscreen: t.NAQ:9: warning: G9\n"
            "proxscreen: t.NAQ:7: warning: R7\n"
            "proxscreen: u.NAQ:5: warning: C5\n"
            "proxscreen: t.PRX:2: warning: W2\n"
            "proxscreen: t.PRX:2: warning: P2\n"
            "proxscreen: t.NAQ: warning: 1 more name cut to 8 characters in the location names\n"
            "proxscreen: t.NAQ: warning: 2 more names cut to 8 characters in the genotype names\n"
            "proxscreen: t.PRX:4: warning: year 1: L4\n"
            "proxscreen: t.PRX: warning: 1 more row with values left over in year 1\n");
}

// Whatever the number of cases, a year of one kind costs two lines.
TEST(Warnings, ReporterStaysBounded) {
  std::int64_t lines = 0;
  const std::string out = reported([&](diagnostics::WarningReporter& r) {
    r.begin_year(7, "Y7");
    for (int k = 0; k < 100000; ++k) r.report("t.PRX", leftover(10 + k, "L"));
    r.end_year();
    lines = r.lines();
  });
  EXPECT_EQ(lines, 2);
  EXPECT_EQ(out,
            "proxscreen: t.PRX:10: warning: year 7 (Y7): L\n"
            "proxscreen: t.PRX: warning: 99999 more rows with values left over in year 7 (Y7)\n");
}

TEST(Job, ReductionWarning) {
  const diagnostics::Warning w = diagnostics::reduction_warning(12, {2, 3});
  EXPECT_EQ(w.kind, diagnostics::WarningKind::CellsLeftBehind);
  EXPECT_EQ(w.record, 12);
  EXPECT_EQ(w.detail,
            "2 empty cells between retained locations, 3 non-empty cells of dropped locations; the reduced "
            "matrices keep whole locations");
}

// A line that cannot be written (standard error on a full disk, or one that
// takes nothing) is known to be lost, so that the run does not end as a
// clean one; the line is kept all the same, for the report.
TEST(Warnings, ReporterTellsALostLine) {
  struct Case {
    const char* what;
    const char* device;  // where the lines go; a read-only stream takes nothing
    const char* mode;
    bool lost;
  };
  const Case cases[] = {
      {"a file", nullptr, nullptr, false},
#ifdef _WIN32
      {"a stream opened for reading only", "NUL", "r", true},
#else
      {"a stream opened for reading only", "/dev/null", "r", true},
      {"a full device", "/dev/full", "w", true},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::FILE* f = c.device == nullptr ? std::tmpfile() : std::fopen(c.device, c.mode);
    ASSERT_NE(f, nullptr);
    diagnostics::WarningReporter r(f);
    EXPECT_FALSE(r.lost());
    r.report("t.PRX", leftover(15, "L15"));
    EXPECT_EQ(r.lost(), c.lost);
    EXPECT_EQ(r.lines(), 1);
    std::fclose(f);
  }
}

}  // namespace
