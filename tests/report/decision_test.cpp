// The decision the report opens with, on a job whose answer is worked out by
// hand: two sites that are twins over three years, a third and a fourth
// close in the one year the fourth was tested, and a fifth, a twin of the
// first, that the screening eliminated. The drop order, its picture and its
// mark, the similar pairs, the groups' weakest evidence and a proposed
// network; the full names wherever the page names a site; the words for a
// job of SEDs as read, a job without blocks, and what "eliminated" means
// where the word first appears. And what the writer holds against what it
// says it holds.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "report/report_support.hpp"
#include "synthetic_years.hpp"

namespace {

using report_support::count;
using report_support::elements;
using report_support::page_of;

constexpr std::int32_t kL = 5;
constexpr std::int32_t kPerYear = 30;  // genotypes a comparison, a year

// A pair's r in each year it was compared (0 for a year without).
struct PairYears {
  std::int32_t i, j;
  double r[3];
};

// The five sites over three years. 1 and 2 at r 0.97 every year; 3 with
// both at 0.5; 4 tested in the third year only, at 0.92 with 3 and 0.3 with
// 1 and 2; 5 at 0.99 with 1 every year and compared with no other, so that
// it is eliminated in every block.
const PairYears kPairs[] = {
    {2, 1, {0.97, 0.97, 0.97}}, {3, 1, {0.5, 0.5, 0.5}}, {3, 2, {0.5, 0.5, 0.5}}, {4, 1, {0, 0, 0.3}},
    {4, 2, {0, 0, 0.3}},        {4, 3, {0, 0, 0.92}},    {5, 1, {0.99, 0.99, 0.99}},
};

// Block k (1 to 3) holds the sums of years 1 to k: each cell's counts and
// its average turned back to r, as a job reads them.
synthetic::Year block_of(std::int32_t k) {
  synthetic::Year y(kL, k);
  y.name = synthetic::name8(std::to_string(2000 + k));
  auto put = [&](std::int32_t i, std::int32_t j, const double (&r)[3]) {
    double z = 0.0;
    std::int32_t n = 0, years = 0;
    for (std::int32_t t = 0; t < k; ++t) {
      if (r[t] == 0.0) continue;
      z += kPerYear * std::atanh(std::min(r[t], 0.999999));
      n += kPerYear;
      ++years;
    }
    const std::size_t c = synthetic::cell(i, j);
    y.values[c] = n > 0 ? std::tanh(z / n) : 0.0;
    y.g[c] = n, y.l[c] = years, y.y[c] = years;
  };
  for (const PairYears& p : kPairs) put(p.i, p.j, p.r);
  for (std::int32_t i = 1; i <= kL; ++i) put(i, i, {1.0, 1.0, 1.0});
  if (k < 3) {
    // 4 joins in the third year.
    for (std::int32_t j = 1; j <= kL; ++j) y.values[synthetic::cell(4, j)] = 0.0;
    for (std::int32_t j = 1; j <= kL; ++j)
      y.g[synthetic::cell(4, j)] = y.l[synthetic::cell(4, j)] = y.y[synthetic::cell(4, j)] = 0;
    y.status[3] = -1;
  }
  y.status[4] = 0;
  // 3 had fewer year comparisons but was passed over for 1, held then.
  y.eliminations.push_back(synthetic::elimination(5, 30 * k, k, 2, 3, k < 3 ? 4 : 5, true, 5, 1, 1, 3, 1, 1, 100));
  for (std::int32_t i = 1; i <= kL; ++i) {
    const auto a = static_cast<std::size_t>(i - 1);
    if (y.status[a] != 1) continue;
    for (std::int32_t j = 1; j <= kL; ++j)
      if (j != i && y.status[static_cast<std::size_t>(j - 1)] == 1) y.g_com[a] += y.g[synthetic::cell(i, j)];
    y.y_com[a] = y.l_com[a] = 1;
  }
  y.retained = k < 3 ? 3 : 4;
  return y;
}

synthetic::Job twins_job() {
  synthetic::Job job;
  job.title = "Twins";
  job.L = kL;
  for (const char* code : {"Alpha St", "Beta Fie", "Gamma <V", "Delta Fa", "Epsilon "})
    job.locations.push_back(synthetic::name8(code));
  for (int g = 0; g < 4; ++g) job.genotypes.push_back(synthetic::name8("G" + std::to_string(g + 1)));
  for (std::int32_t k = 1; k <= 3; ++k) {
    job.years.push_back(block_of(k));
    job.year_names.push_back(job.years.back().name);
  }
  return job;
}

const std::vector<std::string> kFullNames = {"Alpha Station North", "Beta Field", "Gamma <Valley>", "Delta Farm",
                                             "Epsilon Plot"};

// The page's setting with the full names beside the job.
report_support::PageSetting with_names() {
  report_support::PageSetting s;
  s.full_names = kFullNames;
  return s;
}

// The value of attribute `name` in the start tag at the beginning of `tag`.
std::string attr(std::string_view tag, std::string_view name) {
  const std::string key = " " + std::string(name) + "=\"";
  const std::size_t at = tag.find(key);
  if (at == std::string_view::npos || at > tag.find('>')) return {};
  const std::size_t from = at + key.size();
  return std::string(tag.substr(from, tag.find('"', from) - from));
}

// The lower end of the 95 % interval, from the definition.
double low_of(double r, int n, int c) { return std::tanh(std::atanh(r) - 1.96 / std::sqrt(n - 3.0 * c)); }

std::string fixed3(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", v);
  return text;
}

TEST(ReportDecision, DropOrderWorkedOutByHand) {
  const std::string page = page_of(twins_job(), {}, with_names());
  const auto decision = elements(page, "<section id=\"decision\">", "\n</section>");
  ASSERT_EQ(decision.size(), 1u);
  const std::string_view d = decision[0];
  // Step 1: 1 and 2 each cover the other at 0.97, 3 and 4 at 0.92: either
  // of the twins leaves (3 + 0.97) / 4, and of the two, whose g_com are the
  // same, the higher number goes. Step 2: dropping 3 or 4 leaves
  // (2 + 0.92 + 0.97) / 4 = 0.9725 and 1 only 0.75; 4 has the smaller g_com
  // (30 against 210), and its one year with 3 is no similar pair. Step 3:
  // of 1 and 3, dropping 1 leaves (1 + 0.5 + 0.5 + 0.92) / 4 = 0.73.
  struct Step {
    std::int32_t site, nearest, kept;
    double coverage, smallest;
    const char* similar;
  };
  const Step steps[] = {{2, 1, 3, 3.97 / 4, 0.97, "yes"}, {4, 3, 2, 3.89 / 4, 0.92, "no"}, {1, 3, 1, 2.92 / 4, 0.5, "no"}};
  const auto bands = elements(d, "<rect ", "</rect>");
  const auto rows = elements(d, "<tr data-step=", "</tr>");
  ASSERT_EQ(bands.size(), 3u);
  ASSERT_EQ(rows.size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k + 1);
    const Step& s = steps[k];
    EXPECT_EQ(attr(bands[k], "data-step"), std::to_string(k + 1));
    EXPECT_EQ(attr(bands[k], "data-loc"), std::to_string(s.site));
    EXPECT_EQ(attr(bands[k], "data-kept"), std::to_string(s.kept));
    EXPECT_NEAR(std::strtod(attr(bands[k], "data-coverage").c_str(), nullptr), s.coverage, 1e-12);
    EXPECT_NEAR(std::strtod(attr(bands[k], "data-smallest").c_str(), nullptr), s.smallest, 1e-12);
    EXPECT_EQ(attr(rows[k], "data-pair"), std::to_string(std::min(s.site, s.nearest)) + " " +
                                              std::to_string(std::max(s.site, s.nearest)));
    EXPECT_NE(rows[k].find("<td>" + std::string(s.similar) + "</td>"), std::string_view::npos) << rows[k];
    char covers[80];
    std::snprintf(covers, sizeof covers, "<td class=\"n\">%d</td><td class=\"n\">%.4f</td><td class=\"n\">%.4f</td></tr>",
                  s.kept, s.coverage, s.smallest);
    EXPECT_NE(rows[k].find(covers), std::string_view::npos) << rows[k];
  }
  // Step 1's pair over three years: r 0.97 of 90 genotype and 3 location
  // comparisons.
  EXPECT_NE(rows[0].find("<td class=\"n\">0.970</td><td class=\"n\">[" + fixed3(low_of(0.97, 90, 3))),
            std::string_view::npos)
      << rows[0];
  // The mark at step 2, the first site dropped without a similar site kept;
  // the words name the one that can go and the one that cannot.
  EXPECT_NE(d.find("step 2: the first site dropped that is not similar to a kept site"), std::string_view::npos);
  const auto summary = elements(d, "<p id=\"decision-summary\">", "</p>");
  ASSERT_EQ(summary.size(), 1u);
  EXPECT_NE(summary[0].find("One site can go, the first of the drop order: <span data-loc=\"2\">Beta Field (2)</span>, "
                            "similar to a site kept when it is dropped. Keeping 3 of 4 sites leaves a coverage of "
                            "0.9925 and a smallest cover of 0.9700."),
            std::string_view::npos)
      << summary[0];
  EXPECT_NE(summary[0].find(" From step 2 on (<span data-loc=\"4\">Delta Farm (4)</span>) the site dropped has no "
                            "similar site kept."),
            std::string_view::npos)
      << summary[0];
}

