// The CSV tables written from hand-made screened years, compared with the
// text worked out by hand: which cells and locations show what, names as CSV
// fields, and a failed write.

#include "tables/pairs_table.hpp"

#include <fcntl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "record/record_error.hpp"
#include "sites/decision.hpp"
#include "tables/csv.hpp"
#include "tables/decision_tables.hpp"
#include "tables/similar_table.hpp"
#include "tables/table_compare.hpp"
#include "tables/year_fixtures.hpp"

namespace tables_test {
namespace {

using namespace std::string_literals;

const std::string kPairsHeader =
    "year,year_index,block,loc1,loc1_name,loc2,loc2_name,measure,value,n_genotypes,n_locations,n_years,"
    "in_reduced,r,r_low,r_high,year_r,loo_min_r,similar\n";
const std::string kLocationsHeader =
    "year,year_index,block,loc,loc_name,status,elimination_order,empty_cells,decided_g_com,decided_l_com,"
    "decided_y_com,reason,g_com,l_com,y_com,years_tested,own_r,partners,mean_value,min_value,max_value,nearest,"
    "nearest_name,label,group\n";

std::string lines(std::initializer_list<std::string_view> rows) {
  std::string out;
  for (std::string_view r : rows) (out += r) += '\n';
  return out;
}

struct Tables {
  std::string pairs, locations;
  std::vector<std::pair<std::string, std::string>> matrices;  // suffix, text
};

Tables tables_of(const Job& job, const std::vector<const Year*>& years) {
  Tables t;
  record::OutStream pairs(record::Role::Pairs, 1 << 17), locations(record::Role::Locations, 1 << 17);
  pairs.capture(&t.pairs);
  locations.capture(&t.locations);
  MatrixTexts matrices;
  write_tables(job, years, pairs, locations, matrices);
  pairs.close();
  locations.close();
  t.matrices = matrices.files;
  return t;
}

// A location with neither comparisons nor partners.
const Year kGammaWithout{
    1, "1994",
    {0.999, 0.5, 0.999, 0, 0, 0},
    {10, 4, 12, 0, 0, 0},
    {3, 2, 3, 0, 0, 0},
    {1, 1, 1, 0, 0, 0},
    {1, 1, -1},
    {4, 4, 0},
    {2, 2, 0},
    {1, 1, 0},
    {},
};

// West is taken first (empty cells with South and East), then East (its
// empty cell with South); their rows keep what they shared with North.
const Year kChain{
    2, "1995",
    {0, 1.25, 0, 2.5, 0, 0, 0.75, 0, 0, 0},
    {30, 20, 30, 5, 0, 6, 3, 0, 0, 4},
    {4, 3, 4, 1, 0, 1, 1, 0, 0, 1},
    {2, 2, 2, 1, 0, 1, 1, 0, 0, 1},
    {1, 1, 0, 0},
    {20, 20, 0, 0},
    {3, 3, 0, 0},
    {2, 2, 0, 0},
    // Pass 1 (y_com 4 2 1 1, g_com 28 20 5 3): East and West tie on 1 year
    // comparison, West has fewer genotype comparisons. Pass 2: East alone.
    {elimination(4, 3, 1, 1, 2, 4, true, 4, 1, 2, 3, 1), elimination(3, 5, 1, 1, 1, 3, true, 3, 1, 1, 3, 1)},
};

// Cowra's year-comparison marginal was read as 0, so it starts without
// comparisons; Parkes goes first (tied with Dubbo on 2 year comparisons,
// fewer genotype comparisons: 10 against 30), and the sweep that follows
// gives Cowra its one comparison with Wagga, low enough for the next pass to
// take it though it was never counted among the retained.
const Year kCowraTaken{
    4, "1997",
    {1, 0.5, 1, 0.25, 0.75, 1, 0.625, 0.125, 0, 1, -0.375, 0, 0, 0, 0},
    {20, 20, 20, 15, 15, 20, 5, 5, 0, 20, 3, 0, 0, 0, 0},
    {2, 2, 2, 2, 2, 2, 1, 1, 0, 1, 1, 0, 0, 0, 0},
    {1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 0, 0, 0, 0},
    {1, 1, 1, 0, 0},
    {35, 35, 30, 0, 0},
    {4, 4, 4, 0, 0},
    {2, 2, 2, 0, 0},
    {elimination(4, 10, 2, 2, 1, 4, true, 4, 2, 2, 3, 1), elimination(5, 3, 1, 1, 2, 3, false, 4, 1, 1, 5, 1)},
};

const Year kNamed{
    5, "Y,1",
    {1, 0.5, 1},
    {4, 3, 4},
    {2, 2, 2},
    {1, 1, 1},
    {1, 1},
    {3, 3},
    {2, 2},
    {1, 1},
    {},
};

// One location: its diagonal as read, but nothing to compare it with.
const Year kSolo{6, "2001", {1}, {7}, {1}, {1}, {-1}, {0}, {0}, {0}, {}};

// Values without year comparisons are not shown, whatever they hold.
const Year kAllEmpty{
    7, "2002", {0.3, 0.4, 0.5}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {-1, -1}, {0, 0}, {0, 0}, {0, 0}, {},
};

const Year kNoLocations{8, "2003", {}, {}, {}, {}, {}, {}, {}, {}, {}};

const Job kGreek{names({"Alpha", "Beta", "Gamma"}), false};
const Job kCompass{names({"North", "South", "East", "West"}), true};
const Job kFiveSites{names({"Wagga", "Moree", "Dubbo", "Parkes", "Cowra"}), false};
const Job kCommaAndLatin1{names({"Wag,ga", "Br\xFCnn"}), false};
const Job kQuoteAndBlank{names({"Mo\"ree", " Leeds"}), false};
const Job kOneSite{names({"Solo"}), false};
const Job kTwoSites{names({"A", "B"}), false};
const Job kNoSites{{}, false};
const Job kFourSitesSed{kFourSites.names, true};

TEST(Tables, RowsOfHandMadeYears) {
  struct Case {
    const char* what;
    const Job* job;
    std::vector<const Year*> years;
    const char* pairs;  // nullptr: not checked here
    std::string locations;
    std::vector<std::string> matrices;  // one a block; empty: not checked here
  };
  const Case cases[] = {
      {"a location without comparisons",
       &kGreek,
       {&kGammaWithout},
       // The first block's own r is its r; 4 genotype comparisons over 2
       // location comparisons leave no freedom for an interval.
       "1994,1,1,1,Alpha,2,Beta,r,0.5,4,2,1,1,0.5,NA,NA,0.5,NA,0\n"
       "1994,1,1,1,Alpha,3,Gamma,r,NA,0,0,0,0,NA,NA,NA,NA,NA,0\n"
       "1994,1,1,2,Beta,3,Gamma,r,NA,0,0,0,0,NA,NA,NA,NA,NA,0\n",
       lines({"1994,1,1,1,Alpha,retained,NA,NA,NA,NA,NA,NA,4,2,1,1,0.999,1,0.5,0.5,0.5,2,Beta,Alpha,NA",
              "1994,1,1,2,Beta,retained,NA,NA,NA,NA,NA,NA,4,2,1,1,0.999,1,0.5,0.5,0.5,1,Alpha,Beta,NA",
              "1994,1,1,3,Gamma,no_comparisons,NA,NA,NA,NA,NA,NA,0,0,0,0,NA,0,NA,NA,NA,NA,NA,NA,NA"}),
       {",Alpha,Beta\nAlpha,1,0.5\nBeta,0.5,1\n"}},
      // The SEDs are 2 - 2r: r is 1 - SED / 2, 0.375 between North and
      // South, too far apart for a group (1 - r above 0.2). Their 20
      // genotype comparisons over 3 location comparisons leave 11 degrees of
      // freedom; their 2 year comparisons came in one block, so no year
      // can be left out and the pair is not similar.
      {"a chain of eliminations, SEDs",
       &kCompass,
       {&kChain},
       "1995,2,1,1,North,2,South,sed,1.25,20,3,2,1,0.375,-0.19423411234745416,0.7553042393701422,0.375,NA,0\n"
       "1995,2,1,1,North,3,East,sed,2.5,5,1,1,0,-0.25,-0.9276599526905013,0.8111959519351573,-0.25,NA,0\n"
       "1995,2,1,2,South,3,East,sed,NA,0,0,0,0,NA,NA,NA,NA,NA,0\n"
       "1995,2,1,1,North,4,West,sed,0.75,3,1,1,0,0.625,NA,NA,0.625,NA,0\n"
       "1995,2,1,2,South,4,West,sed,NA,0,0,0,0,NA,NA,NA,NA,NA,0\n"
       "1995,2,1,3,East,4,West,sed,NA,0,0,0,0,NA,NA,NA,NA,NA,0\n",
       lines({"1995,2,1,1,North,retained,NA,NA,NA,NA,NA,NA,20,3,2,2,0,1,1.25,1.25,1.25,2,South,North,NA",
              "1995,2,1,2,South,retained,NA,NA,NA,NA,NA,NA,20,3,2,2,0,1,1.25,1.25,1.25,1,North,South,NA",
              "1995,2,1,3,East,eliminated,2,1,5,1,1,\"fewest year comparisons (1) among the candidates, fewer than "
              "the 2 other locations then retained\",0,0,0,1,0,1,2.5,2.5,2.5,1,North,NA,NA",
              "1995,2,1,4,West,eliminated,1,2,3,1,1,\"fewest year comparisons (1) among the candidates, shared with 1 "
              "other; of those the fewest genotype comparisons (3); 1 is fewer than the 3 other locations then "
              "retained\",0,0,0,1,0,1,0.75,0.75,0.75,1,North,NA,NA"}),
       {",North,South\nNorth,0,1.25\nSouth,1.25,0\n"}},
      {"a location read without comparisons, left so though it shares a cell",
       &kFourSites,
       {&kCowraLeftOut},
       "1996,3,1,1,Wagga,2,Moree,r,0.25,8,2,1,1,0.25,-0.8111959519351573,0.9276599526905013,0.25,NA,0\n"
       "1996,3,1,1,Wagga,3,Parkes,r,0.5,6,1,1,0,0.5,-0.524335385426871,0.9329798894729965,0.5,NA,0\n"
       "1996,3,1,2,Moree,3,Parkes,r,NA,0,0,0,0,NA,NA,NA,NA,NA,0\n"
       "1996,3,1,1,Wagga,4,Cowra,r,0.875,2,1,1,0,0.875,NA,NA,0.875,NA,0\n"
       "1996,3,1,2,Moree,4,Cowra,r,NA,0,0,0,0,NA,NA,NA,NA,NA,0\n"
       "1996,3,1,3,Parkes,4,Cowra,r,NA,0,0,0,0,NA,NA,NA,NA,NA,0\n",
       lines({"1996,3,1,1,Wagga,retained,NA,NA,NA,NA,NA,NA,10,3,2,1,0.999,1,0.25,0.25,0.25,2,Moree,Wagga,NA",
              "1996,3,1,2,Moree,retained,NA,NA,NA,NA,NA,NA,8,2,1,1,0.999,1,0.25,0.25,0.25,1,Wagga,Moree,NA",
              "1996,3,1,3,Parkes,eliminated,1,1,6,1,1,\"fewest year comparisons (1) among the candidates, shared with "
              "1 other; of those the fewest genotype comparisons (6); 1 is fewer than the 2 other locations then "
              "retained\",0,0,0,1,0.999,1,0.5,0.5,0.5,1,Wagga,NA,NA",
              "1996,3,1,4,Cowra,no_comparisons,NA,NA,NA,NA,NA,NA,2,1,1,0,NA,1,0.875,0.875,0.875,1,Wagga,NA,NA"}),
       {",Wagga,Moree\nWagga,1,0.25\nMoree,0.25,1\n"}},
      {"a location read without comparisons, then taken by the empty-cell screening",
       &kFiveSites,
       {&kCowraTaken},
       "1997,4,1,1,Wagga,2,Moree,r,0.5,20,2,1,1,0.5,0.025468601308414846,0.7906406070101324,0.5,NA,0\n"
       "1997,4,1,1,Wagga,3,Dubbo,r,0.25,15,2,1,1,0.25,-0.3781682754069579,0.7205298992320283,0.25,NA,0\n"
       "1997,4,1,2,Moree,3,Dubbo,r,0.75,15,2,1,1,0.75,0.30916485750273204,0.9255311931699646,0.75,NA,0\n"
       "1997,4,1,1,Wagga,4,Parkes,r,0.625,5,1,1,0,0.625,-0.5735255561478063,0.9715435067052057,0.625,NA,0\n"
       "1997,4,1,2,Moree,4,Parkes,r,0.125,5,1,1,0,0.125,-0.8511391011731697,0.9072201899100971,0.125,NA,0\n"
       "1997,4,1,3,Dubbo,4,Parkes,r,NA,0,0,0,0,NA,NA,NA,NA,NA,0\n"
       "1997,4,1,1,Wagga,5,Cowra,r,-0.375,3,1,1,0,-0.375,NA,NA,-0.375,NA,0\n"
       "1997,4,1,2,Moree,5,Cowra,r,NA,0,0,0,0,NA,NA,NA,NA,NA,0\n"
       "1997,4,1,3,Dubbo,5,Cowra,r,NA,0,0,0,0,NA,NA,NA,NA,NA,0\n"
       "1997,4,1,4,Parkes,5,Cowra,r,NA,0,0,0,0,NA,NA,NA,NA,NA,0\n",
       lines({"1997,4,1,1,Wagga,retained,NA,NA,NA,NA,NA,NA,35,4,2,1,1,2,0.375,0.25,0.5,2,Moree,Wagga,NA",
              "1997,4,1,2,Moree,retained,NA,NA,NA,NA,NA,NA,35,4,2,1,1,2,0.625,0.5,0.75,3,Dubbo,Moree,NA",
              "1997,4,1,3,Dubbo,retained,NA,NA,NA,NA,NA,NA,30,4,2,1,1,2,0.5,0.25,0.75,2,Moree,Dubbo,NA",
              "1997,4,1,4,Parkes,eliminated,1,1,10,2,2,\"fewest year comparisons (2) among the candidates, shared "
              "with 1 other; of those the fewest genotype comparisons (10); 2 is fewer than the 3 other locations then "
              "retained\",0,0,0,1,1,2,0.375,0.125,0.625,1,Wagga,NA,NA",
              "1997,4,1,5,Cowra,eliminated,2,2,3,1,1,\"fewest year comparisons (1) among the candidates, fewer than "
              "the retained count less one (2); read without year comparisons, it gained some when the marginals "
              "were summed after an earlier elimination\",0,0,0,0,NA,1,-0.375,-0.375,-0.375,1,Wagga,NA,NA"}),
       {",Wagga,Moree,Dubbo\nWagga,1,0.5,0.25\nMoree,0.5,1,0.75\nDubbo,0.25,0.75,1\n"}},
      {"names with a comma and invalid UTF-8, a year name with a comma",
       &kCommaAndLatin1,
       {&kNamed},
       "\"Y,1\",5,1,1,\"Wag,ga\",2,Br\xEF\xBF\xBDnn,r,0.5,3,2,1,1,0.5,NA,NA,0.5,NA,0\n",
       lines({"\"Y,1\",5,1,1,\"Wag,ga\",retained,NA,NA,NA,NA,NA,NA,3,2,1,1,1,1,0.5,0.5,0.5,2,Br\xEF\xBF\xBDnn,"
              "\"Wag,ga\",NA",
              "\"Y,1\",5,1,2,Br\xEF\xBF\xBDnn,retained,NA,NA,NA,NA,NA,NA,3,2,1,1,1,1,0.5,0.5,0.5,1,\"Wag,ga\","
              "Br\xEF\xBF\xBDnn,NA"}),
       {",\"Wag,ga\",Br\xEF\xBF\xBDnn\n\"Wag,ga\",1,0.5\nBr\xEF\xBF\xBDnn,0.5,1\n"}},
      {"names with a quote and a leading blank",
       &kQuoteAndBlank,
       {&kNamed},
       "\"Y,1\",5,1,1,\"Mo\"\"ree\",2,\" Leeds\",r,0.5,3,2,1,1,0.5,NA,NA,0.5,NA,0\n",
       lines({"\"Y,1\",5,1,1,\"Mo\"\"ree\",retained,NA,NA,NA,NA,NA,NA,3,2,1,1,1,1,0.5,0.5,0.5,2,\" Leeds\","
              "\"Mo\"\"ree\",NA",
              "\"Y,1\",5,1,2,\" Leeds\",retained,NA,NA,NA,NA,NA,NA,3,2,1,1,1,1,0.5,0.5,0.5,1,\"Mo\"\"ree\","
              "\" Leeds\",NA"}),
       {",\"Mo\"\"ree\",\" Leeds\"\n\"Mo\"\"ree\",1,0.5\n\" Leeds\",0.5,1\n"}},
      // Its own value, though it has nothing to compare it with.
      {"a single location",
       &kOneSite,
       {&kSolo},
       "",
       lines({"2001,6,1,1,Solo,no_comparisons,NA,NA,NA,NA,NA,NA,0,0,0,1,1,0,NA,NA,NA,NA,NA,NA,NA"}),
       {"\"\"\n"}},
      {"a year with every cell empty",
       &kTwoSites,
       {&kAllEmpty},
       "2002,7,1,1,A,2,B,r,NA,0,0,0,0,NA,NA,NA,NA,NA,0\n",
       lines({"2002,7,1,1,A,no_comparisons,NA,NA,NA,NA,NA,NA,0,0,0,0,NA,0,NA,NA,NA,NA,NA,NA,NA",
              "2002,7,1,2,B,no_comparisons,NA,NA,NA,NA,NA,NA,0,0,0,0,NA,0,NA,NA,NA,NA,NA,NA,NA"}),
       {"\"\"\n"}},
      {"no locations", &kNoSites, {&kNoLocations, &kNoLocations}, "", "", {"\"\"\n", "\"\"\n"}},
      // Ties for the nearest go to the lowest location number; no 1 - r is
      // within 0.2, so no site is in a group.
      {"nearest by the highest correlation",
       &kFourSites,
       {&kAllRetained},
       nullptr,
       lines({"1997,4,1,1,Wagga,retained,NA,NA,NA,NA,NA,NA,27,9,3,1,1,3,0.6666666666666666,0.5,0.75,3,Parkes,Wagga,NA",
              "1997,4,1,2,Moree,retained,NA,NA,NA,NA,NA,NA,27,9,3,1,1,3,0.3333333333333333,0.25,0.5,1,Wagga,Moree,NA",
              "1997,4,1,3,Parkes,retained,NA,NA,NA,NA,NA,NA,27,9,3,1,1,3,0.16666666666666666,-0.5,0.75,1,Wagga,Parkes,"
              "NA",
              "1997,4,1,4,Cowra,retained,NA,NA,NA,NA,NA,NA,27,9,3,1,1,3,0.16666666666666666,-0.5,0.75,1,Wagga,Cowra,"
              "NA"}),
       {",Wagga,Moree,Parkes,Cowra\n"
        "Wagga,1,0.5,0.75,0.75\nMoree,0.5,1,0.25,0.25\nParkes,0.75,0.25,1,-0.5\nCowra,0.75,0.25,-0.5,1\n"}},
      // The SEDs are 2 - 2r, so r is 1 - SED / 2 and the distance 1 - r is
      // half the SED: Parkes and Cowra at -0.25, Moree at 0.125 from each of
      // them, joining them at 0.125; Wagga is a mean 0.333 from the three,
      // beyond 0.2.
      {"nearest by the lowest SED",
       &kFourSitesSed,
       {&kAllRetained},
       nullptr,
       lines({"1997,4,1,1,Wagga,retained,NA,NA,NA,NA,NA,NA,27,9,3,1,1,3,0.6666666666666666,0.5,0.75,2,Moree,Wagga,NA",
              "1997,4,1,2,Moree,retained,NA,NA,NA,NA,NA,NA,27,9,3,1,1,3,0.3333333333333333,0.25,0.5,3,Parkes,Moree,1",
              "1997,4,1,3,Parkes,retained,NA,NA,NA,NA,NA,NA,27,9,3,1,1,3,0.16666666666666666,-0.5,0.75,4,Cowra,Parkes,1",
              "1997,4,1,4,Cowra,retained,NA,NA,NA,NA,NA,NA,27,9,3,1,1,3,0.16666666666666666,-0.5,0.75,3,Parkes,Cowra,1"}),
       {",Wagga,Moree,Parkes,Cowra\n"
        "Wagga,0,0.5,0.75,0.75\nMoree,0.5,0,0.25,0.25\nParkes,0.75,0.25,0,-0.5\nCowra,0.75,0.25,-0.5,0\n"}},
      // Blocks follow one another in every table; a block is its place in
      // the file, whatever year index it repeats.
      {"two blocks of one year index",
       &kFourSites,
       {&kCowraLeftOut, &kCowraLeftOut},
       nullptr,
       lines({"1996,3,1,1,Wagga,retained,NA,NA,NA,NA,NA,NA,10,3,2,1,0.999,1,0.25,0.25,0.25,2,Moree,Wagga,NA",
              "1996,3,1,2,Moree,retained,NA,NA,NA,NA,NA,NA,8,2,1,1,0.999,1,0.25,0.25,0.25,1,Wagga,Moree,NA",
              "1996,3,1,3,Parkes,eliminated,1,1,6,1,1,\"fewest year comparisons (1) among the candidates, shared with "
              "1 other; of those the fewest genotype comparisons (6); 1 is fewer than the 2 other locations then "
              "retained\",0,0,0,1,0.999,1,0.5,0.5,0.5,1,Wagga,NA,NA",
              "1996,3,1,4,Cowra,no_comparisons,NA,NA,NA,NA,NA,NA,2,1,1,0,NA,1,0.875,0.875,0.875,1,Wagga,NA,NA",
              "1996,3,2,1,Wagga,retained,NA,NA,NA,NA,NA,NA,10,3,2,1,0.999,1,0.25,0.25,0.25,2,Moree,Wagga,NA",
              "1996,3,2,2,Moree,retained,NA,NA,NA,NA,NA,NA,8,2,1,1,0.999,1,0.25,0.25,0.25,1,Wagga,Moree,NA",
              "1996,3,2,3,Parkes,eliminated,1,1,6,1,1,\"fewest year comparisons (1) among the candidates, shared with "
              "1 other; of those the fewest genotype comparisons (6); 1 is fewer than the 2 other locations then "
              "retained\",0,0,0,1,0.999,1,0.5,0.5,0.5,1,Wagga,NA,NA",
              "1996,3,2,4,Cowra,no_comparisons,NA,NA,NA,NA,NA,NA,2,1,1,0,NA,1,0.875,0.875,0.875,1,Wagga,NA,NA"}),
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Tables t = tables_of(*c.job, c.years);
    if (c.pairs != nullptr) {
      expect_table(t.pairs, kPairsHeader + c.pairs);
    } else {
      EXPECT_EQ(t.pairs.compare(0, kPairsHeader.size(), kPairsHeader), 0);
    }
    EXPECT_EQ(t.locations, kLocationsHeader + c.locations);
    // One matrix file a block, named by the block.
    ASSERT_EQ(t.matrices.size(), c.years.size());
    for (std::size_t k = 0; k < t.matrices.size(); ++k)
      EXPECT_EQ(t.matrices[k].first, ".matrix-" + std::to_string(k + 1) + ".csv");
    if (!c.matrices.empty()) {
      ASSERT_EQ(c.matrices.size(), t.matrices.size());
      for (std::size_t k = 0; k < t.matrices.size(); ++k) EXPECT_EQ(t.matrices[k].second, c.matrices[k]) << k;
    }
  }
}

// Three sites over three cumulative years, unweighted correlations (r is
// the sums over the location comparisons). North and South: r 0.875,
// 0.9375, then 0.90625 from two trials; North and East 0.5, 0.625, 0.5625
// (two trials); South and East compared in the third year only, r 0.96875.
// Every value is a binary fraction, so that the sums are exact.
const Job kThreeSites{names({"North", "South", "East"}), false};
const Year kYear1{1, "2001", {1, 0.875, 1, 0.5, 0, 1},         {100, 100, 100, 100, 0, 100},
                  {1, 1, 1, 1, 0, 1},  {1, 1, 1, 1, 0, 1},      {1, 1, 1},
                  {200, 200, 100},     {2, 2, 1},               {2, 2, 1},
                  {}};
const Year kYear2{2, "2002", {1, 0.90625, 1, 0.5625, 0, 1},    {200, 200, 200, 200, 0, 200},
                  {2, 2, 2, 2, 0, 2},  {2, 2, 2, 2, 0, 2},      {1, 1, 1},
                  {400, 400, 200},     {4, 4, 2},               {4, 4, 2},
                  {}};
const Year kYear3{3, "2003", {1, 0.90625, 1, 0.5625, 0.96875, 1}, {400, 400, 400, 400, 400, 400},
                  {4, 4, 4, 4, 1, 4},  {3, 3, 3, 3, 1, 3},        {1, 1, 1},
                  {300, 300, 500},     {5, 5, 5},                 {4, 4, 4},
                  {}};

struct EvidenceTables {
  std::string similar, drop_order, keep, locations;
};

// The tables of the evidence for a job's blocks, with the decision of the
// last block as the pipeline makes it at the end of a job.
EvidenceTables evidence_tables_of(const Job& job, const std::vector<const Year*>& years,
                                  const sites::KeepRequest& keep) {
  EvidenceTables t;
  record::OutStream similar(record::Role::Similar, 1 << 16), drop(record::Role::DropOrder, 1 << 16),
      kept(record::Role::Keep, 1 << 16), locations(record::Role::Locations, 1 << 16);
  similar.capture(&t.similar);
  drop.capture(&t.drop_order);
  kept.capture(&t.keep);
  locations.capture(&t.locations);
  tables::SimilarTable similar_table(similar);
  tables::DropOrderTable drop_table(drop);
  tables::KeepTable keep_table(kept);
  tables::LocationsTable locations_table(locations);
  outputs::AddedOutput* const all[] = {&similar_table, &drop_table, &keep_table, &locations_table};
  const job::JobFacts facts = job.facts();
  for (outputs::AddedOutput* o : all) o->begin(facts);
  outputs::BlockWork work(facts, {});
  std::vector<job::Snapshot> views;
  for (const Year* y : years) {
    views.push_back(y->view(job.sed));
    views.back().block = static_cast<std::int32_t>(views.size());
    outputs::show_block(all, views.back(), facts, work);
  }
  const sites::Decision decision = sites::decide(facts, views.back(), work.evidence, keep);
  for (outputs::AddedOutput* o : all) o->end({{}, {}, &decision});
  for (record::OutStream* s : {&similar, &drop, &kept, &locations}) s->close();
  return t;
}

// The similar pairs of every block, the drop order of the last and the rows
// of a proposed network, worked out by hand (the intervals as in
// RowsOfHandMadeYears). North and South are similar in blocks 2 and 3:
// their interval starts above 0.8 and with either year left out r stays
// above it (0.875, 0.9375 in block 2; 0.9167, 0.8958, 0.90625 in block 3).
// South and East, the nearest pair of block 3, rest on one year.
TEST(Tables, EvidenceOfThreeSitesOverThreeYears) {
  const EvidenceTables t = evidence_tables_of(kThreeSites, {&kYear1, &kYear2, &kYear3}, {"keep.txt", {"North"}});
  expect_table(t.similar,
               "year,year_index,block,loc1,loc1_name,loc2,loc2_name,measure,value,r,r_low,r_high,n_genotypes,"
               "n_locations,n_years,year_r,loo_min_r,in_reduced\n"
               "2002,2,2,1,North,2,South,r,0.90625,0.90625,0.8776421307242221,0.9284241813644709,200,2,2,0.9375,"
               "0.875,1\n"
               "2003,3,3,1,North,2,South,r,0.90625,0.90625,0.8867756852385947,0.9225123401237687,400,4,3,0.90625,"
               "0.8958333333333334,1\n");
  // Step 1: dropping South or East leaves 0.98958 (each is 0.96875 from
  // the other), North 0.96875; South has the smaller g_com. Step 2:
  // dropping North leaves (0.5625 + 0.96875 + 1) / 3 = 0.84375, dropping
  // East (1 + 0.90625 + 0.5625) / 3 = 0.82292.
  expect_table(t.drop_order,
               "year,year_index,block,step,loc,loc_name,nearest,nearest_name,r,r_low,r_high,n_genotypes,n_years,"
               "similar,coverage,smallest_cover,sites_kept\n"
               "2003,3,3,1,2,South,3,East,0.96875,0.9620842343390575,0.974259267338378,400,1,0,0.9895833333333334,"
               "0.96875,2\n"
               "2003,3,3,2,1,North,3,East,0.5625,0.49069771250942007,0.6267143333481002,400,3,0,0.84375,0.5625,1\n");
  expect_table(t.keep,
               "year,year_index,block,loc,loc_name,nearest,nearest_name,r,r_low,r_high,n_genotypes,n_years,similar,"
               "coverage,smallest_cover,sites_kept\n"
               "2003,3,3,2,South,1,North,0.90625,0.8867756852385947,0.9225123401237687,400,3,1,0.8229166666666666,"
               "0.5625,1\n"
               "2003,3,3,3,East,1,North,0.5625,0.49069771250942007,0.6267143333481002,400,3,0,0.8229166666666666,"
               "0.5625,1\n");
  // Groups: block 1 and 2 North with South (1 - r 0.125, 0.09375), East
  // compared with North alone, 0.5 and 0.4375 away; block 3 South with
  // East (0.03125), North a mean 0.2656 from them.
  std::vector<std::string> groups;
  std::istringstream lines(t.locations);
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line)) groups.push_back(csv_fields(line).back());
  EXPECT_EQ(groups, (std::vector<std::string>{"1", "1", "NA", "1", "1", "NA", "NA", "1", "1"}));
}

// A job whose values are SEDs as read has no r and so no drop order; its
// pairs are similar only with --similar-sed, on the SED itself.
TEST(Tables, SedsAsReadHaveNoDropOrder) {
  Job sed_job = kThreeSites;
  struct Case {
    std::optional<double> similar_sed;
    std::string similar_rows;
  };
  // Read as SEDs, every pair of block 3 is within 1; South and East, at
  // 0.96875, rest on one year.
  const Case cases[] = {
      {std::nullopt, ""},
      {1.0,
       "2003,3,3,1,North,2,South,sed,0.90625,NA,NA,NA,400,4,3,NA,NA,1\n"
       "2003,3,3,1,North,3,East,sed,0.5625,NA,NA,NA,400,4,3,NA,NA,1\n"},
      {0.75, "2003,3,3,1,North,3,East,sed,0.5625,NA,NA,NA,400,4,3,NA,NA,1\n"},
  };
  for (const Case& c : cases) {
    record::OutStream similar(record::Role::Similar, 1 << 16), drop(record::Role::DropOrder, 1 << 16);
    std::string similar_text, drop_text;
    similar.capture(&similar_text);
    drop.capture(&drop_text);
    tables::SimilarTable similar_table(similar);
    tables::DropOrderTable drop_table(drop);
    outputs::AddedOutput* const all[] = {&similar_table, &drop_table};
    job::JobFacts facts = sed_job.facts();
    facts.options.prxtyp = 'S';
    for (outputs::AddedOutput* o : all) o->begin(facts);
    outputs::BlockWork work(facts, {0.8, c.similar_sed});
    job::Snapshot view = kYear3.view();
    view.block = 3;
    outputs::show_block(all, view, facts, work);
    const sites::Decision decision = sites::decide(facts, view, work.evidence, std::nullopt);
    EXPECT_FALSE(decision.no_order.empty());
    for (outputs::AddedOutput* o : all) o->end({{}, {}, &decision});
    similar.close();
    drop.close();
    EXPECT_EQ(similar_text.substr(similar_text.find('\n') + 1), c.similar_rows);
    EXPECT_EQ(drop_text,
              "year,year_index,block,step,loc,loc_name,nearest,nearest_name,r,r_low,r_high,n_genotypes,n_years,"
              "similar,coverage,smallest_cover,sites_kept\n");
  }
}

// The labels of a matrix file: the name, with the location's number where
// two retained locations share it or R and pandas would read it as missing;
// a blank name is the number alone. Only the retained locations count.
TEST(Tables, MatrixLabels) {
  struct Case {
    const char* what;
    std::vector<std::string_view> names;
    Ints status;
    std::string header;
  };
  const Case cases[] = {
      {"names as they are", {"Wagga", "Moree", "Dubbo"}, {1, 1, 1}, ",Wagga,Moree,Dubbo\n"},
      {"a shared name", {"Wagga", "Moree", "Wagga"}, {1, 1, 1}, ",Wagga (1),Moree,Wagga (3)\n"},
      {"a shared name, one of them not retained", {"Wagga", "Moree", "Wagga"}, {1, 1, 0}, ",Wagga,Moree\n"},
      {"a blank name", {"Wagga", "", "Dubbo"}, {1, 1, 1}, ",Wagga,2,Dubbo\n"},
      {"names read as missing", {"NA", "null", "NaN"}, {1, 1, 1}, ",NA (1),null (2),NaN (3)\n"},
      {"a label made that meets a name", {"A", "A", "A (2)"}, {1, 1, 1}, ",A (1),A (2) (2),A (2) (3)\n"},
      {"a name that needs quotes, shared", {"Wag,ga", "Wag,ga"}, {1, 1}, ",\"Wag,ga (1)\",\"Wag,ga (2)\"\n"},
      {"a formula and a control character", {"=1+2", "=1+2", "a\tb"}, {1, 1, 1},
       ",'=1+2 (1),'=1+2 (2),a\\x09b\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto n = static_cast<std::int32_t>(c.names.size());
    Job job{{}, false};
    for (std::string_view nm : c.names) job.names.push_back(testing_support::name8(nm));
    Year y;
    y.index = 1;
    y.name = "2000";
    y.values.assign(static_cast<std::size_t>(n * (n + 1) / 2), 0.5);
    y.g.assign(y.values.size(), 3);
    y.l.assign(y.values.size(), 2);
    y.y.assign(y.values.size(), 1);
    y.status = c.status;
    y.g_com.assign(static_cast<std::size_t>(n), 3);
    y.l_com.assign(static_cast<std::size_t>(n), 2);
    y.y_com.assign(static_cast<std::size_t>(n), 1);
    const Tables t = tables_of(job, {&y});
    ASSERT_EQ(t.matrices.size(), 1u);
    const std::string& m = t.matrices[0].second;
    EXPECT_EQ(m.substr(0, m.find('\n') + 1), c.header);
  }
}

TEST(Tables, NamesAsFields) {
  struct Case {
    std::string raw;  // 8 bytes, as the name tables hold them
    std::string field;
  };
  const Case cases[] = {
      {"Wagga   ", "Wagga"},
      {"Wag,ga  ", "\"Wag,ga\""},
      {"Mo\"ree  ", "\"Mo\"\"ree\""},
      {"a\"b,c   ", "\"a\"\"b,c\""},
      {"\"       ", "\"\"\"\""},
      {" Leeds  ", "\" Leeds\""},
      {"  x     ", "\"  x\""},
      {"New York", "New York"},
      {"        ", ""},
      // A control character as \xNN, a formula as text (record::cell_text).
      {"a\rb     ", "a\\x0Db"},
      {"=1+2    ", "'=1+2"},
      {"@SUM(1) ", "'@SUM(1)"},
      {"-1,2    ", "\"'-1,2\""},
      {"\x1B[2J   ", "\\x1B[2J"},
      // Valid UTF-8 stays; each maximal ill-formed part becomes one U+FFFD.
      {"K\xC3\xB6ln    ", "K\xC3\xB6ln"},
      {"\xF0\x9F\x98\x80    ", "\xF0\x9F\x98\x80"},
      {"Br\xFCnn   ", "Br\xEF\xBF\xBDnn"},
      {"Ab\xE2\x82    ", "Ab\xEF\xBF\xBD"},                                 // cut short, then blanks
      {"\xE2\x82\xAC\xE2\x82\xAC\xE2\x82", "\xE2\x82\xAC\xE2\x82\xAC\xEF\xBF\xBD"},  // cut short by the 8 bytes
      {"\xC0\xAF      ", "\xEF\xBF\xBD\xEF\xBF\xBD"},                      // overlong
      {"\xE0\x80\xAF     ", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},         // overlong
      {"\xED\xA0\x80     ", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},         // a surrogate
      {"\xF4\x90\x80\x80    ", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // beyond U+10FFFF
      {"\xFF,      ", "\"\xEF\xBF\xBD,\""},
      {" \xFF      ", "\" \xEF\xBF\xBD\""},
  };
  for (const Case& c : cases) EXPECT_EQ(tables::csv_name(c.raw), c.field) << testing::PrintToString(c.raw);
}

TEST(Tables, NumbersReadBackExactly) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {0.1, "0.1"},
      {1.0 / 3.0, "0.3333333333333333"},
      {-2.5, "-2.5"},
      {100, "100"},
      {1e-7, "1e-07"},
      {123456789012345678.0, "123456789012345680"},  // shorter than 1.2345678901234568e+17
      {1e21, "1e+21"},
      {0.999, "0.999"},
      {5e-324, "5e-324"},
      {1.0 / 0.0, "Inf"},
      {-1.0 / 0.0, "-Inf"},
      {0.0 / 0.0, "NaN"},
  };
  for (const Case& c : cases) {
    char buf[tables::kMaxNumber];
    const char* end = tables::append_real(buf, c.value);
    const char* begin = buf;
    EXPECT_EQ(std::string(begin, end), c.text);
  }
}

// A matrix file that cannot be written: its fault reaches the caller of
// year() once the tables' rows of the block are with their streams.
TEST(Tables, FailedMatrixIsAFault) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no device that is always full like /dev/full";
#endif
  struct FullMatrices final : outputs::OutputFiles {
    record::OutStream stream{record::Role::Matrix, 1 << 16};
    record::OutStream& open(std::string_view) override {
      stream.attach(::open("/dev/full", O_WRONLY), "/dev/full", true);
      return stream;
    }
  };
  {
    std::string pairs_text, locations_text;
    record::OutStream pairs(record::Role::Pairs, 1 << 17), locations(record::Role::Locations, 1 << 17);
    pairs.capture(&pairs_text);
    locations.capture(&locations_text);
    FullMatrices matrices;
    try {
      write_tables(kFiveSites, {&kCowraTaken}, pairs, locations, matrices);
      FAIL() << "no fault raised";
    } catch (const record::RecordError& e) {
      EXPECT_EQ(e.fault(), record::Fault::WriteFailed);
      EXPECT_EQ(e.role(), record::Role::Matrix);
    }
    matrices.stream.close_quietly();
    pairs.close();
    locations.close();
    // Every row of the block: a header and ten pairs, a header and five
    // locations.
    EXPECT_EQ(std::count(pairs_text.begin(), pairs_text.end(), '\n'), 11);
    EXPECT_EQ(std::count(locations_text.begin(), locations_text.end(), '\n'), 6);
  }
}

