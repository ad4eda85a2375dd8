// The whole report page of small made-up jobs, checked for its structure:
// one static heatmap a year (SVG cells with hover titles while few, a small
// image above), the status grid, escaped names, eliminations and similar
// pairs with data-loc, nothing that reaches outside the file; and the
// viewer's data as a client reads it (tests/report/read_page.py): the
// policy's hash of the one script, the JSON, and every cell of every year.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "report/heatmap.hpp"
#include "report/heatmap_cells.hpp"
#include "report/page_assets.hpp"
#include "report/report_support.hpp"
#include "report/status_grid.hpp"
#include "support/support.hpp"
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

// The page's script joined from its parts by this test's own reading of
// how the build joins them: the parts src/report/page/parts.cmake lists, in
// its order, each without its header (its opening "//" lines and the empty
// line after them), an empty line between two parts. Empty when the list,
// a part or a part's header is missing.
std::string script_from_parts() {
  const std::string folder = std::string(PROXSCREEN_SOURCE_DIR) + "/src/report/page/";
  const std::string listing = testing_support::slurp(folder + "parts.cmake");
  const std::string open = "set(PROXSCREEN_PAGE_SCRIPT_PARTS";
  const std::size_t from = listing.find(open);
  const std::size_t to = listing.find(')', from);
  if (from == std::string::npos || to == std::string::npos) return {};
  std::istringstream names(listing.substr(from + open.size(), to - from - open.size()));
  std::string script;
  for (std::string name; names >> name;) {
    const std::string text = testing_support::slurp(folder + name);
    std::size_t at = 0;
    while (text.compare(at, 2, "//") == 0) {
      const std::size_t end = text.find('\n', at);
      if (end == std::string::npos) return {};
      at = end + 1;
    }
    if (at == 0 || text.compare(at, 1, "\n") != 0) return {};
    if (!script.empty()) script += '\n';
    script += text.substr(at + 1);
  }
  return script;
}

// The page as tests/report/read_page.py reads it, one fact a line; empty
// when Python cannot be run here.
std::string read_back(const std::string& page, bool cells = false) {
  if (report_support::kNoClients != nullptr) return {};
  testing_support::TempDir dir;
  dir.write("page.html", page);
  dir.write("page.js", script_from_parts());
  const std::string source = PROXSCREEN_SOURCE_DIR;
  const int status = report_support::shell(std::string(report_support::kPython) + " " + source +
                                           "/tests/report/read_page.py " + dir.file("page.html") + " " +
                                           dir.file("page.js") + (cells ? " --cells" : "") + " > " +
                                           dir.file("out.txt") + " 2> " + dir.file("err.txt"));
  EXPECT_EQ(status, 0) << dir.read("err.txt");
  return dir.read("out.txt");
}

// The lines of `facts` that start with `key` and a blank.
std::vector<std::string> lines_of(const std::string& facts, const std::string& key) {
  std::vector<std::string> out;
  std::istringstream in(facts);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key + " ", 0) == 0) out.push_back(line.substr(key.size() + 1));
  return out;
}

// The static part of the page: everything before its first script.
std::string_view static_part(std::string_view page) { return page.substr(0, page.find("<script")); }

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
  // Each picture is static: inside the element the viewer stands in for.
  EXPECT_EQ(count(page, "<div class=\"ps-static\">"), 2u);
  EXPECT_LT(page.find("<div id=\"ps-app\" hidden=\"\"></div>"), page.find("<div class=\"ps-static\">"));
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
  // Every label and cell names its location, for the viewer's search.
  EXPECT_EQ(count(grids[0], "data-loc=\"4\""), 3u);
  EXPECT_NE(grids[0].find("<text data-loc=\"4\""), std::string::npos);
  // All five are drawn: no line counts locations left out.
  EXPECT_EQ(count(page, "retained in every year"), 0u);
  // The grid comes before the first year's section.
  EXPECT_LT(page.find("<svg class=\"grid\""), page.find("<section id=\"year-1\""));
}

