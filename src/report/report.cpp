#include "report/report.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include "matrices/triangle.hpp"
#include "report/colours.hpp"
#include "report/option_words.hpp"
#include "report/png.hpp"
#include "report/text.hpp"
#include "sites/close_pairs.hpp"
#include "sites/clustering.hpp"
#include "sites/groups.hpp"
#include "sites/reasons.hpp"

namespace report {

using sites::ClosePair;
using sites::ClosePairs;
using sites::Dendrogram;
using sites::has_value;
using sites::Merge;

namespace {

// Hover titles in every cell cost about 100 bytes a cell; past this much SVG
// heatmap text the remaining years draw their heatmaps as images, so that a
// job of many mid-sized years stays a file that mails and opens quickly.
constexpr std::size_t kSvgHeatmapBudget = 12'000'000;
// At most this many close pairs are listed; the page says how many there are.
constexpr std::size_t kMaxPairsListed = 500;
// Label text in the figures is 12 px; names closer than this are thinned.
constexpr int kLabelPitch = 13;

// Location status in a year as the grid draws it: order of elimination from
// 1, or one of these.
constexpr std::int32_t kRetained = 0;
constexpr std::int32_t kNoComparisons = -1;
constexpr std::int32_t kEliminatedUnlisted = -2;  // status 0 without an elimination record

constexpr std::string_view kStyle = R"(<style>
body{font:15px/1.45 system-ui,-apple-system,"Segoe UI",Roboto,"Noto Sans","DejaVu Sans",sans-serif;color:#1f2328;background:#fff;margin:0 auto;padding:20px 28px 48px;max-width:1500px}
h1{font-size:1.7em;margin:.2em 0 .4em}
h2{font-size:1.3em;margin:2.2em 0 .5em;padding-bottom:.2em;border-bottom:1px solid #d0d7de}
h3{font-size:1.05em;margin:1.4em 0 .4em}
p{margin:.4em 0;max-width:70em}
.note{color:#57606a}
table{border-collapse:collapse;margin:.5em 0;font-size:14px}
th,td{padding:3px 10px;border-bottom:1px solid #e5e7eb;text-align:left}
th{background:#f6f8fa;font-weight:600}
td.n,th.n{text-align:right;font-variant-numeric:tabular-nums}
a{color:#0550ae}
svg{display:block;margin:.6em 0}
svg text{font-size:12px;fill:#1f2328}
.fig{overflow-x:auto}
.sr{fill:#56b4e9}.se{fill:#e69f00}.sn{fill:#e4e4e4}
.sw{display:inline-block;width:.9em;height:.9em;vertical-align:-.1em;margin:0 .3em 0 .9em;border:1px solid #999}
.dendro{fill:none;stroke:#444;stroke-width:1}
details{margin:.4em 0}
summary{cursor:pointer;color:#57606a}
</style>
)";

std::string display_name(std::string_view name, std::int32_t number) {
  const std::string_view t = record::trim_blanks(name);
  if (!t.empty()) return escaped(t);
  std::string out(1, '#');
  append_int(out, number);
  return out;
}

std::string ordinal(std::int32_t k) {
  const int last2 = k % 100, last = k % 10;
  const char* suffix = (last2 >= 11 && last2 <= 13) ? "th" : last == 1 ? "st" : last == 2 ? "nd" : last == 3 ? "rd" : "th";
  return std::to_string(k) + suffix;
}

void num(std::string& out, double v, int decimals = 1) { append_fixed(out, v, decimals); }

// A value as the page shows it: r with three decimals, SED with four digits.
void append_value(std::string& out, double v, bool sed) {
  if (sed)
    append_general(out, v, 4);
  else
    append_fixed(out, v, 3);
}

struct Scale {
  bool sed = false;
  double max = 1.0;  // SED: the year's largest value
  // Where a value falls on the scale, from 0 to 1.
  double position(double v) const { return sed ? v / max : (v + 1.0) / 2.0; }
  Rgb at(double t) const { return sed ? sequential(t) : diverging(2.0 * t - 1.0); }
  Rgb colour(double v) const { return sed ? sequential(v / max) : diverging(v); }
};

// Shades of a scale in an image: fine enough that no step shows, few enough
// that deflate finds repeats; an odd count puts r = 0 on a shade of its own.
constexpr int kShades = 1021;

// What is kept of a year until the page is written.
struct YearKept {
  std::int32_t year = 0;
  std::string name;  // escaped, for headings and the grid
  std::vector<std::int32_t> state;  // per location: kRetained, kNoComparisons, order, ...
  std::vector<screening::Elimination> eliminations;
  std::int32_t retained = 0, eliminated = 0, no_comparisons = 0;
  double threshold = 0.0;  // of the close pairs
};

}  // namespace

struct Writer::State {
  const matrices::JobFacts& job;
  bool sed = false;  // the measure: SEDs, or r
  std::string title;  // escaped
  std::int32_t maxl = 0;
  std::vector<std::string> names;  // escaped, by location number - 1
  std::vector<YearKept> years;
  std::string sections;
  std::size_t svg_heatmap_bytes = 0;
  ClosePairs close;

  State(const matrices::JobFacts& facts)
      : job(facts),
        sed(facts.options.measure() == matrices::Measure::Sed),
        title(escaped(record::trim_blanks(facts.title))),
        maxl(facts.dims.maxl),
        close(facts.dims.maxl, sed) {
    names.reserve(static_cast<std::size_t>(std::max(maxl, 0)));
    for (std::int32_t i = 1; i <= maxl; ++i) {
      const auto k = static_cast<std::size_t>(i - 1);
      names.push_back(display_name(k < facts.locations.size() ? std::string_view(facts.locations[k].data(), 8) : "", i));
    }
  }

  const std::string& name(std::int32_t loc) const { return names[static_cast<std::size_t>(loc - 1)]; }
  std::string measure() const { return sed ? "SED" : "r"; }

  void heatmap(std::string& out, const screening::ScreenedYear& y, const std::vector<std::int32_t>& retained,
               std::size_t id);
  void eliminations(std::string& out, const screening::ScreenedYear& y);
  void legend(std::string& out, const Scale& scale);

  std::string head(std::string_view warnings) const;
  std::string grid() const;
  std::string pairs() const;
};

namespace {

// The year's retained locations clustered: the order of the heatmap rows and
// the merges of the dendrogram.
Dendrogram cluster(const screening::ScreenedYear& y, const std::vector<std::int32_t>& retained, bool sed) {
  sites::Closeness measure;
  measure.sed = sed;
  std::vector<double> d;
  sites::block_distances(y, measure, retained, d);
  return sites::average_linkage(static_cast<std::int32_t>(retained.size()), d);
}

// The dendrogram as one path, root at the left, leaves at `right` beside the
// heatmap rows they label.
void dendrogram(std::string& out, const Dendrogram& tree, double right, double width, double top, double pitch) {
  const std::size_t n = tree.leaves.size();
  if (n < 2) return;
  std::vector<double> xs(2 * n - 1, right), ys(2 * n - 1, 0.0);
  for (std::size_t p = 0; p < n; ++p) ys[static_cast<std::size_t>(tree.leaves[p])] = top + (static_cast<double>(p) + 0.5) * pitch;
  const double hmax = tree.merges.back().height > 0 ? tree.merges.back().height : 1.0;
  out += "<path class=\"dendro\" d=\"";
  for (std::size_t k = 0; k < tree.merges.size(); ++k) {
    const Merge& mg = tree.merges[k];
    const auto a = static_cast<std::size_t>(mg.a), b = static_cast<std::size_t>(mg.b);
    const double x = right - width * std::clamp(mg.height / hmax, 0.0, 1.0);
    xs[n + k] = x;
    ys[n + k] = (ys[a] + ys[b]) / 2;
    out += 'M';
    num(out, xs[a]);
    out += ' ';
    num(out, ys[a]);
    out += 'H';
    num(out, x);
    out += 'V';
    num(out, ys[b]);
    out += 'H';
    num(out, xs[b]);
  }
  out += "\"><title>Average-linkage clustering of the retained locations</title></path>\n";
}

}  // namespace

void Writer::State::legend(std::string& out, const Scale& scale) {
  constexpr int kSteps = 40, kStepW = 6, kBarH = 14, kLeft = 12, kBarTop = 20;
  const int bar = kSteps * kStepW;
  out += "<svg class=\"legend\" width=\"";
  append_int(out, kLeft + bar + 150);
  out += "\" height=\"56\" role=\"img\" aria-label=\"colour scale\">\n<text x=\"";
  append_int(out, kLeft);
  out += "\" y=\"13\" font-weight=\"600\">";
  out += scale.sed ? "SED, from 0 to the year's largest" : "r, on the fixed scale from −1 to 1";
  out += "</text>\n";
  for (int k = 0; k < kSteps; ++k) {
    const double t = (k + 0.5) / kSteps;
    out += "<rect x=\"";
    append_int(out, kLeft + k * kStepW);
    out += "\" y=\"";
    append_int(out, kBarTop);
    out += "\" width=\"";
    append_int(out, kStepW);
    out += "\" height=\"";
    append_int(out, kBarH);
    out += "\" fill=\"";
    append_hex(out, scale.at(t));
    out += "\"/>";
  }
  out += '\n';
  for (int k = 0; k <= 4; ++k) {
    const double v = scale.sed ? scale.max * k / 4.0 : -1.0 + k / 2.0;
    out += "<text x=\"";
    append_int(out, kLeft + bar * k / 4);
    out += "\" y=\"";
    append_int(out, kBarTop + kBarH + 14);
    out += "\" text-anchor=\"middle\">";
    append_general(out, v, scale.sed ? 3 : 2);
    out += "</text>";
  }
  out += "<rect x=\"";
  append_int(out, kLeft + bar + 24);
  out += "\" y=\"";
  append_int(out, kBarTop);
  out += "\" width=\"14\" height=\"14\" fill=\"";
  append_hex(out, kMissing);
  out += "\"/><text x=\"";
  append_int(out, kLeft + bar + 44);
  out += "\" y=\"";
  append_int(out, kBarTop + 11);
  out += "\">empty cell</text>\n";
  if (scale.sed) {
    out += "<rect x=\"";
    append_int(out, kLeft + bar + 24);
    out += "\" y=\"";
    append_int(out, kBarTop + 20);
    out += "\" width=\"14\" height=\"14\" fill=\"";
    append_hex(out, kOwnValue);
    out += "\"/><text x=\"";
    append_int(out, kLeft + bar + 44);
    out += "\" y=\"";
    append_int(out, kBarTop + 31);
    out += "\">diagonal (own r)</text>\n";
  }
  out += "</svg>\n";
}

void Writer::State::heatmap(std::string& out, const screening::ScreenedYear& y,
                            const std::vector<std::int32_t>& retained, std::size_t id) {
  const auto m = static_cast<std::int32_t>(retained.size());
  const Dendrogram tree = cluster(y, retained, sed);

  Scale scale{sed, 1.0};
  if (sed) {
    // The diagonal of an SED matrix keeps each location's own correlation,
    // which is no distance: the scale runs over the SEDs alone.
    double mx = 0.0;
    for (std::int32_t a = 0; a < m; ++a)
      for (std::int32_t b = 0; b < a; ++b)
        if (const std::size_t c = matrices::cell(retained[static_cast<std::size_t>(a)], retained[static_cast<std::size_t>(b)]);
            has_value(y, c))
          mx = std::max(mx, y.values[c]);
    scale.max = mx > 0 ? mx : 1.0;
  }

  out += "<p class=\"note\">Rows and columns in the leaf order of average-linkage clustering (UPGMA) on ";
  out += sed ? "the SED" : "1 − r";
  out += "; the dendrogram is drawn to that distance.";
  if (tree.filled > 0) {
    out += " <strong>";
    append_int(out, tree.filled);
    out += tree.filled == 1 ? " empty cell" : " empty cells";
    out += "</strong> between retained locations: grey in the heatmap, and taken as the largest distance present for "
           "the clustering.";
  }
  out += "</p>\n";
  legend(out, scale);

  const bool svg_cells = m <= kMaxSvgLocations && svg_heatmap_bytes < kSvgHeatmapBudget;
  // Cell size: legible and unscaled while few, about 700 to 900 px across
  // when many; an image is only ever scaled by whole pixels.
  const int cell_px = std::clamp(720 / std::max(m, 1), 5, 24);  // SVG cells
  const double cs = svg_cells ? cell_px : std::max(1.0, 880.0 / std::max(m, 1));
  const int step = static_cast<int>(std::ceil(kLabelPitch / cs));  // label every step-th row
  const int dw = m > 1 ? 180 : 0;
  const int x0 = dw + 6, y0 = 6;
  const int side = static_cast<int>(std::lround(m * cs));
  const int width = x0 + side + 130, height = y0 + side + 8;

  const std::size_t start = out.size();
  out += "<div class=\"fig\"><svg class=\"heatmap\" id=\"heatmap-";
  append_int(out, static_cast<long long>(id));
  out += "\" width=\"";
  append_int(out, width);
  out += "\" height=\"";
  append_int(out, height);
  out += "\" shape-rendering=\"crispEdges\" role=\"img\" aria-label=\"heatmap of the reduced matrix\">\n";
  dendrogram(out, tree, x0 - 3.0, dw - 6.0, y0, cs);

  auto loc_at = [&](std::int32_t p) { return retained[static_cast<std::size_t>(tree.leaves[static_cast<std::size_t>(p)])]; };
  if (svg_cells) {
    for (std::int32_t a = 0; a < m; ++a) {
      const std::int32_t la = loc_at(a);
      for (std::int32_t b = 0; b <= a; ++b) {
        const std::int32_t lb = loc_at(b);
        const std::size_t c = matrices::cell(std::max(la, lb), std::min(la, lb));
        const bool present = has_value(y, c);
        const bool own = sed && la == lb;
        out += "<rect x=\"";
        append_int(out, x0 + b * cell_px);
        out += "\" y=\"";
        append_int(out, y0 + a * cell_px);
        out += "\" width=\"";
        append_int(out, cell_px);
        out += "\" height=\"";
        append_int(out, cell_px);
        out += "\" fill=\"";
        append_hex(out, !present ? kMissing : own ? kOwnValue : scale.colour(y.values[c]));
        out += "\"><title>";
        out += name(la);
        out += " × ";
        out += name(lb);
        out += ": ";
        if (present && own) {
          out += "its own r ";
          append_value(out, y.values[c], false);
          out += " (the diagonal holds no SED)";
        } else if (present) {
          out += sed ? "SED " : "r ";
          append_value(out, y.values[c], sed);
        } else {
          out += "empty cell";
        }
        out += "; comparisons: ";
        append_int(out, y.genotype_counts[c]);
        out += " genotype, ";
        append_int(out, y.location_counts[c]);
        out += " location, ";
        append_int(out, y.year_counts[c]);
        out += " year</title></rect>\n";
      }
    }
  } else {
    // One pixel a cell, the lower triangle in the leaf order; above it the
    // page's white. The colours are worked out in input order, which walks
    // the triangles straight through, and then gathered row by row.
    const auto M = static_cast<std::size_t>(m);
    std::vector<Rgb> shades(kShades);
    for (int k = 0; k < kShades; ++k) shades[static_cast<std::size_t>(k)] = scale.at(k / double(kShades - 1));
    std::vector<Rgb> natural(M * M);
    for (std::size_t a = 0; a < M; ++a) {
      const std::size_t row = matrices::row_start(retained[a]);
      for (std::size_t b = 0; b <= a; ++b) {
        const std::size_t c = row + static_cast<std::size_t>(retained[b] - 1);
        Rgb col = kMissing;
        if (sed && a == b) {
          col = kOwnValue;
        } else if (has_value(y, c)) {
          const double t = std::clamp(scale.position(y.values[c]), 0.0, 1.0);
          col = shades[static_cast<std::size_t>(t * (kShades - 1) + 0.5)];
        }
        natural[a * M + b] = col;
        natural[b * M + a] = col;
      }
    }
    std::vector<std::uint8_t> rgb(M * M * 3, 0xff);
    for (std::size_t a = 0; a < M; ++a) {
      const Rgb* src = &natural[static_cast<std::size_t>(tree.leaves[a]) * M];
      std::uint8_t* dst = &rgb[a * M * 3];
      for (std::size_t b = 0; b <= a; ++b) {
        const Rgb col = src[tree.leaves[b]];
        dst[3 * b] = col.r;
        dst[3 * b + 1] = col.g;
        dst[3 * b + 2] = col.b;
      }
    }
    out += "<image x=\"";
    append_int(out, x0);
    out += "\" y=\"";
    append_int(out, y0);
    out += "\" width=\"";
    append_int(out, side);
    out += "\" height=\"";
    append_int(out, side);
    out += "\" preserveAspectRatio=\"none\" style=\"image-rendering:pixelated\" href=\"data:image/png;base64,";
    out += base64(encode_png(m, m, rgb));
    out += "\"><title>";
    append_int(out, m);
    out += " retained locations: one pixel a cell; hover titles are given up to ";
    append_int(out, kMaxSvgLocations);
    out += " locations</title></image>\n";
  }
  // Names beside the diagonal, where each row meets its own column; clear
  // of the next rows' last cells where the rows are thinner than the text.
  const double gap = cs >= kLabelPitch ? 4 : 10;
  for (std::int32_t a = 0; a < m; a += step) {
    out += "<text x=\"";
    num(out, x0 + (a + 1) * cs + gap);
    out += "\" y=\"";
    num(out, y0 + (a + 0.5) * cs);
    out += "\" dominant-baseline=\"central\">";
    out += name(loc_at(a));
    out += "</text>";
  }
  out += "\n</svg></div>\n";
  if (svg_cells) svg_heatmap_bytes += out.size() - start;
  if (step > 1) {
    out += "<p class=\"note\">Every ";
    out += ordinal(step);
    out += " name is shown beside the diagonal; the status grid lists them all.</p>\n";
  }
}

void Writer::State::eliminations(std::string& out, const screening::ScreenedYear& y) {
  out += "<h3>Eliminated locations</h3>\n";
  if (y.eliminations.empty()) {
    out += "<p>None: the empty-cell screening took no location this year.</p>\n";
    return;
  }
  out += "<table class=\"elim\"><thead><tr><th class=\"n\">Order</th><th class=\"n\">Location</th><th>Name</th>"
         "<th class=\"n\">Empty cells</th><th class=\"n\">g_com</th><th class=\"n\">l_com</th><th class=\"n\">y_com</th>"
         "<th>Reason</th></tr></thead><tbody>\n";
  const auto taken = static_cast<std::int32_t>(y.eliminations.size());
  for (std::int32_t k = 0; k < taken; ++k) {
    const screening::Elimination& e = y.eliminations[static_cast<std::size_t>(k)];
    out += "<tr><td class=\"n\">";
    append_int(out, k + 1);
    out += "</td><td class=\"n\">";
    append_int(out, e.location);
    out += "</td><td>";
    out += e.location >= 1 && e.location <= maxl ? name(e.location) : "";
    out += "</td><td class=\"n\">";
    append_int(out, e.empty_cells);
    out += "</td><td class=\"n\">";
    append_int(out, e.g_com);
    out += "</td><td class=\"n\">";
    append_int(out, e.l_com);
    out += "</td><td class=\"n\">";
    append_int(out, e.y_com);
    out += "</td><td>";
    std::string reason;
    sites::append_reason(reason, e, job.locations);
    out += escaped(reason);
    out += "</td></tr>\n";
  }
  out += "</tbody></table>\n<details><summary>How a location is eliminated</summary><ol>\n";
  for (const std::string_view step : sites::elimination_rule()) {
    out += "<li>";
    out += escaped(step);
    out += "</li>\n";
  }
  out += "</ol></details>\n";
}

Writer::Writer(record::OutStream& html) : html_(html) {}
Writer::~Writer() = default;

void Writer::begin(const matrices::JobFacts& job) { state_ = std::make_unique<State>(job); }

void Writer::year(const screening::ScreenedYear& y) {
  State& s = *state_;
  YearKept kept;
  kept.year = y.year;
  {
    const std::string_view t = record::trim_blanks(y.year_name);
    if (t.empty()) {
      kept.name = "Year ";
      append_int(kept.name, y.year);
    } else {
      kept.name = escaped(t);
    }
  }
  kept.state.assign(static_cast<std::size_t>(s.maxl), kRetained);
  std::vector<std::int32_t> retained;
  for (std::int32_t i = 1; i <= s.maxl; ++i) {
    const std::int32_t st = y.status[static_cast<std::size_t>(i - 1)];
    auto& cell = kept.state[static_cast<std::size_t>(i - 1)];
    if (st == 1) {
      retained.push_back(i);
      ++kept.retained;
    } else if (st == 0) {
      cell = kEliminatedUnlisted;
      ++kept.eliminated;
    } else {
      cell = kNoComparisons;
      ++kept.no_comparisons;
    }
  }
  kept.eliminations.assign(y.eliminations.begin(), y.eliminations.end());
  for (std::size_t k = 0; k < kept.eliminations.size(); ++k) {
    const std::int32_t loc = kept.eliminations[k].location;
    if (loc >= 1 && loc <= s.maxl && kept.state[static_cast<std::size_t>(loc - 1)] == kEliminatedUnlisted)
      kept.state[static_cast<std::size_t>(loc - 1)] = static_cast<std::int32_t>(k + 1);
  }
  kept.threshold = s.close.add(y);

  const std::size_t id = s.years.size() + 1;
  std::string& out = s.sections;
  out += "<section id=\"year-";
  append_int(out, static_cast<long long>(id));
  out += "\">\n<h2>Year ";
  append_int(out, y.year);
  out += ": ";
  out += kept.name;
  out += "</h2>\n<p>";
  append_int(out, kept.retained);
  out += " retained, ";
  append_int(out, kept.eliminated);
  out += " eliminated, ";
  append_int(out, kept.no_comparisons);
  out += " without comparisons.</p>\n";
  if (retained.empty())
    out += "<p>No location is retained: there is no matrix to draw.</p>\n";
  else
    s.heatmap(out, y, retained, id);
  s.eliminations(out, y);
  if (kept.no_comparisons > 0) {
    out += "<details><summary>";
    append_int(out, kept.no_comparisons);
    out += kept.no_comparisons == 1 ? " location" : " locations";
    out += " without comparisons</summary><p>";
    bool first = true;
    for (std::int32_t i = 1; i <= s.maxl; ++i) {
      if (kept.state[static_cast<std::size_t>(i - 1)] != kNoComparisons) continue;
      if (!first) out += ", ";
      first = false;
      out += s.name(i);
      out += " (";
      append_int(out, i);
      out += ')';
    }
    out += "</p></details>\n";
  }
  out += "</section>\n";
  s.years.push_back(std::move(kept));
}

namespace {

// The page up to its body: the document's title and the styles.
std::string page_start(std::string_view title) {
  std::string out = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>";
  out += title.empty() ? std::string("proxscreen report") : std::string(title) + " — proxscreen report";
  out += "</title>\n";
  out += kStyle;
  out += "</head>\n<body>\n";
  return out;
}

// The job's warning lines as standard error showed them, first on the page
// so that no result is read without them.
std::string warnings_panel(std::span<const std::string> lines) {
  if (lines.empty()) return {};
  std::string out = "<section id=\"warnings\">\n<h2>Warnings</h2>\n<p>The job gave these warnings on standard error; "
                    "the results below may rest on a mistake in the input.</p>\n<ul>\n";
  for (const std::string& line : lines) {
    out += "<li><code>";
    append_escaped(out, line);
    out += "</code></li>\n";
  }
  out += "</ul>\n</section>\n";
  return out;
}

}  // namespace

std::string Writer::State::head(std::string_view warnings) const {
  std::string out = page_start(title);
  out += warnings;
  out += "<h1>";
  out += title.empty() ? "(untitled job)" : title;
  out += "</h1>\n<p>";
  const matrices::Options& options = job.options;
  const OptionWords words = option_words(options);
  out += words.averages;
  out += "; ";
  out += words.transform;
  out += "; measure: ";
  out += words.measure;
  if (sed) out += " (d = P<sub>ii</sub> + P<sub>jj</sub> − 2 P<sub>ij</sub>)";
  out += ".</p>\n<p class=\"note\">Option letters as read:";
  const std::pair<const char*, char> letters[] = {
      {"WEIGHT", options.weight}, {"PRXTYP", options.prxtyp}, {"SEDTYP", options.sedtyp}, {"CORTYP", options.cortyp}};
  for (const auto& [label, letter] : letters) {
    out += label == letters[0].first ? " " : ", ";
    out += label;
    out += " <code>";
    out += letter == ' ' ? std::string("(blank)") : escaped(std::string_view(&letter, 1));
    out += "</code>";
  }
  out += ".</p>\n<p>";
  const matrices::Dimensions& dims = job.dims;
  append_int(out, dims.maxy);
  out += " years, ";
  append_int(out, dims.maxl);
  out += " locations, ";
  append_int(out, dims.maxg);
  out += " genotypes; sequential analysis from year ";
  append_int(out, dims.iys);
  out += " to ";
  append_int(out, dims.iyf);
  out += "; ";
  append_int(out, static_cast<long long>(years.size()));
  out += years.size() == 1 ? " year block screened.</p>\n" : " year blocks screened.</p>\n";

  out += "<table class=\"years\"><thead><tr><th class=\"n\">Year</th><th>Name</th><th class=\"n\">Retained</th>"
         "<th class=\"n\">Eliminated</th><th class=\"n\">No comparisons</th></tr></thead><tbody>\n";
  for (std::size_t k = 0; k < years.size(); ++k) {
    const YearKept& y = years[k];
    out += "<tr><td class=\"n\">";
    append_int(out, y.year);
    out += "</td><td><a href=\"#year-";
    append_int(out, static_cast<long long>(k + 1));
    out += "\">";
    out += y.name;
    out += "</a></td><td class=\"n\">";
    append_int(out, y.retained);
    out += "</td><td class=\"n\">";
    append_int(out, y.eliminated);
    out += "</td><td class=\"n\">";
    append_int(out, y.no_comparisons);
    out += "</td></tr>\n";
  }
  out += "</tbody></table>\n";
  return out;
}

std::string Writer::State::grid() const {
  std::string out = "<section id=\"status\">\n<h2>Status of the locations, year by year</h2>\n<p>"
                    "<span class=\"sw sr\" style=\"background:#56b4e9\"></span>retained"
                    "<span class=\"sw se\" style=\"background:#e69f00\"></span>eliminated for empty cells";
  const int L = maxl;
  const int rh = L <= kMaxSvgLocations ? 16 : std::max(2, 1400 / std::max(L, 1));
  const int step = (kLabelPitch + rh - 1) / rh;
  out += rh >= 14 ? " (with the order in which it was taken)" : "";
  out += "<span class=\"sw sn\" style=\"background:#e4e4e4\"></span>no comparisons. "
         "Hover a cell for the location and year.</p>\n";
  if (step > 1) {
    out += "<p class=\"note\">Every ";
    out += ordinal(step);
    out += " location is named at the left.</p>\n";
  }
  const int cw = 28, lw = 150, hh = 74, ch = 18;
  const auto Y = static_cast<int>(years.size());
  const int gw = lw + Y * cw + 10, gh = hh + L * rh + 3 * ch + 10;
  const int pad = rh >= 8 ? 1 : 0;

  out += "<div class=\"fig\"><svg class=\"grid\" width=\"";
  append_int(out, gw + 110);
  out += "\" height=\"";
  append_int(out, gh);
  out += "\" shape-rendering=\"crispEdges\" role=\"img\" aria-label=\"status of every location in every year\">\n";
  for (int k = 0; k < Y; ++k) {
    const int cx = lw + k * cw + cw / 2;
    out += "<text transform=\"translate(";
    append_int(out, cx + 4);
    out += ' ';
    append_int(out, hh - 6);
    out += ") rotate(-60)\">";
    out += years[static_cast<std::size_t>(k)].name;
    out += "</text>";
  }
  out += '\n';
  for (int i = 1; i <= L; ++i) {
    const int top = hh + (i - 1) * rh;
    if ((i - 1) % step == 0) {
      out += "<text x=\"";
      append_int(out, lw - 8);
      out += "\" y=\"";
      num(out, top + rh / 2.0);
      out += "\" text-anchor=\"end\" dominant-baseline=\"central\">";
      out += name(i);
      out += " (";
      append_int(out, i);
      out += ")</text>";
    }
    for (int k = 0; k < Y; ++k) {
      const YearKept& y = years[static_cast<std::size_t>(k)];
      const std::int32_t st = y.state[static_cast<std::size_t>(i - 1)];
      out += "<rect x=\"";
      append_int(out, lw + k * cw + pad);
      out += "\" y=\"";
      append_int(out, top + pad);
      out += "\" width=\"";
      append_int(out, cw - 2 * pad);
      out += "\" height=\"";
      append_int(out, rh - 2 * pad);
      out += st == kRetained ? "\" class=\"sr\">" : st == kNoComparisons ? "\" class=\"sn\">" : "\" class=\"se\">";
      out += "<title>";
      out += name(i);
      out += " (";
      append_int(out, i);
      out += "), ";
      out += y.name;
      out += ": ";
      if (st == kRetained) {
        out += "retained";
      } else if (st == kNoComparisons) {
        out += "no comparisons";
      } else if (st == kEliminatedUnlisted) {
        out += "eliminated";
      } else {
        out += "eliminated ";
        out += ordinal(st);
        out += ", ";
        append_int(out, y.eliminations[static_cast<std::size_t>(st - 1)].empty_cells);
        out += " empty cells";
      }
      out += "</title></rect>";
      if (st > 0 && rh >= 14) {
        out += "<text x=\"";
        append_int(out, lw + k * cw + cw / 2);
        out += "\" y=\"";
        num(out, top + rh / 2.0);
        out += "\" text-anchor=\"middle\" dominant-baseline=\"central\" font-size=\"11\">";
        append_int(out, st);
        out += "</text>";
      }
    }
    out += '\n';
  }
  const int foot = hh + L * rh + 4;
  const char* labels[] = {"retained", "eliminated", "no comparisons"};
  for (int r = 0; r < 3; ++r) {
    const double cy = foot + (r + 0.5) * ch;
    out += "<text x=\"";
    append_int(out, lw - 8);
    out += "\" y=\"";
    num(out, cy);
    out += "\" text-anchor=\"end\" dominant-baseline=\"central\" font-weight=\"600\">";
    out += labels[r];
    out += "</text>";
    for (int k = 0; k < Y; ++k) {
      const YearKept& y = years[static_cast<std::size_t>(k)];
      out += "<text x=\"";
      append_int(out, lw + k * cw + cw / 2);
      out += "\" y=\"";
      num(out, cy);
      out += "\" text-anchor=\"middle\" dominant-baseline=\"central\" font-size=\"11\">";
      append_int(out, r == 0 ? y.retained : r == 1 ? y.eliminated : y.no_comparisons);
      out += "</text>";
    }
    out += '\n';
  }
  out += "</svg></div>\n</section>\n";
  return out;
}

std::string Writer::State::pairs() const {
  std::string out = "<section id=\"close-pairs\">\n<h2>Pairs of locations that stay close</h2>\n<p>";
  out += "Candidates for redundant test sites.";
  for (const std::string_view sentence : sites::close_pairs_rule(sed)) {
    out += ' ';
    out += escaped(sentence);
  }
  if (sed) out += " The thresholds:";
  out += "</p>\n";
  if (sed) {
    out += "<table class=\"thresholds\"><thead><tr><th>Year</th><th class=\"n\">SED at most</th></tr></thead><tbody>\n";
    for (const YearKept& y : years) {
      out += "<tr><td>";
      out += y.name;
      out += "</td><td class=\"n\">";
      if (std::isnan(y.threshold))
        out += "no SEDs";
      else
        append_general(out, y.threshold, 4);
      out += "</td></tr>\n";
    }
    out += "</tbody></table>\n";
  }
  const std::vector<ClosePair> found = close.pairs();
  if (found.empty()) {
    out += "<p><strong>No pair</strong> meets the rule.</p>\n</section>\n";
    return out;
  }
  out += "<p>";
  append_int(out, static_cast<long long>(found.size()));
  out += found.size() == 1 ? " pair meets" : " pairs meet";
  out += " the rule";
  if (found.size() > kMaxPairsListed) {
    out += "; the first ";
    append_int(out, static_cast<long long>(kMaxPairsListed));
    out += " are listed";
  }
  out += ", most years of evidence first, then the closest.</p>\n";
  out += "<table class=\"pairs\"><thead><tr><th class=\"n\">Location</th><th>Name</th><th class=\"n\">Location</th>"
         "<th>Name</th><th class=\"n\">Years compared</th><th class=\"n\">Blocks judged</th><th class=\"n\">Mean ";
  out += measure();
  out += "</th></tr></thead><tbody>\n";
  for (std::size_t k = 0; k < found.size() && k < kMaxPairsListed; ++k) {
    const ClosePair& p = found[k];
    out += "<tr><td class=\"n\">";
    append_int(out, p.loc1);
    out += "</td><td>";
    out += name(p.loc1);
    out += "</td><td class=\"n\">";
    append_int(out, p.loc2);
    out += "</td><td>";
    out += name(p.loc2);
    out += "</td><td class=\"n\">";
    append_int(out, p.years);
    out += "</td><td class=\"n\">";
    append_int(out, p.judged);
    out += "</td><td class=\"n\">";
    append_value(out, p.mean, sed);
    out += "</td></tr>\n";
  }
  out += "</tbody></table>\n</section>\n";
  return out;
}

void Writer::end(const screening::JobEnd& end) {
  const std::string warnings = warnings_panel(end.warnings);
  if (!state_) {
    // Refused before its names were read: the page says why, and nothing else.
    std::string page = page_start({});
    page += warnings;
    page += "<section id=\"refused\">\n<h1>Job refused</h1>\n<p><code>";
    append_escaped(page, end.refusal);
    page += "</code></p>\n</section>\n<p class=\"note\">Written by proxscreen " PROXSCREEN_VERSION ".</p>\n</body>\n</html>\n";
    html_.write_bytes(page);
    return;
  }
  State& s = *state_;
  html_.write_bytes(s.head(warnings));
  html_.write_bytes(s.grid());
  html_.write_bytes(s.sections);
  std::string tail = s.pairs();
  tail += "<p class=\"note\">Written by proxscreen " PROXSCREEN_VERSION ".</p>\n</body>\n</html>\n";
  html_.write_bytes(tail);
}

}  // namespace report
