// Names and numbers as the report page writes them: HTML escaping, invalid
// UTF-8, trailing blanks, numbers whatever the locale.

#include "report/page_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ReportText, EscapesMarkupAndReplacesInvalidUtf8) {
  struct Case {
    std::string in, expected;
  };
  const Case cases[] = {
      {"Wagga", "Wagga"},
      {"A&B", "A&amp;B"},
      {"<b>", "&lt;b&gt;"},
      {"say \"hi\"", "say &quot;hi&quot;"},
      {"O'Neil", "O&#39;Neil"},
      {"&amp;", "&amp;amp;"},
      {"Ume\xC3\xA5", "Ume\xC3\xA5"},                     // valid 2-byte sequence kept
      {"\xE2\x82\xAC 5", "\xE2\x82\xAC 5"},               // valid 3-byte sequence kept
      {"\xF0\x9F\x8C\xBE", "\xF0\x9F\x8C\xBE"},           // valid 4-byte sequence kept
      {"Ume\xE5", "Ume\xEF\xBF\xBD"},                     // Latin-1 byte
      {"\xC3", "\xEF\xBF\xBD"},                           // cut short at the end
      {"\xC3<", "\xEF\xBF\xBD&lt;"},                      // cut short before markup
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},           // overlong, one replacement a byte
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // above U+10FFFF
      {"\x80x", "\xEF\xBF\xBDx"},                         // lone continuation byte
      {"\xE2\x82x", "\xEF\xBF\xBDx"},                     // a sequence cut short: one replacement
      {std::string("a\0b", 3), "a\xEF\xBF\xBD" "b"},      // NUL
  };
  for (const Case& c : cases) EXPECT_EQ(report::escaped(c.in), c.expected) << c.in;
}

// A name as the viewer's JSON holds it: the same replacements as in the
// markup, and nothing that could end the script element it stands in.
TEST(ReportText, JsonStringsStayInsideTheirScriptElement) {
  struct Case {
    std::string in, expected;
  };
  const Case cases[] = {
      {"Wagga", "\"Wagga\""},
      {"", "\"\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"back\\slash", "\"back\\\\slash\""},
      {"</script><script>", "\"\\u003c/script>\\u003cscript>\""},
      {"<!--", "\"\\u003c!--\""},
      {"A&B 'q'", "\"A&B 'q'\""},
      {"tab\tline\nend\x7f", "\"tab\\u0009line\\u000aend\x7f\""},
      {"Ume\xC3\xA5 \xE6\x9D\xB1", "\"Ume\xC3\xA5 \xE6\x9D\xB1\""},  // valid UTF-8 as it is
      {"Ume\xE5", "\"Ume\xEF\xBF\xBD\""},                       // as in the markup and the tables
      {std::string("a\0b", 3), "\"a\xEF\xBF\xBD" "b\""},        // NUL as in the markup
  };
  for (const Case& c : cases) {
    std::string out;
    report::append_json_string(out, c.in);
    EXPECT_EQ(out, c.expected) << c.in;
  }
}

TEST(ReportText, OrdinalsInWords) {
  struct Case {
    long long k;
    const char* expected;
  };
  const Case cases[] = {{1, "1st"},   {2, "2nd"},   {3, "3rd"},     {4, "4th"},     {11, "11th"}, {12, "12th"},
                        {13, "13th"}, {21, "21st"}, {102, "102nd"}, {111, "111th"}, {113, "113th"}};
  for (const Case& c : cases) EXPECT_EQ(report::ordinal(c.k), c.expected);
}

TEST(ReportText, TrimsTrailingBlanksOnly) {
  struct Case {
    record::Name name;
    std::string expected;
  };
  const Case cases[] = {
      {{'W', 'a', 'g', 'g', 'a', ' ', ' ', ' '}, "Wagga"},
      {{' ', 'M', 'o', ' ', 'r', ' ', ' ', ' '}, " Mo r"},
      {{' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}, ""},
      {{'N', 'a', 'r', 'r', 'a', 'b', 'r', 'i'}, "Narrabri"},
  };
  for (const Case& c : cases) EXPECT_EQ(record::trim_blanks(c.name), c.expected);
}

TEST(ReportText, NumbersUseAPointAndTheAskedPrecision) {
  struct Case {
    double v;
    int decimals;
    std::string expected;
  };
  const Case fixed[] = {{0.8125, 3, "0.812"}, {-1.0, 3, "-1.000"}, {12.25, 1, "12.2"}, {0.0, 3, "0.000"}};
  for (const Case& c : fixed) {
    std::string s;
    report::append_fixed(s, c.v, c.decimals);
    EXPECT_EQ(s, c.expected) << c.v;
  }
  const Case general[] = {{1.23456, 4, "1.235"}, {0.000123456, 4, "0.0001235"}, {123456.0, 4, "1.235e+05"}, {2.0, 4, "2"}};
  for (const Case& c : general) {
    std::string s;
    report::append_general(s, c.v, c.decimals);
    EXPECT_EQ(s, c.expected) << c.v;
  }
  std::string s;
  report::append_fixed(s, 1e300, 3);  // needs a long buffer in fixed form
  EXPECT_EQ(s.size(), 301u + 4u);
}

}  // namespace
