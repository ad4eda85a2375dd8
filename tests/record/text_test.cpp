// The one text helper of every output: trailing blanks, and UTF-8 made valid
// with one U+FFFD for each maximal ill-formed part, whatever output shows the
// text. The same name must look the same in the CSV tables and in the report.

#include "record/text.hpp"

#include <gtest/gtest.h>

#include <string>

#include "report/page_text.hpp"
#include "tables/csv.hpp"

namespace {

const std::string R = "\xEF\xBF\xBD";  // U+FFFD

TEST(RecordText, ValidUtf8WithOneReplacementPerIllFormedPart) {
  struct Case {
    std::string in, expected;
  };
  const Case cases[] = {
      {"Wagga", "Wagga"},
      {"K\xC3\xB6ln", "K\xC3\xB6ln"},                  // two bytes
      {"\xE2\x82\xAC", "\xE2\x82\xAC"},                  // three bytes
      {"\xF0\x9F\x8C\xBE", "\xF0\x9F\x8C\xBE"},          // four bytes
      {"Br\xFCnn", "Br" + R + "nn"},                     // a Latin-1 byte
      {"\xE2\x82", R},                                   // cut short at the end: one part
      {"\xE2\x82x", R + "x"},                            // cut short before ASCII
      {"\xF0\x9F\x8C", R},                               // four-byte lead, cut short
      {"\xE2\x82\xE2\x82\xAC", R + "\xE2\x82\xAC"},      // cut short before a whole one
      {"\xC0\xAF", R + R},                               // overlong: no valid lead
      {"\xE0\x80\xAF", R + R + R},                       // overlong three-byte form
      {"\xED\xA0\x80", R + R + R},                       // a surrogate
      {"\xF4\x90\x80\x80", R + R + R + R},               // beyond U+10FFFF
      {"\x80\x80", R + R},                               // lone continuation bytes
  };
  for (const Case& c : cases) {
    std::string out;
    record::append_valid_utf8(out, c.in);
    EXPECT_EQ(out, c.expected) << testing::PrintToString(c.in);
  }
}

// Names in messages: letters counted as code points, shown as UTF-8 with
// only controls escaped.
TEST(RecordText, LettersAndTextShownInMessages) {
  struct Case {
    std::string in;
    std::size_t letters;
    std::string shown;
  };
  const Case cases[] = {
      {"Wagga", 5, "Wagga"},
      {"", 0, ""},
      {"Sankt P\xC3\xB6lten", 12, "Sankt P\xC3\xB6lten"},
      {"\xE2\x82\xAC 5", 3, "\xE2\x82\xAC 5"},
      {"\xF0\x9F\x8C\xBE", 1, "\xF0\x9F\x8C\xBE"},
      {"a\tb\x7F", 4, "a\\x09b\\x7F"},
      {"line\r\nend", 9, "line\\x0D\\x0Aend"},
      {"\xC2\x85x", 2, "\\xC2\\x85x"},                  // U+0085, a C1 control
      {"\xC2\xA0x", 2, "\xC2\xA0x"},                       // U+00A0, no control
      {"Br\xFCnn", 5, "Br\\xFCnn"},                        // a Latin-1 byte: one letter
      {"\xE2\x82x", 2, "\\xE2\\x82x"},                    // cut short: one letter
      {"\\ \"q\"", 5, "\\ \"q\""},                       // quotes and backslashes as they are
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.in));
    EXPECT_EQ(record::count_letters(c.in), c.letters);
    EXPECT_EQ(record::shown_text(c.in), c.shown);
  }
}

// Where a text is cut without cutting a letter.
TEST(RecordText, WholeLettersWithinABytes) {
  struct Case {
    std::string in;
    std::size_t bytes, expected;
  };
  const Case cases[] = {
      {"Roseworthy", 8, 8},
      {"Wagga", 8, 5},
      {"", 8, 0},
      {"Sankt P\xC3\xB6lten", 8, 7},       // ö takes bytes 8 and 9
      {"Z\xC3\xBCrich-S\xC3\xBC" "d", 8, 8},  // Zürich- ends at byte 8
      {"Ernte 2\xE2\x82\xAC", 8, 7},        // the euro sign takes 3
      {"\xF0\x9F\x8C\xBE!", 3, 0},          // one letter of 4 bytes
      {"Br\xFCnn", 3, 3},                   // a Latin-1 byte is one letter
      {"ab\xE2\x82", 3, 2},                 // a cut-short letter is one, of 2 bytes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.in));
    EXPECT_EQ(record::whole_letters(c.in, c.bytes), c.expected);
  }
}