TEST(ReportPage, AboveSixtyLocationsTheGridShowsThoseNotAlwaysRetained) {
  // 80 locations over 3 years: the last fifth join one by one (no
  // comparisons before), some eliminated in their first year.
  const synthetic::Job job = synthetic::make_job(80, 3, false, 7);
  ASSERT_GT(job.L, report::kGridAllUpTo);
  std::vector<std::int32_t> shown;
  for (std::int32_t i = 1; i <= job.L; ++i) {
    bool always = true;
    for (const synthetic::Year& y : job.years) always = always && y.status[static_cast<std::size_t>(i - 1)] == 1;
    if (!always) shown.push_back(i);
  }
  ASSERT_FALSE(shown.empty());
  ASSERT_LT(shown.size(), 40u);
  const std::string page = page_of(job);
  const auto grids = elements(page, "<svg class=\"grid\"", "</svg>");
  ASSERT_EQ(grids.size(), 1u);
  EXPECT_EQ(count(grids[0], "<rect "), shown.size() * 3);
  // Each shown location named in full beside its row, the others not at all.
  for (std::int32_t i = 1; i <= job.L; ++i) {
    const bool listed = std::find(shown.begin(), shown.end(), i) != shown.end();
    std::string label(1, '>');
    label += record::trim_blanks(job.locations[static_cast<std::size_t>(i - 1)]);
    label += " (" + std::to_string(i) + ")</text>";
    EXPECT_EQ(count(grids[0], label), listed ? 1u : 0u) << i;
  }
  EXPECT_NE(page.find(std::to_string(80 - shown.size()) + " locations retained in every year; the grid shows the other " +
                      std::to_string(shown.size()) + ", each not retained in some year."),
            std::string::npos);
}

TEST(ReportPage, HeadSummaryEliminationsAndSimilarPairs) {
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
  // year comparisons (1), below the 3 others then retained; the rule beside;
  // its row names the location.
  const auto tables = elements(page, "<table class=\"elim\"", "</table>");
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_NE(tables[0].find("<tr data-loc=\"4\"><td class=\"n\">1</td><td class=\"n\">4</td><td>Ume\xEF\xBF\xBD</td><td class=\"n\">2</td>"),
            std::string::npos);
  EXPECT_NE(tables[0].find("fewest year comparisons (1) among the candidates, fewer than the 3 other locations then "
                           "retained"),
            std::string::npos);
  EXPECT_NE(page.find("<summary>How a location is eliminated</summary>"), std::string::npos);
  // Similar pairs: none in 1996, whose cells hold one year each. In 1997
  // location 5's cells lose their comparisons, so the file is not
  // cumulative from there and no year is left out: (1, 2), r 0.92 over 2
  // years, 37 genotype and 4 location comparisons, has the interval
  // tanh(atanh 0.92 -+ 1.96 / 5) = [0.833, 0.963], and is similar.
  const auto similar = elements(page, "<section id=\"similar-pairs\"", "</section>");
  ASSERT_EQ(similar.size(), 1u);
  EXPECT_NE(similar[0].find("<tr><td>1996</td><td class=\"n\">0</td><td class=\"n\">0</td></tr>"), std::string::npos);
  EXPECT_NE(similar[0].find("<tr><td>1997</td><td class=\"n\">1</td><td class=\"n\">1</td></tr>"), std::string::npos)
      << similar[0];
  const auto decision = elements(page, "<section id=\"decision\"", "</section>");
  ASSERT_EQ(decision.size(), 1u);
  EXPECT_NE(decision[0].find("The PRX file is not cumulative: in block 2 a count"), std::string::npos);
  EXPECT_NE(decision[0].find("<tr data-pair=\"1 2\"><td class=\"n\" data-loc=\"1\">1</td><td data-loc=\"1\">A&amp;B</td>"
                             "<td class=\"n\" data-loc=\"2\">2</td><td data-loc=\"2\">&lt;x&gt;</td><td class=\"n\">0.920</td>"
                             "<td class=\"n\">[0.833, 0.963]</td><td class=\"n\">37</td><td class=\"n\">2</td>"
                             "<td class=\"n\">NA</td><td class=\"n\">2</td><td>both</td></tr>"),
            std::string::npos)
      << decision[0];
  EXPECT_NE(similar[0].find("its r is at least T = 0.8 (--similar-r)"), std::string::npos);
  EXPECT_EQ(page.find("close-pairs"), std::string::npos);
  // The last year's one group: 1 and 2 (distance 1 - 0.92 = 0.08, the
  // others 1.1 and 1.2), each the other's nearest over the cell (2, 1) with
  // g 20 + (14 + 3) % 40, l 1 + 3 % 5 and 2 years; alone in 1996 too
  // (distance 0.05, the others at least 0.7).
  const auto groups = elements(page, "<section id=\"groups\"", "</section>");
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_NE(groups[0].find("1 group."), std::string::npos);
  EXPECT_EQ(count(groups[0], "<table class=\"group\""), 1u);
  EXPECT_NE(groups[0].find("Earlier years: 1996 the same group."), std::string::npos);
  for (const auto& [from, to] : {std::pair{"1\">1</td><td data-loc=\"1\">A&amp;B", "2\">2</td><td data-loc=\"2\">&lt;x&gt;"},
                                 std::pair{"2\">2</td><td data-loc=\"2\">&lt;x&gt;", "1\">1</td><td data-loc=\"1\">A&amp;B"}})
    EXPECT_NE(groups[0].find(std::string("<tr><td class=\"n\" data-loc=\"") + from + "</td><td class=\"n\" data-loc=\"" +
                             to + "</td><td class=\"n\">0.920</td><td class=\"n\">37</td><td class=\"n\">4</td><td "
                                  "class=\"n\">2</td></tr>"),
              std::string::npos)
        << from;
}

