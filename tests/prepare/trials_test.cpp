// A table's rows into trials: the numbering of years, locations and
// genotypes, the genotype means of a year, and each fault of a row with
// its message, which names the file, the line, the column and the text.

#include "prepare/trials.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "record/record_error.hpp"

namespace {

using prepare::Column;
using Names = std::vector<std::string>;

prepare::TrialTable read(std::string_view text, prepare::ColumnChoice choice = {}) {
  prepare::TextSource source(text);
  prepare::CsvReader reader(source, "t.csv");
  prepare::CsvRow header;
  EXPECT_TRUE(reader.next(header));
  const prepare::ResolvedColumns columns = prepare::resolve_columns(header.fields, choice);
  EXPECT_TRUE(columns.ok()) << columns.problem;
  return prepare::read_trials(reader, columns.columns);
}

TEST(PrepareTrials, NumberedByFirstAppearance) {
  // Rows without a value count for the numbering as well.
  const prepare::TrialTable t = read(
      "year,loc,gen,yield\n"
      "2014,Davis,G2,1\n"
      "2013,Kern,G9,NA\n"
      "2013,Davis,G2,2\n"
      "2014,Tulare,G1,\n"
      "2013,Kern,G1,3\n");
  EXPECT_EQ(t.years, (Names{"2013", "2014"}));
  EXPECT_EQ(t.locations, (Names{"Davis", "Kern", "Tulare"}));
  EXPECT_EQ(t.genotypes, (Names{"G2", "G9", "G1"}));
  EXPECT_EQ(t.rows, 5);
  EXPECT_EQ(t.missing, 2);
  // Trials by first appearance; each with its year in the job's order.
  ASSERT_EQ(t.trials.size(), 4u);
  const std::vector<std::pair<std::uint32_t, std::uint32_t>> want = {{1, 0}, {0, 1}, {0, 0}, {1, 2}};
  for (std::size_t k = 0; k < want.size(); ++k) {
    EXPECT_EQ(t.trials[k].year, want[k].first) << "trial " << k;
    EXPECT_EQ(t.trials[k].location, want[k].second) << "trial " << k;
  }
}

TEST(PrepareTrials, YearOrder) {
  struct Case {
    Names years;
    std::vector<std::uint32_t> order;
  };
  const Case cases[] = {
      {{"2014", "2013", "2015"}, {1, 0, 2}},
      {{"10", "9", "100"}, {1, 0, 2}},
      {{"-1", "+3", "0", "-20"}, {3, 0, 2, 1}},
      {{"7", "007", "6"}, {2, 0, 1}},  // equal numbers keep their order
      {{"123456789012345678901", "99"}, {1, 0}},
      {{"2014", "2013a", "2012"}, {0, 1, 2}},  // not all integers: as they appear
      {{"2014", "", "2013"}, {0, 1, 2}},
      {{"2014", "20 13"}, {0, 1}},
  };
  for (const Case& c : cases) EXPECT_EQ(prepare::year_order(c.years), c.order) << testing::PrintToString(c.years);
}

TEST(PrepareTrials, MeansOfAYear) {
  // Two trials at Kern (by the trial column), one at Davis, listed after
  // the location's rows: the year's rows stand by location.
  const prepare::TrialTable t = read(
      "year,loc,rep,gen,yield,trial\n"
      "2013,Kern,1,A,1,early\n"
      "2013,Davis,1,A,4,main\n"
      "2013,Kern,2,A,2,early\n"
      "2013,Kern,1,B,5,early\n"
      "2013,Davis,1,C,7,main\n"
      "2013,Kern,1,C,6,late\n"
      "2013,Davis,2,C,8,main\n"
      "2013,Davis,2,B,.,main\n"
      "2014,Davis,1,D,9,main\n",
      [] {
        prepare::ColumnChoice c;
        c[static_cast<std::size_t>(Column::Trial)] = "trial";
        return c;
      }());
  prepare::YearMeansBuilder builder(t);
  prepare::YearMeans m;
  builder.build(0, m);
  // Rows: Kern early, Kern late, Davis main; columns A, B, C (D is of 2014).
  ASSERT_EQ(m.trials, 3u);
  ASSERT_EQ(m.genotypes, 3u);
  EXPECT_EQ(m.location, (std::vector<std::uint32_t>{0, 0, 1}));
  EXPECT_EQ(m.counts, (std::vector<std::uint32_t>{2, 1, 2}));
  const bool has[3][3] = {{true, true, false}, {false, false, true}, {true, false, true}};
  const double mean[3][3] = {{1.5, 5, 0}, {0, 0, 6}, {4, 0, 7.5}};
  for (std::size_t r = 0; r < 3; ++r) {
    for (std::size_t g = 0; g < 3; ++g) {
      EXPECT_EQ(m.has(r, g), has[r][g]) << r << ',' << g;
      if (has[r][g]) {
        EXPECT_EQ(m.row(r)[g], mean[r][g]) << r << ',' << g;
      }
    }
  }
  builder.build(1, m);
  EXPECT_EQ(m.trials, 1u);
  EXPECT_EQ(m.genotypes, 1u);
  EXPECT_EQ(m.row(0)[0], 9.0);
}

TEST(PrepareTrials, FaultsOfARow) {
  struct Case {
    std::string text;
    record::Fault fault;
    std::string message;
  };
  const std::string head = "year;loc;gen;yield\n2013;Davis;G1;5,5\n";
  const Case cases[] = {
      {head + "2013;Davis;G2\n", record::Fault::MissingField,
       "proxscreen: t.csv:3: missing field: table file (column \"yield\" is missing: the row has 3 fields and the "
       "header 4)"},
      {head + "2013;;G2;4\n", record::Fault::MissingField,
       "proxscreen: t.csv:3: missing field: table file (column \"loc\" is empty; every row names its location)"},
      {head + ";Davis;G2;4\n", record::Fault::MissingField,
       "proxscreen: t.csv:3: missing field: table file (column \"year\" is empty; every row names its year)"},
      {head + "2013;Davis;G2;4,1x\n", record::Fault::Unreadable,
       "proxscreen: t.csv:3: unreadable value: table file: \"4,1x\" (column \"yield\": a value is a number with a "
       "point or a decimal comma, such as -5.42, 5,42, .5 or 1e3, or empty, NA, NaN or . where it is missing)"},
      {head + "2013;Davis;G2;1e400\n", record::Fault::OutOfRange,
       "proxscreen: t.csv:3: value out of range: table file: \"1e400\" (column \"yield\": beyond the range of a "
       "64-bit real)"},
      {head + "2013;Z\xFC" "rich;G2;4\n", record::Fault::Unreadable,
       "proxscreen: t.csv:3: unreadable value: table file: \"Z\\xFCrich\" (column \"loc\": not UTF-8 text; save "
       "the table as UTF-8)"},
      {head + "2013;Davis;G2;4;;x\n", record::Fault::Unreadable,
       "proxscreen: t.csv:3: unreadable value: table file: \"x\" (field 6 of a row whose header has 4; a field "
       "that holds the delimiter is quoted)"},
      {head + "2013;\"Davis\nnorth\";G2;4\n2013;Davis;G3;x\n", record::Fault::Unreadable,
       "proxscreen: t.csv:5: unreadable value: table file: \"x\" (column \"yield\": a value is a number with a "
       "point or a decimal comma, such as -5.42, 5,42, .5 or 1e3, or empty, NA, NaN or . where it is missing)"},
      {"year;loc;gen;yield\n\n", record::Fault::EndOfFile,
       "proxscreen: t.csv:2: end of file: table file (the table has its header and no rows; a job is prepared from "
       "one row for each plot or genotype mean)"},
  };
  for (const Case& c : cases) {
    try {
      read(c.text);
      ADD_FAILURE() << "no fault for " << testing::PrintToString(c.text);
    } catch (const record::RecordError& e) {
      EXPECT_EQ(e.fault(), c.fault) << c.message;
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

// A comma table takes no decimal comma: the value is then a quoted field.
TEST(PrepareTrials, DecimalCommaOnlyBesideAnotherDelimiter) {
  try {
    read("year,loc,gen,yield\n2013,Davis,G1,\"5,5\"\n");
    ADD_FAILURE() << "a decimal comma read in a comma table";
  } catch (const record::RecordError& e) {
    EXPECT_EQ(std::string(e.what()),
              "proxscreen: t.csv:2: unreadable value: table file: \"5,5\" (column \"yield\": a value is a number "
              "with a point, such as -5.42, .5 or 1e3, or empty, NA, NaN or . where it is missing)");
  }
  const prepare::TrialTable t = read("year\tloc\tgen\tyield\n2013\tDavis\tG1\t5,5\n");
  ASSERT_EQ(t.observations.at(0).size(), 1u);
  EXPECT_EQ(t.observations[0][0].value, 5.5);
}

}  // namespace