TEST(ReportDecision, SimilarPairsGroupsAndAProposedNetwork) {
  report_support::PageSetting setting = with_names();
  setting.keep = sites::KeepRequest{"kept.txt", {"1", "Gamma <V"}};
  const std::string page = page_of(twins_job(), {}, setting);
  const auto decision = elements(page, "<section id=\"decision\">", "\n</section>");
  ASSERT_EQ(decision.size(), 1u);
  const std::string_view d = decision[0];
  // Similar: (1, 5) at 0.99 and (1, 2) at 0.97, each over three years and
  // the same r whichever year is left out; 5 is eliminated, which the
  // pair's own cell does not care about. (3, 4) has one year.
  const auto pairs = elements(d, "<table class=\"similar\"", "</table>");
  ASSERT_EQ(pairs.size(), 1u);
  const auto listed = elements(pairs[0], "<tr data-pair=", "</tr>");
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(attr(listed[0], "data-pair"), "1 5");
  EXPECT_NE(listed[0].find("<td class=\"n\">0.990</td><td class=\"n\">[" + fixed3(low_of(0.99, 90, 3)) + ", "),
            std::string_view::npos)
      << listed[0];
  // Similar since block 2: in the first, one year of comparisons is none to
  // leave out.
  EXPECT_NE(listed[0].find("<td class=\"n\">90</td><td class=\"n\">3</td><td class=\"n\">0.990</td><td class=\"n\">2</td>"
                           "<td>not both</td>"),
            std::string_view::npos)
      << listed[0];
  EXPECT_EQ(attr(listed[1], "data-pair"), "1 2");
  EXPECT_NE(listed[1].find("<td>both</td>"), std::string_view::npos);
  EXPECT_NE(d.find("2 pairs of the last block are similar, 1 of them between two retained sites."), std::string_view::npos);
  // The groups: the twins over three years; 3 and 4 on their one year.
  const auto groups = elements(d, "<table class=\"group-evidence\"", "</table>");
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_NE(groups[0].find("its pair compared, over 3 years</td>"), std::string_view::npos) << groups[0];
  EXPECT_NE(groups[0].find("<td class=\"warn\">its pair compared, over 1 year: it rests on one year</td>"),
            std::string_view::npos)
      << groups[0];
  // Keeping 1 and 3: 2 covered by 1 at 0.97, similar; 4 by 3 at 0.92, not.
  const auto keep = elements(d, "<table class=\"keep\"", "</table>");
  ASSERT_EQ(keep.size(), 1u);
  EXPECT_NE(d.find("2 sites kept of 4 retained: coverage 0.9725, smallest cover 0.9200."), std::string_view::npos);
  const auto kept = elements(keep[0], "<tr data-pair=", "</tr>");
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(attr(kept[0], "data-pair"), "1 2");
  EXPECT_NE(kept[0].find("<td>yes</td>"), std::string_view::npos);
  EXPECT_EQ(attr(kept[1], "data-pair"), "3 4");
  EXPECT_NE(kept[1].find("<td class=\"n\">0.920</td>"), std::string_view::npos);
  EXPECT_NE(kept[1].find("<td>no</td>"), std::string_view::npos);
}