TEST(ReportPage, NamesEscapedAndNothingOutsideTheFile) {
  const std::string page = page_of(small_job());
  const std::string_view markup = static_part(page);
  EXPECT_EQ(markup.find("<x>"), std::string::npos);
  EXPECT_EQ(markup.find("O'Neil"), std::string::npos);
  EXPECT_EQ(page.find("Ume\xE5"), std::string::npos);
  EXPECT_EQ(markup.find("A&B"), std::string::npos);
  for (const char* outside : {"http://", "https://", "@import", "url(", "src=", "<iframe", "<object"})
    EXPECT_EQ(page.find(outside), std::string::npos) << outside;
  // All but the page script's own text, which describes the page.
  const std::string js = script_from_parts();
  ASSERT_FALSE(js.empty());
  const std::size_t own = page.find("<script>" + js);
  ASSERT_NE(own, std::string::npos);
  const std::string_view written = std::string_view(page).substr(0, own);
  // The one link is the icon, so that no browser asks a server for one.
  EXPECT_EQ(count(written, "<link"), 1u);
  EXPECT_NE(written.find("<link rel=\"icon\" href=\"data:,\">"), std::string::npos);
  // The scripts: the data, a year block's cells each, then the page's own.
  EXPECT_EQ(count(written, "<script"), 1u + 2u);
  EXPECT_EQ(count(written, "<script type=\"application/json\" id=\"ps-data\">"), 1u);
  EXPECT_EQ(count(written, "<script type=\"application/octet-stream\""), 2u);
}

TEST(ReportPage, TheEmbeddedScriptAndStylesAreTheirSourceFiles) {
  const std::string source = PROXSCREEN_SOURCE_DIR;
  const std::string js = script_from_parts();
  const std::string css = testing_support::slurp(source + "/src/report/page.css");
  ASSERT_FALSE(js.empty());
  ASSERT_FALSE(css.empty());
  EXPECT_TRUE(report::assets::kPageScript == js);
  EXPECT_TRUE(report::assets::kPageStyle == css);
  const std::string page = page_of(small_job());
  EXPECT_NE(page.find("<script>" + js + "</script>\n</body>\n</html>\n"), std::string::npos);
  EXPECT_NE(page.find("<style>\n" + css + "</style>"), std::string::npos);
}