TEST(RecordText, TrimsTrailingBlanksOnly) {
  EXPECT_EQ(record::trim_blanks("Wagga   "), "Wagga");
  EXPECT_EQ(record::trim_blanks("  Mo re "), "  Mo re");
  EXPECT_EQ(record::trim_blanks("\tx\t"), "\tx\t");
  EXPECT_EQ(record::trim_blanks("        "), "");
}

// Names that hold nothing either output quotes or escapes come out of the
// CSV writer and the HTML writer as the same bytes.
TEST(RecordText, ABadNameLooksTheSameInTheTablesAndTheReport) {
  const char* const names[] = {"Br\xFCnn   ", "Ab\xE2\x82    ", "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82", "\xC0\xAF      ",
                               "\xED\xA0\x80     ", "\xF0\x9F\x8C x   "};
  for (const char* n : names) {
    const std::string csv = tables::csv_name(n);
    const std::string html = report::escaped(record::trim_blanks(n));
    EXPECT_EQ(csv, html) << testing::PrintToString(std::string(n));
  }
}

}  // namespace

namespace {

// A name as a spreadsheet cell: control characters written \xNN, a field
// that a spreadsheet would run as a formula marked as text, and back to the
// same name.
TEST(RecordText, NamesAsSpreadsheetCells) {
  struct Case {
    std::string name;
    std::string field;
  };
  const Case cases[] = {
      {"Horsham", "Horsham"},
      {"=1+2", "'=1+2"},
      {"+61 Site", "'+61 Site"},
      {"-North", "'-North"},
      {"@SUM(1)", "'@SUM(1)"},
      {"\t=1", "\\x09=1"},
      {"\r=1", "\\x0D=1"},
      {"a\x1B[31mred", "a\\x1B[31mred"},
      {"a\x7F", "a\\x7F"},
      {"a\nb", "a\\x0Ab"},
      {std::string("a\0b", 3), "a\\x00b"},
      // A C1 control, U+009B, is the two bytes C2 9B; U+00A0 is no control.
      {"a\xC2\x9B" "b", "a\\xC2\\x9Bb"},
      {"a\xC2\xA0" "b", "a\xC2\xA0" "b"},
      {"Zürich", "Zürich"},
      // A backslash stays unless it would read as the start of an escape.
      {"A\\B", "A\\B"},
      {"a\\x41", "a\\x5Cx41"},
      {"a\\x4", "a\\x4"},
      {"\\x1b", "\\x5Cx1b"},
      // An apostrophe in front is kept, and marked only where reading the
      // field back would take it for the mark.
      {"'s-Hertogenbosch", "'s-Hertogenbosch"},
      {"'", "'"},
      {"'=x", "''=x"},
      {"''", "'''"},
      {"a=b", "a=b"},
      {"", ""},
      {"1994", "1994"},
      {"-", "'-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.name));
    EXPECT_EQ(record::cell_text(c.name), c.field);
    EXPECT_EQ(record::name_from_cell(c.field), c.name);
  }
  // Every field begins with a character no spreadsheet runs and holds no
  // control byte, for every byte at each end of a name.
  for (int first = 0; first < 128; ++first) {
    for (const char* rest : {"", "=1", "'x", "\\x41"}) {
      const std::string name = std::string(1, static_cast<char>(first)) + rest;
      const std::string field = record::cell_text(name);
      EXPECT_EQ(record::name_from_cell(field), name);
      EXPECT_EQ(std::string("=+-@\t\r").find(field[0]), std::string::npos) << testing::PrintToString(name);
      for (const char b : field) EXPECT_FALSE(static_cast<unsigned char>(b) < 0x20 || b == 0x7F);
    }
  }
}

}  // namespace
