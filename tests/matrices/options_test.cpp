// What the option letters decide, and what the values of a year are: the
// measure the tables label and the report draws, and whether the letters
// leave it open.

#include "matrices/dimensions.hpp"
#include "matrices/options.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using matrices::Measure;

TEST(Options, OptionLettersDecideTheMeasure) {
  struct Case {
    std::string letters;  // WEIGHT, PRXTYP, SEDTYP, CORTYP
    bool weighted, back, to_sed;
    Measure measure;
    bool open;
  };
  const Case cases[] = {
      {"WRCZ", true, true, true, Measure::Sed, false},           // the example: z to r to SED
      {"URCN", false, false, true, Measure::Sed, false},         // r averaged, converted
      {"WSCN", true, false, false, Measure::Sed, false},         // SEDs in the file
      {"WSCZ", true, true, false, Measure::Correlation, true},   // S says SEDs, Z says correlations
      {"WCCN", true, false, false, Measure::Correlation, false}, // correlations averaged
      {"WCCZ", true, true, false, Measure::Correlation, false},  // z turned back into r
      {"W CZ", true, true, false, Measure::Correlation, false},  // a blank PRXTYP: Z says r
      {"W CN", true, false, false, Measure::Correlation, true},  // blank, nothing says
      {"wrcz", false, false, false, Measure::Correlation, true}, // lower case counts as nothing
      {"WrCN", true, false, false, Measure::Correlation, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.letters);
    const matrices::Options o{c.letters[0], c.letters[1], c.letters[2], c.letters[3]};
    EXPECT_EQ(o.weighted(), c.weighted);
    EXPECT_EQ(o.back_transformed(), c.back);
    EXPECT_EQ(o.to_sed(), c.to_sed);
    EXPECT_EQ(o.measure(), c.measure);
    EXPECT_EQ(o.measure_open(), c.open);
  }
}

TEST(Dimensions, DerivedCountsAreComputedWide) {
  const matrices::Dimensions d = matrices::dimensions(3, 2147483647, 5, 2147483647, -2147483647 - 1);
  EXPECT_EQ(d.ntm, std::int64_t{2147483647} * 2147483648 / 2);
  EXPECT_EQ(d.nya, std::int64_t{-2147483647} - 1 - 2147483647 + 1);
}

}  // namespace
