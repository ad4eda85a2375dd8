// The report opened by a real browser: headless Chromium from the
// distribution parses a generated page (its DOM holds a heatmap a year with
// a cell per pair of retained locations, their names, and the status grid)
// and draws it (the screenshot is not blank). One browser start a check.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <vector>
#include <string>
#ifndef _WIN32
#include <unistd.h>
#endif

#include "report/report_support.hpp"
#include "report/page_text.hpp"
#include "synthetic_years.hpp"
#include "support/support.hpp"

namespace {

using report_support::count;
using report_support::elements;

// 30 locations over three years: the last sixth join one a year, some
// eliminated in their first year.
synthetic::Job browser_job() { return synthetic::make_job(30, 3, false, 11); }

// Why no browser can be run here; empty when one can.
std::string no_browser() {
#ifdef _WIN32
  return report_support::kNoClients;
#else
  if (::access(report_support::kChromium, X_OK) != 0)
    return std::string(report_support::kChromium) + " is not installed (Debian package chromium)";
  return {};
#endif
}

// Runs headless Chromium on the page with the given action; its own profile
// in `dir`, no network services, at most 60 s.
int chromium(const testing_support::TempDir& dir, const std::string& page, const std::string& action) {
  return report_support::shell(std::string("timeout 60 ") + report_support::kChromium +
                               " --headless --no-sandbox --disable-gpu --disable-background-networking"
                               " --disable-component-update --disable-sync --no-first-run --user-data-dir=" +
                               dir.file("profile") + " " + action + " file://" + page + " 2>" +
                               dir.file("chromium.err"));
}

// What a screenshot shows: its size, its distinct colours and the share of
// its pixels that are not white.
struct Shot {
  int w = 0, h = 0, distinct = 0;
  double inked = 0;
};

Shot read_shot(const testing_support::TempDir& dir, const std::string& png) {
  // Distinct colours and the share of pixels that are not white, read with
  // PIL when it is there and otherwise by inflating and unfiltering the PNG.
  dir.write("colours.py",
             "import sys, struct, zlib\n"
             "path = sys.argv[1]\n"
             "try:\n"
             "    from PIL import Image\n"
             "    im = Image.open(path).convert('RGB')\n"
             "    w, h = im.size\n"
             "    px = list(im.getdata())\n"
             "except ImportError:\n"
             "    data = open(path, 'rb').read()\n"
             "    pos, idat = 8, b''\n"
             "    while pos < len(data):\n"
             "        n, = struct.unpack('>I', data[pos:pos + 4])\n"
             "        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + n]\n"
             "        if kind == b'IHDR': w, h, depth, ctype = struct.unpack('>IIBB', body[:10])\n"
             "        if kind == b'IDAT': idat += body\n"
             "        pos += 12 + n\n"
             "    bpp = {2: 3, 6: 4}[ctype]\n"
             "    raw, stride, prev, px = zlib.decompress(idat), w * bpp, bytearray(w * bpp), []\n"
             "    for y in range(h):\n"
             "        f, row = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])\n"
             "        for i in range(stride):\n"
             "            a = row[i - bpp] if i >= bpp else 0\n"
             "            b = prev[i]\n"
             "            c = prev[i - bpp] if i >= bpp else 0\n"
             "            if f == 1: row[i] = (row[i] + a) & 255\n"
             "            elif f == 2: row[i] = (row[i] + b) & 255\n"
             "            elif f == 3: row[i] = (row[i] + (a + b) // 2) & 255\n"
             "            elif f == 4:\n"
             "                p = a + b - c; pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)\n"
             "                row[i] = (row[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255\n"
             "        px += [tuple(row[i:i + 3]) for i in range(0, stride, bpp)]\n"
             "        prev = row\n"
             "print(w, h, len(set(px)), sum(p != (255, 255, 255) for p in px) / len(px))\n");
  EXPECT_EQ(report_support::shell(std::string(report_support::kPython) + " " + dir.file("colours.py") + " " +
                                  png + " > " + dir.file("colours.txt")),
            0);
  std::istringstream in(dir.read("colours.txt"));
  Shot s;
  in >> s.w >> s.h >> s.distinct >> s.inked;
  return s;
}

class ReportBrowser : public testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = no_browser(); !why.empty()) GTEST_SKIP() << why;
    dir_.write("report.html", report_support::page_of(job_));
  }
  const synthetic::Job job_ = browser_job();
  testing_support::TempDir dir_;
};

