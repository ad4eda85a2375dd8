// The reason of an elimination in words, for each way the running choice of
// a pass can end on a location.

#include "sites/reasons.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "synthetic_years.hpp"

namespace {

// A location's number is its place in this list counted from 1, so the cases below can name
// Narrabri as 2, the blank name as 7 and the last name as 8. Reordering the list changes the
// expected sentences.
std::vector<record::Name> example_names() {
  std::vector<record::Name> n;
  // The byte FC is not valid UTF-8 where it stands; the case for location 8 expects the three
  // bytes of U+FFFD in its place. The blank name is expected to come out as "location 7".
  for (const char* s : {"Wagga", "Narrabri", "Moree", "Horsham", "Rosewort", "Esperanc", "", "Br\xFCnn"})
    n.push_back(synthetic::name8(s));
  return n;
}

// An elimination as the pass saw it: (location, g_com, y_com), then
// (retained, was retained, candidates, fewest y_com, how many, first,
// passed over for, its g_com, same counts).
screening::Elimination taken(std::int32_t loc, std::int32_t g, std::int32_t y, std::int32_t retained, bool was,
                             std::int32_t candidates, std::int32_t fewest, std::int32_t count, std::int32_t first,
                             std::int32_t passed_for, std::int32_t passed_g, std::int32_t same) {
  // The arguments are handed on in another order: same goes before passed_for and passed_g here,
  // but is the last parameter of taken. Nearly all are 32-bit integers, so a swap would compile
  // unnoticed.
  return synthetic::elimination(loc, g, 1, y, 0, retained, was, candidates, fewest, count, first, same, passed_for,
                                passed_g);
}

// Each row pairs the counts of one choice with the whole sentence expected for it. A location
// whose y_com equals the fewest gets a "fewest" sentence; one with more gets the "passed over"
// sentence.
TEST(SitesReasons, OneSentenceForEachWayTheChoiceEnds) {
  struct Case {
    const char* what;
    screening::Elimination e;
    std::string reason;
  };
  // Counts in the sentences leave out the location itself: 5 retained gives "the 4 other
  // locations", a fewest count of 2 gives "shared with 1 other", and 3 with the same counts gives
  // "2 others". In the last case the location was not itself retained, so the wording is "the
  // retained count less one (3)".
  const Case cases[] = {
      // The example's 1994: Esperanc (1/2) alone with the fewest among five
      // retained.
      {"the fewest, alone", taken(6, 2, 1, 5, true, 5, 1, 1, 6, 0, 0, 1),
       "fewest year comparisons (1) among the candidates, fewer than the 4 other locations then retained"},
      {"the fewest shared, taken for its genotype comparisons", taken(3, 30, 2, 5, true, 5, 2, 2, 1, 0, 0, 1),
       "fewest year comparisons (2) among the candidates, shared with 1 other; of those the fewest genotype "
       "comparisons (30); 2 is fewer than the 4 other locations then retained"},
      {"the fewest shared on both counts", taken(4, 40, 2, 6, true, 6, 2, 3, 1, 0, 0, 3),
       "fewest year comparisons (2) among the candidates, and the same genotype comparisons (40) as 2 others, of "
       "which it is the highest-numbered; 2 is fewer than the 5 other locations then retained"},
      {"the fewest shared, and of those the fewest genotype comparisons shared",
       taken(3, 30, 2, 5, true, 4, 2, 4, 1, 0, 0, 2),
       "fewest year comparisons (2) among the candidates, shared with 3 others; of those the fewest genotype "
       "comparisons (30), the same as 1 other, of which it is the highest-numbered; 2 is fewer than the 4 other "
       "locations then retained"},
      {"not the fewest: passed over for the one held", taken(1, 30, 2, 4, true, 4, 1, 1, 2, 1, 30, 1),
       "not the fewest year comparisons among the candidates: Narrabri (2) had fewer (1) but was passed over, its "
       "genotype comparisons being more than the 30 of Wagga (1), held when it was reached; taken with 2 year "
       "comparisons, fewer than the 3 other locations then retained"},
      {"a blank name and one that is not UTF-8", taken(8, 30, 2, 9, true, 8, 1, 1, 7, 8, 30, 1),
       "not the fewest year comparisons among the candidates: location 7 had fewer (1) but was passed over, its "
       "genotype comparisons being more than the 30 of Br\xEF\xBF\xBDnn (8), held when it was reached; taken with "
       "2 year comparisons, fewer than the 8 other locations then retained"},
      {"read without comparisons, taken after the marginals were summed", taken(3, 10, 1, 4, false, 5, 1, 1, 3, 0, 0, 1),
       "fewest year comparisons (1) among the candidates, fewer than the retained count less one (3); read without "
       "year comparisons, it gained some when the marginals were summed after an earlier elimination"},
  };
  const std::vector<record::Name> names = example_names();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The string starts with text of its own, so the comparison also shows that append_reason adds
    // to it and does not overwrite it.
    std::string out = "kept ";
    sites::append_reason(out, c.e, names);
    EXPECT_EQ(out, "kept " + c.reason);
  }
}

}  // namespace
