// The whole report page of small made-up jobs, checked for its structure:
// one heatmap a year with a cell and a hover title for each pair of retained
// locations, the status grid, escaped names, eliminations, close pairs, and
// nothing that reaches outside the file.

#include <gtest/gtest.h>

#include <string>

#include "report/report_support.hpp"
#include "synthetic_years.hpp"

namespace {

using report_support::count;
using report_support::elements;
using report_support::page_of;

// Five locations, two years. Year 1: all retained, the cell (3, 2) empty.
// Year 2: 4 eliminated (first and only), 5 without comparisons.
synthetic::Job small_job() {
  synthetic::Job job;
  job.title = "Barley & oats <2024>                              ";
  job.L = 5;
  job.locations = {synthetic::name8("A&B"), synthetic::name8("<x>"), synthetic::name8("O'Neil"),
                   synthetic::name8("Ume\xE5"), synthetic::name8("Wagga")};
  for (int k = 1; k <= 2; ++k) {
    synthetic::Year y(5, k);
    y.name = synthetic::name8(k == 1 ? "1996" : "1997");
    job.year_names.push_back(y.name);
    for (int i = 1; i <= 5; ++i)
      for (int j = 1; j <= i; ++j) y.set(i, j, i == j ? 1.0 : 0.1 * (i + j) - 0.6);
    y.set(2, 1, k == 1 ? 0.95 : 0.92, false, k);  // a second year of comparisons in year 2
    job.years.push_back(y);
  }
  synthetic::Year& y1 = job.years[0];
  y1.set(3, 2, 0.0, true);
  y1.retained = 5;
  synthetic::Year& y2 = job.years[1];
  y2.status[3] = 0;
  y2.status[4] = -1;
  for (int j = 1; j <= 5; ++j) y2.set(5, j, 0.0, true);
  y2.eliminations.push_back(synthetic::elimination(4, 300, 30, 1, 2, 4, true, 4, 1, 1, 4, 1));
  y2.retained = 3;
  return job;
}

TEST(ReportPage, OneHeatmapAYearWithACellAndATitleForEveryPair) {
  const std::string page = page_of(small_job());
  const auto maps = elements(page, "<svg class=\"heatmap\"", "</svg>");
  ASSERT_EQ(maps.size(), 2u);
  // Lower triangle with the diagonal: 5 retained give 15 cells, 3 give 6.
  EXPECT_EQ(count(maps[0], "<rect "), 15u);
  EXPECT_EQ(count(maps[1], "<rect "), 6u);
  // Each cell has its title; the dendrogram one more.
  EXPECT_EQ(count(maps[0], "</title></rect>"), 15u);
  EXPECT_EQ(count(maps[0], "<title>"), 16u);
  // Year 2 shows no cell of the eliminated or the location without comparisons.
  EXPECT_EQ(count(maps[1], "Ume\xEF\xBF\xBD"), 0u);
  EXPECT_EQ(count(maps[1], "Wagga"), 0u);
  // The empty cell: grey, said in its title and above the heatmap.
  EXPECT_NE(maps[0].find("fill=\"#a0a0a0\"><title>O&#39;Neil × &lt;x&gt;: empty cell; comparisons: 0 genotype, 0 location, 0 year</title>"),
            std::string::npos);
  EXPECT_NE(page.find("<strong>1 empty cell</strong> between retained locations"), std::string::npos);
  // A cell with a value: r to three decimals and the three counts as set by
  // the fixture (genotypes 20 + (2*7 + 1*3) % 40, locations 1 + 3 % 5, years 1).
  EXPECT_NE(maps[0].find("&lt;x&gt; × A&amp;B: r 0.950; comparisons: 37 genotype, 4 location, 1 year</title>"),
            std::string::npos);
}

TEST(ReportPage, StatusGridHasACellPerLocationAndYear) {
  const std::string page = page_of(small_job());
  const auto grids = elements(page, "<svg class=\"grid\"", "</svg>");
  ASSERT_EQ(grids.size(), 1u);
  EXPECT_EQ(count(grids[0], "<rect "), 10u);
  EXPECT_EQ(count(grids[0], "class=\"sr\""), 8u);
  EXPECT_EQ(count(grids[0], "class=\"se\""), 1u);
  EXPECT_EQ(count(grids[0], "class=\"sn\""), 1u);
  EXPECT_NE(grids[0].find("<title>Ume\xEF\xBF\xBD (4), 1997: eliminated 1st, 2 empty cells</title>"), std::string::npos);
  // The grid comes before the first year's section.
  EXPECT_LT(page.find("<svg class=\"grid\""), page.find("<section id=\"year-1\""));
}

TEST(ReportPage, HeadSummaryEliminationsAndClosePairs) {
  const std::string page = page_of(small_job());
  EXPECT_EQ(page.rfind("<!DOCTYPE html>\n", 0), 0u);
  EXPECT_EQ(page.substr(page.size() - 8), "</html>\n");
  EXPECT_NE(page.find("<h1>Barley &amp; oats &lt;2024&gt;</h1>"), std::string::npos);
  EXPECT_NE(page.find("Weighted averages"), std::string::npos);
  EXPECT_NE(page.find("transformed back to correlations"), std::string::npos);
  EXPECT_NE(page.find("measure: the correlation r"), std::string::npos);
  EXPECT_NE(page.find("2 years, 5 locations"), std::string::npos);
  // The summary lines.
  EXPECT_NE(page.find(">1996</a></td><td class=\"n\">5</td><td class=\"n\">0</td><td class=\"n\">0</td>"), std::string::npos);
  EXPECT_NE(page.find(">1997</a></td><td class=\"n\">3</td><td class=\"n\">1</td><td class=\"n\">1</td>"), std::string::npos);
  // Year 2's elimination: order 1, location 4, 2 empty cells, the fewest
  // year comparisons (1), below the 3 others then retained; the rule beside.
  const auto tables = elements(page, "<table class=\"elim\"", "</table>");
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_NE(tables[0].find("<td class=\"n\">1</td><td class=\"n\">4</td><td>Ume\xEF\xBF\xBD</td><td class=\"n\">2</td>"),
            std::string::npos);
  EXPECT_NE(tables[0].find("fewest year comparisons (1) among the candidates, fewer than the 3 other locations then "
                           "retained"),
            std::string::npos);
  EXPECT_NE(page.find("<summary>How a location is eliminated</summary>"), std::string::npos);
  // (1, 2) close in both years, with one and then two years of comparisons
  // behind the cell: r 0.95 and 0.92, mean 0.935; the threshold stated.
  const auto pairs = elements(page, "<table class=\"pairs\"", "</table>");
  ASSERT_EQ(pairs.size(), 1u);
  EXPECT_EQ(count(pairs[0], "<tr><td"), 1u);
  EXPECT_NE(pairs[0].find("<td>A&amp;B</td><td class=\"n\">2</td><td>&lt;x&gt;</td><td class=\"n\">2</td><td class=\"n\">2</td>"
                          "<td class=\"n\">0.935</td>"),
            std::string::npos);
  EXPECT_NE(page.find("r at least 0.9"), std::string::npos);
}

TEST(ReportPage, NamesEscapedAndNothingOutsideTheFile) {
  const std::string page = page_of(small_job());
  EXPECT_EQ(page.find("<x>"), std::string::npos);
  EXPECT_EQ(page.find("O'Neil"), std::string::npos);
  EXPECT_EQ(page.find("Ume\xE5"), std::string::npos);
  EXPECT_EQ(page.find("A&B"), std::string::npos);
  for (const char* outside : {"http", "<script", "<link", "@import", "url(", "src="})
    EXPECT_EQ(page.find(outside), std::string::npos) << outside;
}

TEST(ReportPage, LargeYearsBecomeImagesAndTheFileStaysSmall) {
  // 160 retained of 200 in year 1, then more: above the SVG limit every year
  // is one embedded PNG, no cells, the dendrogram kept.
  const synthetic::Job job = synthetic::make_job(200, 2, true, 3);
  const std::string page = page_of(job);
  const auto maps = elements(page, "<svg class=\"heatmap\"", "</svg>");
  ASSERT_EQ(maps.size(), 2u);
  for (std::string_view m : maps) {
    EXPECT_EQ(count(m, "<rect "), 0u);
    EXPECT_EQ(count(m, "<image "), 1u);
    EXPECT_EQ(count(m, "href=\"data:image/png;base64,iVBORw0KGgo"), 1u);  // the PNG signature
    EXPECT_EQ(count(m, "image-rendering:pixelated"), 1u);
    EXPECT_EQ(count(m, "class=\"dendro\""), 1u);
  }
  EXPECT_EQ(page.find("http"), std::string::npos);
  EXPECT_NE(page.find("SED, from 0 to the year's largest"), std::string::npos);
}

TEST(ReportPage, ManyMidSizedYearsStayUnderTheSizeLimit) {
  // 150 locations a year is the largest drawn cell by cell; over twelve
  // years the page switches to images once the cells grow too many.
  const synthetic::Job job = synthetic::make_job(150, 12, false, 5);
  const std::string page = page_of(job);
  EXPECT_LE(page.size(), 25u * 1000 * 1000);
  const auto maps = elements(page, "<svg class=\"heatmap\"", "</svg>");
  ASSERT_EQ(maps.size(), 12u);
  EXPECT_GT(count(maps.front(), "<rect "), 0u);
  EXPECT_EQ(count(maps.back(), "<image "), 1u);
}

// A job that warned: its warning lines, as standard error showed them, open
// the page before anything else, escaped; a job without warnings has no
// such panel.
TEST(ReportPage, WarningsOpenThePage) {
  const std::vector<std::string> lines = {
      "proxscreen: t<1>.PRX:6: warning: \"5,419161\" reads as the two values 5 and 419161: a decimal comma? "
      "Numbers take a point (row 3 of the proximities (PII), year 1 (1994))",
      "proxscreen: t<1>.PRX:6: warning: year 1 (1994): SED -0.0852946 below 0 in cell (3,1) & more",
      "proxscreen: t<1>.PRX: warning: 2 more rows with a decimal comma in year 1 (1994)"};
  const std::string page = page_of(small_job(), {lines, {}});
  const std::size_t body = page.find("<body>\n");
  ASSERT_NE(body, std::string::npos);
  const std::string open = "<section id=\"warnings\">";
  EXPECT_EQ(page.compare(body + 7, open.size(), open), 0) << page.substr(body, 200);
  const auto panel = elements(page, "<section id=\"warnings\">", "</section>");
  ASSERT_EQ(panel.size(), 1u);
  EXPECT_LT(page.find("<section id=\"warnings\">"), page.find("<h1>"));
  EXPECT_EQ(count(panel[0], "<li>"), lines.size());
  EXPECT_NE(panel[0].find("<li><code>proxscreen: t&lt;1&gt;.PRX:6: warning: &quot;5,419161&quot; reads as the two "
                          "values 5 and 419161"),
            std::string::npos)
      << panel[0];
  EXPECT_NE(panel[0].find("below 0 in cell (3,1) &amp; more</code></li>"), std::string::npos) << panel[0];
  EXPECT_EQ(panel[0].find("t<1>"), std::string::npos);
  // The rest of the page is the page without warnings.
  const std::string plain = page_of(small_job());
  EXPECT_EQ(plain.find("id=\"warnings\""), std::string::npos);
  std::string without = page;
  without.erase(page.find("<section id=\"warnings\">"), panel[0].size() + 1);
  EXPECT_EQ(without, plain);
}

// A job refused before its first year: the page says why, with the
// refusal line, and shows the warnings given before it.
TEST(ReportPage, ARefusedJobSaysWhy) {
  const std::string line = "proxscreen: c.NAQ:2: job refused: the NAQ file gives 3 locations, the PRX header 2 (MAXL)";
  const std::vector<std::string> warned = {"proxscreen: c.PRX:2: warning: WEIGHT (column 6) is \"w\""};
  const std::string page = report_support::refused_page({warned, line});
  EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
  const auto refused = elements(page, "<section id=\"refused\">", "</section>");
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_NE(refused[0].find(line), std::string::npos) << refused[0];
  EXPECT_LT(page.find("<section id=\"warnings\">"), page.find("<section id=\"refused\">"));
  EXPECT_EQ(page.find("<svg"), std::string::npos);
  EXPECT_NE(page.find("</html>\n"), std::string::npos);
}

}  // namespace