TEST(ReportPage, TheViewersDataAsAClientReadsIt) {
  const synthetic::Job job = small_job();
  const std::string facts = read_back(page_of(job), true);
  if (facts.empty()) GTEST_SKIP() << report_support::kNoClients;
  EXPECT_EQ(lines_of(facts, "csp"), std::vector<std::string>{"ok"});
  EXPECT_EQ(lines_of(facts, "runnable"), std::vector<std::string>{"1 verbatim"});
  EXPECT_EQ(lines_of(facts, "json_lt"), std::vector<std::string>{"0"});  // no "<" in the data's text
  EXPECT_EQ(lines_of(facts, "order"), std::vector<std::string>{"ok"});
  EXPECT_EQ(lines_of(facts, "format"), std::vector<std::string>{"1 measure r"});
  EXPECT_EQ(lines_of(facts, "title"), std::vector<std::string>{"\"Barley & oats <2024>\""});
  EXPECT_EQ(lines_of(facts, "names"),
            std::vector<std::string>{R"(["A&B", "<x>", "O'Neil", "Ume\ufffd", "Wagga"])"});
  EXPECT_EQ(lines_of(facts, "palette"),
            std::vector<std::string>{"1536 1536 #a0a0a0 #e8e8e8 #000000 #e6007e"});
  const auto years = lines_of(facts, "year");
  ASSERT_EQ(years.size(), 2u);
  // r: no max; the similar pairs' threshold T, 0.8 unless told; 1 to 5,
  // then 1 to 3 retained; in each year one group, 1 and 2 (distances 0.05,
  // then 0.08; no other pair within 0.1); every pair of sites compared, so
  // no merge is without comparisons.
  EXPECT_EQ(years[0].substr(0, years[0].find(" leaves")),
            "1 index 1 name \"1996\" status [1, 1, 1, 1, 1] retained [1, 2, 3, 4, 5]");
  EXPECT_EQ(years[1].substr(0, years[1].find(" leaves")),
            "2 index 2 name \"1997\" status [1, 1, 1, 0, -1] retained [1, 2, 3]");
  EXPECT_NE(years[0].find("leaves ok merges 4 ok widths [1, 1, 1] max null threshold 0.8 groups [[1, 2]] uncompared []"),
            std::string::npos)
      << years[0];
  EXPECT_NE(years[1].find("leaves ok merges 2 ok widths [1, 1, 1] max null threshold 0.8 groups [[1, 2]] uncompared []"),
            std::string::npos)
      << years[1];
  EXPECT_EQ(lines_of(facts, "elim"),
            std::vector<std::string>{"2 4 1 300 30 1 2 \"fewest year comparisons (1) among the candidates, fewer than "
                                     "the 3 other locations then retained\""});

  // Every cell of each year's reduced triangle: the value as the viewer
  // holds it and the three counts as the fixture set them; an empty cell 0.
  std::map<std::string, std::string> got;
  for (const std::string& line : lines_of(facts, "cell")) {
    std::istringstream in(line);
    std::string block, a, b;
    in >> block >> a >> b;
    got[block + " " + a + " " + b] = line.substr(line.find(' ', line.find(' ', line.find(' ') + 1) + 1) + 1);
  }
  EXPECT_EQ(got.size(), 15u + 6u);
  for (std::size_t k = 0; k < job.years.size(); ++k) {
    const synthetic::Year& y = job.years[k];
    for (std::int32_t a = 1; a <= 5; ++a) {
      for (std::int32_t b = 1; b <= a; ++b) {
        if (y.status[static_cast<std::size_t>(a - 1)] != 1 || y.status[static_cast<std::size_t>(b - 1)] != 1) continue;
        const std::size_t c = synthetic::cell(a, b);
        // The value to 16 significant bits (15 of them stored), half away
        // from zero, as float32 holds it.
        int e = 0;
        const double m = std::frexp(y.values[c], &e);  // y.values[c] = m 2^e, 0.5 <= |m| < 1
        const float v = y.y[c] == 0 ? 0.0f : static_cast<float>(std::ldexp(std::round(std::ldexp(m, 16)), e - 16));
        char text[9];
        std::snprintf(text, sizeof text, "%08x", std::bit_cast<std::uint32_t>(v));
        const std::string key = std::to_string(k + 1) + " " + std::to_string(a) + " " + std::to_string(b);
        EXPECT_EQ(got[key], std::string(text) + " " + std::to_string(y.g[c]) + " " + std::to_string(y.l[c]) + " " +
                                std::to_string(y.y[c]))
            << key;
      }
    }
  }
}

TEST(ReportPage, CountsInTheFewestBytes) {
  struct Case {
    std::int32_t lo, hi, expected;
  };
  const Case cases[] = {{0, 0, 1},         {-128, 127, 1},   {-129, 0, 2},       {0, 128, 2},
                        {-32768, 32767, 2}, {0, 32768, 4},    {-32769, 0, 4},     {0, 2147483647, 4}};
  for (const Case& c : cases) EXPECT_EQ(report::count_width(c.lo, c.hi), c.expected) << c.lo << " " << c.hi;

  // A job whose counts need 2, 4 and 1 bytes, a negative year count among
  // them: every count reads back as written.
  synthetic::Job job = small_job();
  synthetic::Year& y = job.years[0];
  y.g[synthetic::cell(4, 1)] = 300;
  y.l[synthetic::cell(5, 5)] = 70000;
  y.y[synthetic::cell(2, 2)] = -1;
  const std::string facts = read_back(page_of(job), true);
  if (facts.empty()) GTEST_SKIP() << report_support::kNoClients;
  const auto years = lines_of(facts, "year");
  ASSERT_EQ(years.size(), 2u);
  EXPECT_NE(years[0].find("widths [2, 4, 1]"), std::string::npos) << years[0];
  std::size_t seen = 0;
  for (const std::string& line : lines_of(facts, "cell")) {
    if (line.rfind("1 4 1 ", 0) == 0) seen += line.ends_with(" 300 1 1");
    if (line.rfind("1 5 5 ", 0) == 0) seen += line.ends_with(" 70000 1");
    if (line.rfind("1 2 2 ", 0) == 0) seen += line.ends_with(" -1");
  }
  EXPECT_EQ(seen, 3u) << facts;
}

// SEDs over two years: the largest of year 1 is 2, of year 2 is 1. The
// static pictures share one scale from 0 to 2, so year 2's SED 1 is the
// middle of YlGnBu (#41b6c4), not its dark end.
TEST(ReportPage, TheStaticPicturesShareOneScale) {
  synthetic::Job job;
  job.sed = true;
  job.L = 3;
  job.locations = {synthetic::name8("P"), synthetic::name8("Q"), synthetic::name8("R")};
  for (int k = 1; k <= 2; ++k) {
    synthetic::Year y(3, k);
    y.name = synthetic::name8(std::to_string(2000 + k));
    job.year_names.push_back(y.name);
    for (int i = 1; i <= 3; ++i) y.set(i, i, 0.8);
    y.set(2, 1, k == 1 ? 2.0 : 1.0);
    y.set(3, 1, k == 1 ? 0.5 : 0.25);
    y.set(3, 2, k == 1 ? 1.5 : 0.75);
    y.retained = 3;
    job.years.push_back(y);
  }
  const std::string page = page_of(job);
  const auto maps = elements(page, "<svg class=\"heatmap\"", "</svg>");
  ASSERT_EQ(maps.size(), 2u);
  // The pair is named in the leaf order, row first.
  auto cell = [](std::string_view map, const std::string& fill, const std::string& value) {
    return count(map, "fill=\"" + fill + "\"><title>Q × P: SED " + value + ";") +
           count(map, "fill=\"" + fill + "\"><title>P × Q: SED " + value + ";");
  };
  EXPECT_EQ(cell(maps[1], "#41b6c4", "1"), 1u) << maps[1];
  EXPECT_EQ(cell(maps[0], "#081d58", "2"), 1u) << maps[0];
  // The diagonal, each location's own r, in a colour of its own.
  EXPECT_EQ(count(maps[1], "fill=\"#e8e8e8\""), 3u);
  EXPECT_EQ(count(page, "SED, from 0 to 2, the largest of all years"), 2u);
}

// Reads the IHDR width and height of the PNG in the first data: URI of
// `svg`, by decoding its base64 head.
std::pair<std::uint32_t, std::uint32_t> png_size(std::string_view svg) {
  const std::string_view lead = "href=\"data:image/png;base64,";
  const std::size_t at = svg.find(lead);
  if (at == std::string_view::npos) return {0, 0};
  const std::string_view b64 = svg.substr(at + lead.size(), 32);
  static constexpr std::string_view kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string bytes;
  for (std::size_t k = 0; k + 4 <= b64.size(); k += 4) {
    std::uint32_t v = 0;
    for (std::size_t j = 0; j < 4; ++j) v = v << 6 | static_cast<std::uint32_t>(kDigits.find(b64[k + j]));
    bytes += static_cast<char>(v >> 16);
    bytes += static_cast<char>(v >> 8);
    bytes += static_cast<char>(v);
  }
  auto u32 = [&](std::size_t p) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[p])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[p + 1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[p + 2])) << 8 |
           static_cast<unsigned char>(bytes[p + 3]);
  };
  return {u32(16), u32(20)};
}

