// The CSV tables written from hand-made screened years, compared with the
// text worked out by hand: which cells and locations show what, names as CSV
// fields, and a failed write.

#include "tables/tables.hpp"

#include <fcntl.h>

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "record/record_error.hpp"
#include "tables/csv.hpp"
#include "tables/year_fixtures.hpp"

namespace tables_test {
namespace {

using namespace std::string_literals;

const std::string kPairsHeader =
    "year,year_name,loc1,loc1_name,loc2,loc2_name,measure,value,n_genotypes,n_locations,n_years,in_reduced\n";
const std::string kLocationsHeader =
    "year,year_name,loc,loc_name,status,elimination_order,empty_cells,n_genotypes,n_locations,n_years,"
    "partners,mean_value,min_value,max_value,nearest,nearest_name\n";

std::string lines(std::initializer_list<std::string_view> rows) {
  std::string out;
  for (std::string_view r : rows) (out += r) += '\n';
  return out;
}

struct Tables {
  std::string pairs, locations;
};

Tables tables_of(const Job& job, const std::vector<const Year*>& years) {
  Tables t;
  record::OutStream pairs(record::Role::Pairs, 1 << 17), locations(record::Role::Locations, 1 << 17);
  pairs.capture(&t.pairs);
  locations.capture(&t.locations);
  write_tables(job, years, pairs, locations);
  pairs.close();
  locations.close();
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
    {{4, 3, 1, 1, 2}, {3, 5, 1, 1, 1}},
};

// Cowra's year-comparison marginal was read as 0, so it starts without
// comparisons; Parkes goes first, and the sweep that follows gives Cowra its
// one comparison with Wagga, low enough for the next pass to take it.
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
    {{4, 10, 2, 2, 1}, {5, 3, 1, 1, 2}},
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
  };
  const Case cases[] = {
      {"a location without comparisons",
       &kGreek,
       {&kGammaWithout},
       "1,1994,1,Alpha,1,Alpha,r,0.999,10,3,1,1\n"
       "1,1994,1,Alpha,2,Beta,r,0.5,4,2,1,1\n"
       "1,1994,2,Beta,2,Beta,r,0.999,12,3,1,1\n"
       "1,1994,1,Alpha,3,Gamma,r,NA,0,0,0,0\n"
       "1,1994,2,Beta,3,Gamma,r,NA,0,0,0,0\n"
       "1,1994,3,Gamma,3,Gamma,r,NA,0,0,0,0\n",
       lines({"1,1994,1,Alpha,retained,NA,NA,4,2,1,1,0.5,0.5,0.5,2,Beta",
              "1,1994,2,Beta,retained,NA,NA,4,2,1,1,0.5,0.5,0.5,1,Alpha",
              "1,1994,3,Gamma,no_comparisons,NA,NA,0,0,0,0,NA,NA,NA,NA,NA"})},
      {"a chain of eliminations, SEDs",
       &kCompass,
       {&kChain},
       "2,1995,1,North,1,North,sed,0,30,4,2,1\n"
       "2,1995,1,North,2,South,sed,1.25,20,3,2,1\n"
       "2,1995,2,South,2,South,sed,0,30,4,2,1\n"
       "2,1995,1,North,3,East,sed,2.5,5,1,1,0\n"
       "2,1995,2,South,3,East,sed,NA,0,0,0,0\n"
       "2,1995,3,East,3,East,sed,0,6,1,1,0\n"
       "2,1995,1,North,4,West,sed,0.75,3,1,1,0\n"
       "2,1995,2,South,4,West,sed,NA,0,0,0,0\n"
       "2,1995,3,East,4,West,sed,NA,0,0,0,0\n"
       "2,1995,4,West,4,West,sed,0,4,1,1,0\n",
       lines({"2,1995,1,North,retained,NA,NA,20,3,2,1,1.25,1.25,1.25,2,South",
              "2,1995,2,South,retained,NA,NA,20,3,2,1,1.25,1.25,1.25,1,North",
              "2,1995,3,East,eliminated,2,1,0,0,0,1,2.5,2.5,2.5,1,North",
              "2,1995,4,West,eliminated,1,2,0,0,0,1,0.75,0.75,0.75,1,North"})},
      {"a location read without comparisons, left so though it shares a cell",
       &kFourSites,
       {&kCowraLeftOut},
       "3,1996,1,Wagga,1,Wagga,r,0.999,12,2,1,1\n"
       "3,1996,1,Wagga,2,Moree,r,0.25,8,2,1,1\n"
       "3,1996,2,Moree,2,Moree,r,0.999,12,2,1,1\n"
       "3,1996,1,Wagga,3,Parkes,r,0.5,6,1,1,0\n"
       "3,1996,2,Moree,3,Parkes,r,NA,0,0,0,0\n"
       "3,1996,3,Parkes,3,Parkes,r,0.999,6,1,1,0\n"
       "3,1996,1,Wagga,4,Cowra,r,0.875,2,1,1,0\n"
       "3,1996,2,Moree,4,Cowra,r,NA,0,0,0,0\n"
       "3,1996,3,Parkes,4,Cowra,r,NA,0,0,0,0\n"
       "3,1996,4,Cowra,4,Cowra,r,NA,0,0,0,0\n",
       lines({"3,1996,1,Wagga,retained,NA,NA,10,3,2,1,0.25,0.25,0.25,2,Moree",
              "3,1996,2,Moree,retained,NA,NA,8,2,1,1,0.25,0.25,0.25,1,Wagga",
              "3,1996,3,Parkes,eliminated,1,1,0,0,0,1,0.5,0.5,0.5,1,Wagga",
              "3,1996,4,Cowra,no_comparisons,NA,NA,2,1,1,1,0.875,0.875,0.875,1,Wagga"})},
      {"a location read without comparisons, then taken by the empty-cell screening",
       &kFiveSites,
       {&kCowraTaken},
       "4,1997,1,Wagga,1,Wagga,r,1,20,2,1,1\n"
       "4,1997,1,Wagga,2,Moree,r,0.5,20,2,1,1\n"
       "4,1997,2,Moree,2,Moree,r,1,20,2,1,1\n"
       "4,1997,1,Wagga,3,Dubbo,r,0.25,15,2,1,1\n"
       "4,1997,2,Moree,3,Dubbo,r,0.75,15,2,1,1\n"
       "4,1997,3,Dubbo,3,Dubbo,r,1,20,2,1,1\n"
       "4,1997,1,Wagga,4,Parkes,r,0.625,5,1,1,0\n"
       "4,1997,2,Moree,4,Parkes,r,0.125,5,1,1,0\n"
       "4,1997,3,Dubbo,4,Parkes,r,NA,0,0,0,0\n"
       "4,1997,4,Parkes,4,Parkes,r,1,20,1,1,0\n"
       "4,1997,1,Wagga,5,Cowra,r,-0.375,3,1,1,0\n"
       "4,1997,2,Moree,5,Cowra,r,NA,0,0,0,0\n"
       "4,1997,3,Dubbo,5,Cowra,r,NA,0,0,0,0\n"
       "4,1997,4,Parkes,5,Cowra,r,NA,0,0,0,0\n"
       "4,1997,5,Cowra,5,Cowra,r,NA,0,0,0,0\n",
       lines({"4,1997,1,Wagga,retained,NA,NA,35,4,2,2,0.375,0.25,0.5,2,Moree",
              "4,1997,2,Moree,retained,NA,NA,35,4,2,2,0.625,0.5,0.75,3,Dubbo",
              "4,1997,3,Dubbo,retained,NA,NA,30,4,2,2,0.5,0.25,0.75,2,Moree",
              "4,1997,4,Parkes,eliminated,1,1,0,0,0,2,0.375,0.125,0.625,1,Wagga",
              "4,1997,5,Cowra,eliminated,2,2,0,0,0,1,-0.375,-0.375,-0.375,1,Wagga"})},
      {"names with a comma and invalid UTF-8, a year name with a comma",
       &kCommaAndLatin1,
       {&kNamed},
       "5,\"Y,1\",1,\"Wag,ga\",1,\"Wag,ga\",r,1,4,2,1,1\n"
       "5,\"Y,1\",1,\"Wag,ga\",2,Br\xEF\xBF\xBDnn,r,0.5,3,2,1,1\n"
       "5,\"Y,1\",2,Br\xEF\xBF\xBDnn,2,Br\xEF\xBF\xBDnn,r,1,4,2,1,1\n",
       lines({"5,\"Y,1\",1,\"Wag,ga\",retained,NA,NA,3,2,1,1,0.5,0.5,0.5,2,Br\xEF\xBF\xBDnn",
              "5,\"Y,1\",2,Br\xEF\xBF\xBDnn,retained,NA,NA,3,2,1,1,0.5,0.5,0.5,1,\"Wag,ga\""})},
      {"names with a quote and a leading blank",
       &kQuoteAndBlank,
       {&kNamed},
       "5,\"Y,1\",1,\"Mo\"\"ree\",1,\"Mo\"\"ree\",r,1,4,2,1,1\n"
       "5,\"Y,1\",1,\"Mo\"\"ree\",2,\" Leeds\",r,0.5,3,2,1,1\n"
       "5,\"Y,1\",2,\" Leeds\",2,\" Leeds\",r,1,4,2,1,1\n",
       lines({"5,\"Y,1\",1,\"Mo\"\"ree\",retained,NA,NA,3,2,1,1,0.5,0.5,0.5,2,\" Leeds\"",
              "5,\"Y,1\",2,\" Leeds\",retained,NA,NA,3,2,1,1,0.5,0.5,0.5,1,\"Mo\"\"ree\""})},
      {"a single location",
       &kOneSite,
       {&kSolo},
       "6,2001,1,Solo,1,Solo,r,1,7,1,1,0\n",
       lines({"6,2001,1,Solo,no_comparisons,NA,NA,0,0,0,0,NA,NA,NA,NA,NA"})},
      {"a year with every cell empty",
       &kTwoSites,
       {&kAllEmpty},
       "7,2002,1,A,1,A,r,NA,0,0,0,0\n"
       "7,2002,1,A,2,B,r,NA,0,0,0,0\n"
       "7,2002,2,B,2,B,r,NA,0,0,0,0\n",
       lines({"7,2002,1,A,no_comparisons,NA,NA,0,0,0,0,NA,NA,NA,NA,NA",
              "7,2002,2,B,no_comparisons,NA,NA,0,0,0,0,NA,NA,NA,NA,NA"})},
      {"no locations", &kNoSites, {&kNoLocations, &kNoLocations}, "", ""},
      // Ties for the nearest go to the lowest location number.
      {"nearest by the highest correlation",
       &kFourSites,
       {&kAllRetained},
       nullptr,
       lines({"4,1997,1,Wagga,retained,NA,NA,27,9,3,3,0.6666666666666666,0.5,0.75,3,Parkes",
              "4,1997,2,Moree,retained,NA,NA,27,9,3,3,0.3333333333333333,0.25,0.5,1,Wagga",
              "4,1997,3,Parkes,retained,NA,NA,27,9,3,3,0.16666666666666666,-0.5,0.75,1,Wagga",
              "4,1997,4,Cowra,retained,NA,NA,27,9,3,3,0.16666666666666666,-0.5,0.75,1,Wagga"})},
      {"nearest by the lowest SED",
       &kFourSitesSed,
       {&kAllRetained},
       nullptr,
       lines({"4,1997,1,Wagga,retained,NA,NA,27,9,3,3,0.6666666666666666,0.5,0.75,2,Moree",
              "4,1997,2,Moree,retained,NA,NA,27,9,3,3,0.3333333333333333,0.25,0.5,3,Parkes",
              "4,1997,3,Parkes,retained,NA,NA,27,9,3,3,0.16666666666666666,-0.5,0.75,4,Cowra",
              "4,1997,4,Cowra,retained,NA,NA,27,9,3,3,0.16666666666666666,-0.5,0.75,3,Parkes"})},
      // Years follow one another in both tables.
      {"two years of one job",
       &kFourSites,
       {&kCowraLeftOut, &kCowraLeftOut},
       nullptr,
       lines({"3,1996,1,Wagga,retained,NA,NA,10,3,2,1,0.25,0.25,0.25,2,Moree",
              "3,1996,2,Moree,retained,NA,NA,8,2,1,1,0.25,0.25,0.25,1,Wagga",
              "3,1996,3,Parkes,eliminated,1,1,0,0,0,1,0.5,0.5,0.5,1,Wagga",
              "3,1996,4,Cowra,no_comparisons,NA,NA,2,1,1,1,0.875,0.875,0.875,1,Wagga",
              "3,1996,1,Wagga,retained,NA,NA,10,3,2,1,0.25,0.25,0.25,2,Moree",
              "3,1996,2,Moree,retained,NA,NA,8,2,1,1,0.25,0.25,0.25,1,Wagga",
              "3,1996,3,Parkes,eliminated,1,1,0,0,0,1,0.5,0.5,0.5,1,Wagga",
              "3,1996,4,Cowra,no_comparisons,NA,NA,2,1,1,1,0.875,0.875,0.875,1,Wagga"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Tables t = tables_of(*c.job, c.years);
    if (c.pairs != nullptr) {
      EXPECT_EQ(t.pairs, kPairsHeader + c.pairs);
    } else {
      EXPECT_EQ(t.pairs.compare(0, kPairsHeader.size(), kPairsHeader), 0);
    }
    EXPECT_EQ(t.locations, kLocationsHeader + c.locations);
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
      {"a\rb     ", "\"a\rb\""},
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

  // 100 locations: 5050 cells, far more than the stream's buffer.
  constexpr int L = 100;
  Job job;
  for (int k = 1; k <= L; ++k) job.names.push_back(testing_support::name8("L" + std::to_string(k)));
  Year y;
  y.name = "2000";
  y.values.assign(L * (L + 1) / 2, 0.5);
  y.g.assign(y.values.size(), 3);
  y.l.assign(y.values.size(), 2);
  y.y.assign(y.values.size(), 1);
  y.status.assign(L, 1);
  y.g_com.assign(L, 3 * (L - 1));
  y.l_com.assign(L, 2 * (L - 1));
  y.y_com.assign(L, L - 1);

  tables::Writer w(pairs, locations);
  const matrices::JobFacts facts = job.facts();
  w.begin(facts);
  try {
    w.year(y.view());
    FAIL() << "no fault raised";
  } catch (const record::RecordError& e) {
    EXPECT_EQ(e.fault(), record::Fault::WriteFailed);
    EXPECT_EQ(e.role(), record::Role::Pairs);
    EXPECT_NE(std::string(e.what()).find("/dev/full"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("pairs table"), std::string::npos) << e.what();
  }
  pairs.close_quietly();
}

}  // namespace
}  // namespace tables_test
