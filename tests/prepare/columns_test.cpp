// Which columns a table is read from: by the accepted header names in any
// case, or as the command line names them, and the problem, with the
// header's names, when that does not find exactly one column.

#include "prepare/columns.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using prepare::Column;
using prepare::ColumnChoice;
using prepare::Columns;

constexpr std::size_t npos = Columns::npos;

ColumnChoice choose(Column c, std::string name, ColumnChoice choice = {}) {
  choice[static_cast<std::size_t>(c)] = std::move(name);
  return choice;
}

TEST(PrepareColumns, FoundOrNamed) {
  struct Case {
    const char* what;
    std::vector<std::string_view> header;
    ColumnChoice choice;
    std::array<std::size_t, 5> at;  // year, location, genotype, value, trial
  };
  const Case cases[] = {
      {"the California table", {"gen", "year", "loc", "block", "yield"}, {}, {1, 2, 0, 4, npos}},
      {"any case", {"Year", "LOC", "Genotype", "YIELD"}, {}, {0, 1, 2, 3, npos}},
      {"blanks around a name", {" season ", "site", "entry", "value"}, {}, {0, 1, 2, 3, npos}},
      {"other accepted names", {"cultivar", "yr", "location", "value"}, {}, {1, 2, 0, 3, npos}},
      {"named in another case", {"gen", "year", "loc", "Plot_Yield"}, choose(Column::Value, "plot_yield"),
       {1, 2, 0, 3, npos}},
      {"a trial column", {"gen", "year", "loc", "block", "yield"}, choose(Column::Trial, "block"), {1, 2, 0, 4, 3}},
      {"a named column wins over the accepted names", {"gen", "year", "loc", "yield", "adjusted"},
       choose(Column::Value, "adjusted"), {1, 2, 0, 4, npos}},
  };
  for (const Case& c : cases) {
    const prepare::ResolvedColumns r = prepare::resolve_columns(c.header, c.choice);
    ASSERT_TRUE(r.ok()) << c.what << ": " << r.problem;
    EXPECT_EQ(r.columns.at, c.at) << c.what;
  }
}

TEST(PrepareColumns, ProblemsNameTheHeader) {
  struct Case {
    std::vector<std::string_view> header;
    ColumnChoice choice;
    std::string problem;
  };
  const Case cases[] = {
      {{"gen", "yr2", "loc", "yield"}, {},
       "no column of the table is named for the year (year, yr, season); the header's names are \"gen\", \"yr2\", "
       "\"loc\", \"yield\"; name the year's column with --year COL"},
      {{"gen", "genotype", "year", "loc", "yield"}, {},
       "more than one column of the table could be the genotype (genotype, gen, geno, entry, variety, cultivar, "
       "line); the header's names are \"gen\", \"genotype\", \"year\", \"loc\", \"yield\"; name the genotype's "
       "column with --genotype COL"},
      {{"gen", "year", "loc", "yield"}, choose(Column::Value, "kg"),
       "no column of the table is named \"kg\" for the value; the header's names are \"gen\", \"year\", \"loc\", "
       "\"yield\"; name the value's column with --value COL"},
      {{"gen", "year", "Loc", "loc"}, choose(Column::Location, "LOC"),
       "more than one column of the table is named \"LOC\" for the location; the header's names are \"gen\", "
       "\"year\", \"Loc\", \"loc\"; name the location's column with --location COL"},
      {{"gen", "year", "loc", "yield"}, choose(Column::Genotype, "yield"),
       "the column \"yield\" cannot be both the genotype and the value"},
  };
  for (const Case& c : cases) {
    const prepare::ResolvedColumns r = prepare::resolve_columns(c.header, c.choice);
    EXPECT_EQ(r.problem, c.problem);
  }
}

}  // namespace