TEST(ReportPage, LargeYearsBecomeSmallImages) {
  // 200 retained in a year: one pixel a cell. 900: a pixel for each block
  // of 3 x 3 cells, 300 a side; 681 the same blocks, 227 a side (the last
  // block of 3 rows holds the 681st alone).
  struct Case {
    std::int32_t locations;
    std::uint32_t side;
  };
  for (const Case c : {Case{200, 200}, Case{900, 300}, Case{681, 227}}) {
    SCOPED_TRACE(c.locations);
    const synthetic::Job job = synthetic::make_job(c.locations, 1, true, 3);
    ASSERT_EQ(c.locations, job.years[0].retained);
    const std::string page = page_of(job);
    const auto maps = elements(page, "<svg class=\"heatmap\"", "</svg>");
    ASSERT_EQ(maps.size(), 1u);
    EXPECT_EQ(count(maps[0], "<rect "), 0u);
    EXPECT_EQ(count(maps[0], "<image "), 1u);
    EXPECT_EQ(count(maps[0], "href=\"data:image/png;base64,iVBORw0KGgo"), 1u);  // the PNG signature
    EXPECT_EQ(count(maps[0], "image-rendering:pixelated"), 1u);
    EXPECT_EQ(count(maps[0], "class=\"dendro\""), 1u);
    EXPECT_EQ(png_size(maps[0]), std::make_pair(c.side, c.side));
    EXPECT_LE(c.side, static_cast<std::uint32_t>(report::kPictureSide));
  }
}