TEST_F(ReportBrowser, DomHoldsHeatmapsNamesAndTheGrid) {
  ASSERT_EQ(chromium(dir_, dir_.file("report.html"), "--dump-dom > " + dir_.file("dom.html")), 0)
      << dir_.read("chromium.err");
  const std::string dom = dir_.read("dom.html");
  ASSERT_FALSE(dom.empty()) << dir_.read("chromium.err");

  const auto maps = elements(dom, "<svg class=\"heatmap\"", "</svg>");
  ASSERT_EQ(maps.size(), job_.years.size());
  for (std::size_t k = 0; k < maps.size(); ++k) {
    const synthetic::Year& y = job_.years[k];
    const auto m = static_cast<std::size_t>(y.retained);
    EXPECT_EQ(count(maps[k], "<rect "), m * (m + 1) / 2) << "year " << k + 1;
    // Every retained location is named beside the diagonal; no other is.
    for (std::int32_t i = 1; i <= job_.L; ++i) {
      std::string label(1, '>');
      label += record::trim_blanks(job_.locations[static_cast<std::size_t>(i - 1)]);
      label += "</text>";
      EXPECT_EQ(count(maps[k], label), y.status[static_cast<std::size_t>(i - 1)] == 1 ? 1u : 0u)
          << "year " << k + 1 << " location " << i;
    }
  }
  const auto grids = elements(dom, "<svg class=\"grid\"", "</svg>");
  ASSERT_EQ(grids.size(), 1u);
  EXPECT_EQ(count(grids[0], "<rect "), static_cast<std::size_t>(job_.L) * job_.years.size());
  EXPECT_EQ(dom.find("http://"), std::string::npos);
  EXPECT_EQ(dom.find("https://"), std::string::npos);
}

TEST_F(ReportBrowser, ScreenshotIsNotBlank) {
  ASSERT_EQ(chromium(dir_, dir_.file("report.html"),
                     "--screenshot=" + dir_.file("shot.png") + " --window-size=1280,2000 >/dev/null"),
            0)
      << dir_.read("chromium.err");
  ASSERT_TRUE(dir_.exists("shot.png")) << dir_.read("chromium.err");
  const Shot shot = read_shot(dir_, dir_.file("shot.png"));
  const int w = shot.w, h = shot.h, distinct = shot.distinct;
  const double inked = shot.inked;
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 2000);
  // Text, the grid's three statuses and the heatmap's shades.
  EXPECT_GE(distinct, 50);
  EXPECT_GT(inked, 0.05);
}

// A job that warned: the browser shows its warning lines first, as text
// (the markup of a name is no markup), before the title.
TEST_F(ReportBrowser, WarningsPanelComesFirst) {
  const std::vector<std::string> lines = {
      "proxscreen: a<b>.PRX:6: warning: \"5,419161\" reads as the two values 5 and 419161: a decimal comma? Numbers "
      "take a point (row 3 of the proximities (PII), year 1 (Y01))",
      "proxscreen: a<b>.PRX:6: warning: year 1 (Y01): SED -0.25 below 0 in cell (3,1) & 1 more cell"};
  dir_.write("warned.html", report_support::page_of(job_, {lines, {}}));
  ASSERT_EQ(chromium(dir_, dir_.file("warned.html"), "--dump-dom > " + dir_.file("dom.html")), 0)
      << dir_.read("chromium.err");
  const std::string dom = dir_.read("dom.html");
  ASSERT_FALSE(dom.empty()) << dir_.read("chromium.err");
  const std::size_t panel = dom.find("<section id=\"warnings\">");
  ASSERT_NE(panel, std::string::npos) << dom.substr(0, 400);
  EXPECT_LT(panel, dom.find("<h1>"));
  const auto sections = elements(dom, "<section id=\"warnings\">", "</section>");
  ASSERT_EQ(sections.size(), 1u);
  EXPECT_EQ(count(sections[0], "<li>"), lines.size());
  // As parsed and serialised again: text, with < and & as references.
  EXPECT_NE(sections[0].find("<code>proxscreen: a&lt;b&gt;.PRX:6: warning: \"5,419161\" reads as the two values"),
            std::string::npos)
      << sections[0];
  EXPECT_NE(sections[0].find("below 0 in cell (3,1) &amp; 1 more cell</code>"), std::string::npos) << sections[0];
  EXPECT_EQ(dom.find("<b>"), std::string::npos);
}