TEST(ReportDecision, ComesFirstAndExplainsEliminatedWhereTheWordFirstAppears) {
  const std::vector<std::string> warned = {"proxscreen: t.PRX:2: warning: a site was eliminated, said before the title"};
  const std::string page = page_of(twins_job(), {warned, {}}, with_names());
  const std::size_t title = page.find("<h1>Twins</h1>\n");
  ASSERT_NE(title, std::string::npos);
  EXPECT_LT(page.find("<section id=\"warnings\">"), title);
  const std::string open = "<section id=\"decision\">";
  EXPECT_EQ(page.compare(title + 15, open.size(), open), 0) << page.substr(title, 80);
  // The first "eliminated" after the title carries its meaning.
  std::string lower = page.substr(title);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::size_t first = lower.find("eliminated");
  ASSERT_NE(first, std::string::npos);
  const std::string meaning = "eliminated (dropped for missing comparisons, not for being redundant)";
  EXPECT_EQ(lower.compare(first, meaning.size(), meaning), 0) << page.substr(title + first - 60, 200);
}

TEST(ReportDecision, FullNamesWhereverThePageNamesASite) {
  const std::string page = page_of(twins_job(), {}, with_names());
  // The codes of the NAQ file only inside the full names they are cut
  // from (the escaped "<" keeps "Gamma <V" out of the page's text).
  EXPECT_EQ(count(page, "Alpha St"), count(page, "Alpha Station North"));
  EXPECT_EQ(count(page, "Beta Fie"), count(page, "Beta Field"));
  EXPECT_EQ(count(page, "Epsilon"), count(page, "Epsilon Plot"));
  EXPECT_EQ(count(page, "Gamma &lt;V"), count(page, "Gamma &lt;Valley&gt;"));
  EXPECT_GT(count(page, "Gamma &lt;Valley&gt;"), 0u);
  // The viewer's names, the grid's labels, the heatmap's titles and the
  // reason of an elimination, which names two sites.
  EXPECT_NE(page.find("\"locations\":[\"Alpha Station North\",\"Beta Field\",\"Gamma \\u003cValley>\",\"Delta Farm\","
                      "\"Epsilon Plot\"]"),
            std::string::npos);
  EXPECT_NE(page.find(">Epsilon Plot (5)</text>"), std::string::npos);
  // One static heatmap a year, each with the pair at r 0.97.
  EXPECT_EQ(count(page, "<title>Beta Field × Alpha Station North: r 0.970;") +
                count(page, "<title>Alpha Station North × Beta Field: r 0.970;"),
            3u);
  EXPECT_NE(page.find("Gamma &lt;Valley&gt; (3) had fewer (1) but was passed over, its genotype comparisons being more "
                      "than the 100 of Alpha Station North (1)"),
            std::string::npos);
}

