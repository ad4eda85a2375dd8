// The lines of a keep file resolved to the retained locations of the last
// block, by number or by name, and the errors that name the line.

#include "sites/keep_list.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/support.hpp"

namespace {

using testing_support::name8;

// Locations 1 to 7; 3 and 6 are not retained. Two retained locations share
// the name "Twin", a not retained one is named "12" and a retained one "2".
const std::vector<record::Name> kNames{name8("Horsham"), name8("Twin"), name8("Moree"), name8("Twin"),
                                       name8("Zürich"),  name8("12"),   name8("2")};
const std::vector<std::int32_t> kRetained{1, 2, 4, 5, 7};

TEST(SitesKeepList, LinesResolved) {
  struct Case {
    const char* what;
    std::vector<std::string_view> lines;
    std::vector<std::int32_t> kept;
  };
  const Case cases[] = {
      {"numbers", {"1", "4"}, {1, 4}},
      {"names, and blanks, tabs and CR around them", {"Horsham", "  Zürich\t\r"}, {1, 5}},
      {"each once, in order", {"5", "Horsham", "1", "5"}, {1, 5}},
      {"empty lines name nothing", {"", "4", "   ", "\r"}, {4}},
      {"a number before a name", {"2"}, {2}},
  };
  for (const Case& c : cases) {
    const sites::KeepList k = sites::resolve_keep_list(c.lines, kNames, kRetained);
    EXPECT_TRUE(k.ok()) << c.what << ": " << k.error;
    EXPECT_EQ(k.locations, c.kept) << c.what;
  }
}

TEST(SitesKeepList, ErrorsNameTheLine) {
  struct Case {
    std::vector<std::string_view> lines;
    std::size_t line;
    std::string error;
  };
  const Case cases[] = {
      {{"1", "Moree"}, 2, "\"Moree\" is the name of location 3, not retained in the last block"},
      {{"", "3"}, 2, "\"3\" is location 3 (Moree), not retained in the last block"},
      {{"Twin"}, 1, "\"Twin\" is the name of retained locations 2 and 4: give the number instead"},
      {{"8"}, 1, "\"8\" is neither a location number (1 to 7) nor the name of a location"},
      {{"Wagga"}, 1, "\"Wagga\" is neither a location number (1 to 7) nor the name of a location"},
      {{"horsham"}, 1, "\"horsham\" is neither a location number (1 to 7) nor the name of a location"},
      // Number 12 is no location; the location named "12" is not retained.
      {{"12"}, 1, "\"12\" is the name of location 6, not retained in the last block"},
      {{"1", "Hor sham"}, 2, "\"Hor sham\" is neither a location number (1 to 7) nor the name of a location"},
      {{"Horsham\x01"}, 1, "\"Horsham\\x01\" is neither a location number (1 to 7) nor the name of a location"},
      {{std::string_view("0123456789012345678901234567890123456789012345678901234567890123456789")}, 1,
       "\"012345678901234567890123456789012345678901234567890123456789...\" is neither a location number "
       "(1 to 7) nor the name of a location"},
      {{"", " "}, 0, "no line names a location"},
      {{}, 0, "no line names a location"},
  };
  for (const Case& c : cases) {
    const sites::KeepList k = sites::resolve_keep_list(c.lines, kNames, kRetained);
    EXPECT_EQ(k.error, c.error);
    EXPECT_EQ(k.line, c.line) << c.error;
    EXPECT_FALSE(k.ok());
    EXPECT_TRUE(k.locations.empty()) << c.error;
  }
}

// A job prepared from a table has its locations' full names beside the NAQ
// file's: a line may give either, and a full name shared by two retained
// locations names neither.
TEST(SitesKeepList, FullNames) {
  const std::vector<std::string> full{"Horsham Research Station", "Twin Falls", "Moree Plains", "Twin Peaks",
                                      "Zürich-Affoltern", "Twelve", "Second"};
  struct Case {
    std::vector<std::string_view> lines;
    std::vector<std::int32_t> kept;
    std::string error;
  };
  const Case cases[] = {
      {{"Twin Falls", "Horsham"}, {1, 2}, ""},
      {{"Zürich-Affoltern", "Twin Peaks", "7"}, {4, 5, 7}, ""},
      {{"Moree Plains"}, {}, "\"Moree Plains\" is the name of location 3, not retained in the last block"},
      {{"Twin falls"}, {}, "\"Twin falls\" is neither a location number (1 to 7) nor the name of a location"},
  };
  for (const Case& c : cases) {
    const sites::KeepList k = sites::resolve_keep_list(c.lines, kNames, kRetained, full);
    EXPECT_EQ(k.error, c.error);
    EXPECT_EQ(k.locations, c.kept) << c.error;
  }
}

}  // namespace