// The example job's own report, written by the program: three years, six
// locations; 1994 retains Wagga, Narrabri, Moree and Horsham (Rosewort has
// no comparisons, Esperanc is eliminated), 1995 and 1996 retain all six.
TEST(ExampleReportInBrowser, DomAndScreenshot) {
  if (const std::string why = no_browser(); !why.empty()) GTEST_SKIP() << why;
  const std::string source = PROXSCREEN_SOURCE_DIR;
  testing_support::TempDir dir;
  dir.write("trial.PRX", testing_support::slurp(source + "/examples/trial.PRX"));
  dir.write("trial.NAQ", testing_support::slurp(source + "/examples/trial.NAQ"));
  testing_support::RunOptions o;
  o.args = {"--report"};
  ASSERT_EQ(testing_support::run_program(dir.path(), "Y\ntrial\n", o).status, 0);

  ASSERT_EQ(chromium(dir, dir.file("trial.html"), "--dump-dom > " + dir.file("dom.html")), 0)
      << dir.read("chromium.err");
  const std::string dom = dir.read("dom.html");
  const char* const names[] = {"Wagga", "Narrabri", "Moree", "Horsham", "Rosewort", "Esperanc"};
  const std::vector<std::vector<bool>> retained = {
      {true, true, true, true, false, false}, std::vector<bool>(6, true), std::vector<bool>(6, true)};
  const auto maps = elements(dom, "<svg class=\"heatmap\"", "</svg>");
  ASSERT_EQ(maps.size(), 3u);
  for (std::size_t k = 0; k < maps.size(); ++k) {
    SCOPED_TRACE("year " + std::to_string(k + 1));
    const std::size_t m = static_cast<std::size_t>(std::count(retained[k].begin(), retained[k].end(), true));
    EXPECT_EQ(count(maps[k], "<rect "), m * (m + 1) / 2);
    // The measure is SED: the diagonal, each location's own r, is drawn
    // apart from the scale, one cell a retained location.
    EXPECT_EQ(count(maps[k], "fill=\"#e8e8e8\""), m);
    for (std::size_t i = 0; i < 6; ++i)
      EXPECT_EQ(count(maps[k], std::string(">") + names[i] + "</text>"), retained[k][i] ? 1u : 0u) << names[i];
  }
  const auto grids = elements(dom, "<svg class=\"grid\"", "</svg>");
  ASSERT_EQ(grids.size(), 1u);
  EXPECT_EQ(count(grids[0], "<rect "), 6u * 3u);
  EXPECT_EQ(count(grids[0], "class=\"sn\""), 1u);  // Rosewort in 1994
  EXPECT_EQ(count(grids[0], "class=\"se\""), 1u);  // Esperanc in 1994

  ASSERT_EQ(chromium(dir, dir.file("trial.html"),
                     "--screenshot=" + dir.file("shot.png") + " --window-size=1280,2000 >/dev/null"),
            0)
      << dir.read("chromium.err");
  ASSERT_TRUE(dir.exists("shot.png")) << dir.read("chromium.err");
  const Shot shot = read_shot(dir, dir.file("shot.png"));
  EXPECT_EQ(shot.w, 1280);
  EXPECT_GE(shot.distinct, 50);
  EXPECT_GT(shot.inked, 0.05);
}

// The example job with a decimal comma (5,419161 for 5.419161 in year 1994):
// the program's report opens with every line the run wrote on standard
// error, in the browser as there.
TEST(ExampleReportInBrowser, AWarnedJobOpensWithItsWarnings) {
  if (const std::string why = no_browser(); !why.empty()) GTEST_SKIP() << why;
  const std::string source = PROXSCREEN_SOURCE_DIR;
  std::string prx = testing_support::slurp(source + "/examples/trial.PRX");
  const std::size_t at = prx.find("\n5.419161 ");
  ASSERT_NE(at, std::string::npos);
  prx[at + 2] = ',';
  testing_support::TempDir dir;
  dir.write("trial.PRX", prx);
  dir.write("trial.NAQ", testing_support::slurp(source + "/examples/trial.NAQ"));
  testing_support::RunOptions o;
  o.args = {"--report", "--strict", "trial"};
  const testing_support::RunResult r = testing_support::run_program(dir.path(), "", o);
  ASSERT_EQ(r.status, 4) << r.err;
  std::vector<std::string> err;
  for (std::size_t p = 0, lf; (lf = r.err.find('\n', p)) != std::string::npos; p = lf + 1) err.push_back(r.err.substr(p, lf - p));
  ASSERT_GE(err.size(), 3u) << r.err;  // the cut name, the comma, the SEDs below 0

  ASSERT_EQ(chromium(dir, dir.file("trial.html"), "--dump-dom > " + dir.file("dom.html")), 0)
      << dir.read("chromium.err");
  const std::string dom = dir.read("dom.html");
  const auto panel = elements(dom, "<section id=\"warnings\">", "</section>");
  ASSERT_EQ(panel.size(), 1u) << dom.substr(0, 400);
  EXPECT_LT(dom.find("<section id=\"warnings\">"), dom.find("<h1>"));
  const auto items = elements(panel[0], "<li><code>", "</code></li>");
  ASSERT_EQ(items.size(), err.size());
  for (std::size_t k = 0; k < err.size(); ++k) {
    const std::string_view item = items[k].substr(10, items[k].size() - 10 - 12);
    EXPECT_EQ(item, err[k]);
  }
}

}  // namespace