TEST(ReportDecision, WhatThePageSaysWhereThereIsNoDecision) {
  struct Case {
    const char* what;
    matrices::Options options;
    sites::EvidenceSettings evidence;
    std::vector<const char*> said;
  };
  sites::EvidenceSettings with_d;
  with_d.similar_sed = 0.95;
  const Case cases[] = {
      {"SEDs as read, no threshold", {'W', 'S', 'C', 'N'}, {},
       {"No drop order: the values are SEDs as read, which have no r", "no pair is judged similar. With --similar-sed D"}},
      {"SEDs as read with --similar-sed",
       {'W', 'S', 'C', 'N'},
       with_d,
       {"No drop order: the values are SEDs as read", "its SED is at most 0.95 (--similar-sed)",
        "pairs of the last block are similar"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    report_support::PageSetting setting;
    setting.options = c.options;
    setting.evidence = c.evidence;
    const std::string page = page_of(twins_job(), {}, setting);
    const auto decision = elements(page, "<section id=\"decision\">", "\n</section>");
    ASSERT_EQ(decision.size(), 1u);
    for (const char* s : c.said) EXPECT_NE(decision[0].find(s), std::string_view::npos) << s << "\n" << decision[0];
    EXPECT_EQ(count(decision[0], "<svg"), 0u);
  }
  synthetic::Job none = twins_job();
  none.years.clear();
  const std::string page = page_of(none);
  EXPECT_NE(page.find("The job has no year block: there is no evidence to decide on."), std::string::npos);
}

TEST(ReportDecision, HeldWithinWhatTheWriterSaysItHolds) {
  struct Case {
    std::int32_t locations, years;
  };
  for (const Case c : {Case{5, 3}, Case{150, 6}, Case{400, 3}}) {
    SCOPED_TRACE(c.locations);
    const synthetic::Job job = c.locations == 5 ? twins_job() : synthetic::make_job(c.locations, c.years, true, 4);
    std::int64_t held = 0, bound = 0;
    report_support::PageSetting setting;
    setting.held = &held;
    setting.bound = &bound;
    page_of(job, {}, setting);
    EXPECT_GT(held, 0);
    EXPECT_LE(held, bound);
    // Every block's compressed cells are kept: the bound grows with the
    // years of the job.
    record::OutStream html(record::Role::Report, 4096);
    const report::Writer w(html);
    const matrices::Dimensions more = matrices::dimensions(2 * c.years, c.locations, 20, 1, 2 * c.years);
    EXPECT_GT(w.memory_bytes(more), bound);
  }
}

}  // namespace
