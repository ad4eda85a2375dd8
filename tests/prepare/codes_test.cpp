// The NAQ file's codes: names that fit keep themselves, the others are cut
// to whole letters, a clash takes the smallest free tail; and the title.

#include "prepare/codes.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

TEST(PrepareCodes, NamesAndTheirCodes) {
  struct Case {
    const char* what;
    Names names;
    Names codes;
  };
  const Case cases[] = {
      {"the names of the issue", {"Frankish", "FrankishBrewing"}, {"Frankish", "Franki~2"}},
      {"a name that fits keeps itself though it comes later", {"FrankishBrewing", "Frankish"}, {"Franki~2", "Frankish"}},
      {"a name that is a tail code already", {"FrankishBrewing", "Frankish", "Franki~2"},
       {"Franki~3", "Frankish", "Franki~2"}},
      {"clashes after the cut, in table order", {"Roseworthy", "Rosewood Park", "Rosewort", "Roseworthy North"},
       {"Rosewo~2", "Rosewood", "Rosewort", "Rosewo~3"}},
      {"short names alone", {"Wagga", "", "A b"}, {"Wagga", "", "A b"}},
      {"two-byte letters within 8 bytes", {"Z\xC3\xBCrich-Nord"}, {"Z\xC3\xBCrich-"}},
      {"a two-byte letter across the eighth byte", {"K\xC3\xB6ln-S\xC3\xBC" "d"}, {"K\xC3\xB6ln-S"}},
      {"a three-byte letter across the eighth byte", {"Weizen\xE2\x82\xAC\xE2\x82\xAC"}, {"Weizen"}},
      {"a tail after a two-byte letter", {"K\xC3\xB6ln-S\xC3\xBC" "d", "K\xC3\xB6ln-S\xC3\xBClz"},
       {"K\xC3\xB6ln-S", "K\xC3\xB6ln-~2"}},
      {"control characters", {"Line\nBreak", "A\tB"}, {"Line?Bre", "A?B"}},
      {"names alike but for blanks at their end", {"A", "A "}, {"A", "A ~2"}},
  };
  for (const Case& c : cases) EXPECT_EQ(prepare::name_codes(c.names), c.codes) << c.what;
}

// Tails of two digits leave five bytes of the name.
TEST(PrepareCodes, TailsBeyondNine) {
  Names names;
  for (int k = 1; k <= 12; ++k) names.push_back("Location " + std::to_string(k));
  const Names got = prepare::name_codes(names);
  ASSERT_EQ(got.size(), 12u);
  EXPECT_EQ(got[0], "Location");
  EXPECT_EQ(got[1], "Locati~2");
  EXPECT_EQ(got[8], "Locati~9");
  EXPECT_EQ(got[9], "Locat~10");
  EXPECT_EQ(got[11], "Locat~12");
}

TEST(PrepareCodes, Titles) {
  struct Case {
    std::string title, naq;
  };
  const std::string fifty = "Prepared from california-wheat-variety-trials.csv";  // 49 bytes
  const Case cases[] = {
      {"Prepared from wheat.csv", "Prepared from wheat.csv"},
      {fifty + "x", fifty + "x"},
      {fifty + "xy", fifty + "x"},
      {fifty + "\xC3\xBC", fifty},  // the letter would end on byte 51
      {"two\nlines", "two?lines"},
  };
  for (const Case& c : cases) EXPECT_EQ(prepare::naq_title(c.title), c.naq) << c.title;
}

}  // namespace