// `L` locations, all retained, every cell 0.5.
struct AllRetained {
  Job job;
  Year y;
  explicit AllRetained(int L) {
    for (int k = 1; k <= L; ++k) job.names.push_back(testing_support::name8("L" + std::to_string(k)));
    y.name = "2000";
    y.values.assign(L * (L + 1) / 2, 0.5);
    y.g.assign(y.values.size(), 3);
    y.l.assign(y.values.size(), 2);
    y.y.assign(y.values.size(), 1);
    y.status.assign(L, 1);
    y.g_com.assign(L, 3 * (L - 1));
    y.l_com.assign(L, 2 * (L - 1));
    y.y_com.assign(L, L - 1);
  }
};

// A full disk on the pairs table: the fault names the table and its file,
// and is raised while the year is written, not left for the close.
TEST(Tables, FailedWriteIsAFault) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no device that is always full like /dev/full";
#endif
  const int fd = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(fd, 0);
  std::string kept;  // outlives the stream that hands its lines on to it
  record::OutStream pairs(record::Role::Pairs, 1 << 16), locations(record::Role::Locations, 1 << 16);
  pairs.attach(fd, "/dev/full", true);
  locations.capture(&kept);

  // 100 locations: 4950 pairs, far more than the stream's buffer.
  const AllRetained sites(100);
  MatrixTexts matrices;
  try {
    write_tables(sites.job, {&sites.y}, pairs, locations, matrices);
    FAIL() << "no fault raised";
  } catch (const record::RecordError& e) {
    EXPECT_EQ(e.fault(), record::Fault::WriteFailed);
    EXPECT_EQ(e.role(), record::Role::Pairs);
    EXPECT_NE(std::string(e.what()).find("/dev/full"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("pairs table"), std::string::npos) << e.what();
  }
  pairs.close_quietly();
}