TEST(ReportPage, ManySmallYearsSwitchToImagesOnceTheCellsGrowTooMany) {
  // 60 locations a year is the largest drawn cell by cell; over 40 years
  // the page switches to images once the SVG cells pass their budget.
  const synthetic::Job job = synthetic::make_job(report::kMaxSvgLocations, 40, false, 5);
  const std::string page = page_of(job);
  const auto maps = elements(page, "<svg class=\"heatmap\"", "</svg>");
  ASSERT_EQ(maps.size(), 40u);
  EXPECT_GT(count(maps.front(), "<rect "), 0u);
  EXPECT_EQ(count(maps.back(), "<image "), 1u);
  EXPECT_LE(page.size(), 12u * 1000 * 1000);
}

TEST(ReportPage, AYearWithoutRetainedLocations) {
  synthetic::Job job = small_job();
  synthetic::Year& y2 = job.years[1];
  for (std::int32_t& s : y2.status) s = -1;
  y2.eliminations.clear();
  y2.retained = 0;
  const std::string page = page_of(job);
  EXPECT_NE(page.find("No location is retained: there is no matrix to draw."), std::string::npos);
  EXPECT_EQ(count(page, "<svg class=\"heatmap\""), 1u);
  const std::string facts = read_back(page);
  if (facts.empty()) GTEST_SKIP() << report_support::kNoClients;
  EXPECT_EQ(lines_of(facts, "cells"), (std::vector<std::string>{"1 15 deflate", "2 0 deflate"}));
  const auto years = lines_of(facts, "year");
  ASSERT_EQ(years.size(), 2u);
  EXPECT_NE(years[1].find("retained [] leaves ok merges 0 ok"), std::string::npos) << years[1];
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
  // The rest of the page is the page without warnings, but for the lines
  // handed to the viewer in its data.
  const std::string plain = page_of(small_job());
  EXPECT_EQ(plain.find("id=\"warnings\""), std::string::npos);
  EXPECT_NE(plain.find("\"warnings\":[]"), std::string::npos);
  std::string without = page;
  without.erase(page.find("<section id=\"warnings\">"), panel[0].size() + 1);
  const std::string data = "\"warnings\":[\"proxscreen: t\\u003c1>.PRX:6: warning: \\\"5,419161\\\"";
  const std::size_t at = without.find(data);
  ASSERT_NE(at, std::string::npos);
  const std::size_t last = without.find("more rows with a decimal comma in year 1 (1994)\"]", at);
  ASSERT_NE(last, std::string::npos);
  without.erase(at + 12, last + 48 - (at + 12));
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
