// The names the tables show: a job prepared from a table has its names.csv
// beside it, and the tables show the locations' full names (loc_name,
// nearest_name, the labels of the matrix files, the drop order); every name
// is written as a spreadsheet cell, so that a name a spreadsheet would run as
// a formula, or one holding a control character, neither runs nor reaches a
// terminal raw, and names.csv reads back to the names of the table.

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "prepare/names_file.hpp"
#include "report/report_support.hpp"
#include "support/support.hpp"
#include "tables/table_compare.hpp"

namespace tables_test {
namespace {

using testing_support::RunOptions;
using testing_support::TempDir;

// Three locations, each with a name longer than a NAQ name: a formula, a
// name starting with @, and one holding an escape sequence.
const std::vector<std::string> kLocations = {"=1+2 Research Farm", "@SUM(1) Station", "Red\x1B[31m Hill"};

std::string table_text() {
  std::string t = "year,location,genotype,yield\n";
  const int yields[3][6] = {{1, 2, 3, 4, 5, 6}, {2, 1, 4, 3, 6, 5}, {1, 3, 2, 5, 4, 6}};
  for (int year = 2013; year <= 2014; ++year)
    for (int l = 0; l < 3; ++l)
      for (int g = 0; g < 6; ++g)
        t += std::to_string(year) + ",\"" + kLocations[l] + "\",G" + std::to_string(g + 1) + "," +
             std::to_string(yields[l][g] + (year - 2013) * (g % 2)) + "\n";
  return t;
}

testing_support::RunResult run_in(const TempDir& dir, std::vector<std::string> args) {
  RunOptions o;
  o.args = std::move(args);
  return testing_support::run_program(dir.path(), "", o);
}

// The column `name` of a table's rows.
std::vector<std::string> column(const std::string& table, const std::string& name) {
  std::istringstream lines(table);
  std::string line;
  std::getline(lines, line);
  const std::vector<std::string> header = csv_fields(line);
  const auto at = static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
  std::vector<std::string> out;
  while (std::getline(lines, line)) out.push_back(csv_fields(line).at(at));
  return out;
}

TEST(FullNames, TheTablesShowThemAsSpreadsheetCells) {
  TempDir dir;
  dir.write("t.csv", table_text());
  ASSERT_EQ(run_in(dir, {"prepare", "t.csv", "job"}).status, 0);
  // names.csv reads back to the names of the table.
  const std::optional<prepare::FullNames> names = prepare::read_names_file(dir.file("job.names.csv"));
  ASSERT_TRUE(names.has_value());
  EXPECT_EQ(names->location_names, kLocations);
  // The codes of the NAQ file: 8 bytes, a blank kept where the cut fell
  // after one, the control character made a ?.
  EXPECT_EQ(names->location_codes, (std::vector<std::string>{"=1+2 Res", "@SUM(1) ", "Red?[31m"}));

  const testing_support::RunResult r = run_in(dir, {"-q", "--tables", "job"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::vector<std::string> cells = {"'=1+2 Research Farm", "'@SUM(1) Station", "Red\\x1B[31m Hill"};
  const std::string locations = dir.read("job.locations.csv");
  EXPECT_EQ(column(locations, "loc_name"), (std::vector<std::string>{cells[0], cells[1], cells[2], cells[0],
                                                                      cells[1], cells[2]}));
  EXPECT_EQ(column(locations, "label"), column(locations, "loc_name"));
  for (const std::string& n : column(locations, "nearest_name"))
    EXPECT_TRUE(n == cells[0] || n == cells[1] || n == cells[2]) << n;
  const std::string pairs = dir.read("job.pairs.csv");
  EXPECT_EQ(column(pairs, "loc1_name").front(), cells[0]);
  EXPECT_EQ(column(pairs, "loc2_name").front(), cells[1]);
  EXPECT_EQ(column(dir.read("job.drop-order.csv"), "loc_name").size(), 2u);
  const std::string matrix = dir.read("job.matrix-2.csv");
  EXPECT_EQ(matrix.substr(0, matrix.find('\n')), "," + cells[0] + "," + cells[1] + "," + cells[2]);
  // No control byte reaches any table.
  for (const char* table : {"job.pairs.csv", "job.locations.csv", "job.similar.csv", "job.drop-order.csv",
                            "job.matrix-1.csv", "job.matrix-2.csv", "job.names.csv"}) {
    const std::string text = dir.read(table);
    for (const char c : text) EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 && c != '\n') << table;
  }

  // Without names.csv the tables show the names of the NAQ file, by the
  // same rule.
  std::remove(dir.file("job.names.csv").c_str());
  ASSERT_EQ(run_in(dir, {"-q", "--tables", "job"}).status, 0);
  EXPECT_EQ(column(dir.read("job.locations.csv"), "loc_name").front(), "'=1+2 Res");
}

// pandas reads each name as the spreadsheet cell it is: the text of the
// name with its mark, never a number or a missing value.
TEST(FullNames, PandasReadsThemAsText) {
  if (report_support::kNoClients != nullptr) GTEST_SKIP() << report_support::kNoClients;
  if (!report_support::python_has("pandas")) GTEST_SKIP() << "pandas cannot be imported by " << report_support::kPython;
  TempDir dir;
  dir.write("t.csv", table_text());
  ASSERT_EQ(run_in(dir, {"prepare", "t.csv", "job"}).status, 0);
  ASSERT_EQ(run_in(dir, {"-q", "--tables", "job"}).status, 0);
  dir.write("read.py",
            "import sys, pandas as pd\n"
            "t = pd.read_csv(sys.argv[1] + '.locations.csv')\n"
            "m = pd.read_csv(sys.argv[1] + '.matrix-2.csv', index_col=0)\n"
            "n = pd.read_csv(sys.argv[1] + '.names.csv')\n"
            "print(repr(list(t.loc_name[:3])))\n"
            "print(repr(list(m.index)))\n"
            "print(repr(list(n.name[n.table == 'location'])))\n");
  ASSERT_EQ(report_support::shell(std::string(report_support::kPython) + " " + dir.file("read.py") + " " +
                                  dir.file("job") + " > " + dir.file("out.txt")),
            0);
  const std::string want = "[\"'=1+2 Research Farm\", \"'@SUM(1) Station\", 'Red\\\\x1B[31m Hill']\n";
  EXPECT_EQ(dir.read("out.txt"), want + want + want);
}

}  // namespace
}  // namespace tables_test