// `out` written to a full device, or kept in `kept`.
void full_or_kept(record::OutStream& out, bool full, std::string& kept) {
  if (full) {
    out.attach(::open("/dev/full", O_WRONLY), "/dev/full", true);
  } else {
    out.capture(&kept);
  }
}

// Several files of one block full at once: the fault raised is the first
// one in the order pairs table, locations table, matrix file.
TEST(Tables, OfSeveralFaultsTheFirstInFileOrderIsRaised) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no device that is always full like /dev/full";
#endif
  struct Case {
    bool pairs, locations, matrix;
    record::Role raised;
  };
  const Case cases[] = {
      {true, false, false, record::Role::Pairs},     {false, true, false, record::Role::Locations},
      {false, false, true, record::Role::Matrix},    {false, true, true, record::Role::Locations},
      {true, true, true, record::Role::Pairs},       {true, false, true, record::Role::Pairs},
  };
  struct Matrices final : outputs::OutputFiles {
    bool full = false;
    std::string kept;
    record::OutStream stream{record::Role::Matrix, 1 << 16};
    record::OutStream& open(std::string_view) override {
      full_or_kept(stream, full, kept);
      return stream;
    }
  };
  // 1000 locations: more rows in each file than a stream's buffer holds, so
  // that each fault is met while the block is written.
  const AllRetained sites(1000);
  {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string("full:") + (c.pairs ? " pairs" : "") +
                   (c.locations ? " locations" : "") + (c.matrix ? " matrix" : ""));
      std::string pairs_text, locations_text;
      record::OutStream pairs(record::Role::Pairs, 1 << 16), locations(record::Role::Locations, 1 << 16);
      full_or_kept(pairs, c.pairs, pairs_text);
      full_or_kept(locations, c.locations, locations_text);
      Matrices matrices;
      matrices.full = c.matrix;
      try {
        write_tables(sites.job, {&sites.y}, pairs, locations, matrices);
        ADD_FAILURE() << "no fault raised";
      } catch (const record::RecordError& e) {
        EXPECT_EQ(e.fault(), record::Fault::WriteFailed);
        EXPECT_EQ(e.role(), c.raised);
      }
      matrices.stream.close_quietly();
      pairs.close_quietly();
      locations.close_quietly();
    }
  }
}

}  // namespace
}  // namespace tables_test
