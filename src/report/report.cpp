#include "report/report.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "matrices/triangle.hpp"
#include "report/close_pairs.hpp"
#include "report/clustering.hpp"
#include "report/head.hpp"
#include "report/heatmap.hpp"
#include "report/heatmap_cells.hpp"
#include "report/heatmap_picture.hpp"
#include "report/heatmap_scale.hpp"
#include "report/html.hpp"
#include "report/kept_year.hpp"
#include "report/site_names.hpp"
#include "report/site_sections.hpp"
#include "report/status_grid.hpp"
#include "report/text.hpp"
#include "report/viewer_data.hpp"

namespace report {

namespace {

// Hover titles in every cell cost about 130 bytes a cell; past this much
// SVG heatmap text the remaining years draw their pictures as images, so
// that a job of many small years stays a file that mails and opens quickly.
constexpr std::size_t kSvgCellsBudget = 4'000'000;

// The year's retained locations clustered: the order of the heatmap rows
// and the merges of the dendrogram, on 1 - r or the SED; `d` holds the
// distances.
Dendrogram cluster(const screening::ScreenedYear& y, const std::vector<std::int32_t>& retained, bool sed,
                   std::vector<double>& d, LinkageScratch& scratch) {
  const auto m = static_cast<std::int32_t>(retained.size());
  d.resize(m > 1 ? matrices::strict_cell(m, 0) : 0);
  for (std::int32_t a = 1; a < m; ++a) {
    for (std::int32_t b = 0; b < a; ++b) {
      const std::size_t c = matrices::cell(retained[static_cast<std::size_t>(a)], retained[static_cast<std::size_t>(b)]);
      const double v = y.values[c];
      d[matrices::strict_cell(a, b)] = has_value(y, c) ? (sed ? v : 1.0 - v) : std::numeric_limits<double>::quiet_NaN();
    }
  }
  return average_linkage(m, d, scratch);
}

}  // namespace

struct Writer::State {
  const matrices::JobFacts& job;
  bool sed = false;  // the measure: SEDs, or r
  SiteNames names;
  std::vector<KeptYear> years;
  ClosePairs close;
  // The job's warning lines, for the warnings panel and the viewer.
  std::vector<std::string> warnings;
  // Kept from one year to the next, so that each year costs no fresh memory
  // for its distances and its cells before compression.
  std::vector<double> distances;
  LinkageScratch linkage;
  std::string cell_bytes;

  explicit State(const matrices::JobFacts& facts)
      : job(facts),
        sed(facts.options.measure() == matrices::Measure::Sed),
        names(facts.locations, facts.dims.maxl),
        close(facts.dims.maxl, sed) {
    // Room for the largest year the job can have, taken from the system
    // only as far as it is used: the retained locations grow from year to
    // year, and a buffer that grows is copied into fresh memory.
    const auto L = static_cast<std::size_t>(std::max(facts.dims.maxl, 0));
    distances.reserve(L > 0 ? L * (L - 1) / 2 : 0);
    linkage.square.reserve(L * L);
    cell_bytes.reserve(L * (L + 1) / 2 * 16);
  }

  // A year's section: its counts, the static heatmap and its eliminations.
  void append_section(std::string& out, const KeptYear& y, const Scale& scale, bool svg_cells) const;
};

void Writer::State::append_section(std::string& out, const KeptYear& y, const Scale& scale, bool svg_cells) const {
  open_tag(out, "section", {{"id", "year-" + std::to_string(y.block)}});
  out += '\n';
  element(out, "h2", {}, "Year " + std::to_string(y.index) + ": " + y.title());
  out += '\n';
  std::string counts;
  append_int(counts, static_cast<long long>(y.retained.size()));
  counts += " retained, ";
  append_int(counts, y.eliminated);
  counts += " eliminated, ";
  append_int(counts, y.no_comparisons);
  counts += " without comparisons.";
  element(out, "p", {}, counts);
  out += '\n';
  if (y.retained.empty()) {
    element(out, "p", {}, "No location is retained: there is no matrix to draw.");
    out += '\n';
  } else {
    append_static_heatmap(out, y, scale, names, svg_cells);
  }
  append_eliminations(out, y.eliminations, names);
  if (y.no_comparisons > 0) {
    open_tag(out, "details");
    std::string summary;
    append_int(summary, y.no_comparisons);
    summary += y.no_comparisons == 1 ? " location without comparisons" : " locations without comparisons";
    element(out, "summary", {}, summary);
    open_tag(out, "p");
    bool first = true;
    for (std::int32_t i = 1; i <= names.size(); ++i) {
      if (y.status[static_cast<std::size_t>(i - 1)] != -1) continue;
      if (!first) out += ", ";
      first = false;
      open_tag(out, "span", {{"data-loc", i}});
      names.append_html_numbered(out, i);
      close_tag(out, "span");
    }
    close_tag(out, "p");
    close_tag(out, "details");
    out += '\n';
  }
  close_tag(out, "section");
  out += '\n';
}

Writer::Writer(record::OutStream& html) : html_(html) {}
Writer::~Writer() = default;

void Writer::begin(const matrices::JobFacts& job) { state_ = std::make_unique<State>(job); }

void Writer::year(const screening::ScreenedYear& y) {
  State& s = *state_;
  KeptYear kept;
  kept.block = y.block;
  kept.index = y.year;
  kept.name = std::string(record::trim_blanks(y.year_name));
  const std::int32_t L = s.names.size();
  kept.status.resize(static_cast<std::size_t>(L));
  for (std::int32_t i = 1; i <= L; ++i) {
    const std::int32_t st = y.status[static_cast<std::size_t>(i - 1)];
    kept.status[static_cast<std::size_t>(i - 1)] = static_cast<std::int8_t>(st == 1 ? 1 : st == 0 ? 0 : -1);
    if (st == 1)
      kept.retained.push_back(i);
    else if (st == 0)
      ++kept.eliminated;
    else
      ++kept.no_comparisons;
  }
  kept.eliminations = elimination_rows(y);
  kept.threshold = s.close.add(y);
  kept.tree = cluster(y, kept.retained, s.sed, s.distances, s.linkage);
  kept.cells = pack_cells(y, kept.retained, s.sed, s.cell_bytes);
  kept.picture = sample_picture(y, kept.retained, kept.tree.leaves, s.sed,
                                static_cast<std::int32_t>(kept.retained.size()) <= kMaxSvgLocations);
  s.years.push_back(std::move(kept));
}

void Writer::end() {
  if (!state_) return;
  const State& s = *state_;
  double largest = std::numeric_limits<double>::quiet_NaN();
  for (const KeptYear& y : s.years)
    if (std::isfinite(y.cells.max) && (std::isnan(largest) || y.cells.max > largest)) largest = y.cells.max;
  const Scale scale = shared_scale(s.sed, largest);

  std::string out;
  append_document_head(out, s.job.title);
  open_tag(out, "body");
  out += '\n';
  append_page_heading(out, s.job, s.years, s.warnings);
  // Where the script builds the viewer.
  element(out, "div", {{"id", "ps-app"}, {"hidden", ""}}, "");
  out += '\n';
  append_status_grid(out, s.years, s.names);
  html_.write_bytes(out);

  std::size_t svg_bytes = 0;
  for (const KeptYear& y : s.years) {
    out.clear();
    const bool svg_cells = y.picture.rows <= kMaxSvgLocations && svg_bytes < kSvgCellsBudget;
    s.append_section(out, y, scale, svg_cells);
    if (svg_cells) svg_bytes += out.size();
    html_.write_bytes(out);
  }

  out.clear();
  append_groups(out, s.years, s.names);
  append_close_pairs(out, s.close.pairs(), s.years, s.sed, s.names);
  element(out, "p", {{"class", "note"}}, "Written by proxscreen " PROXSCREEN_VERSION ".");
  out += '\n';
  append_viewer_json(out, s.job.title, s.sed, s.names, s.years, s.warnings);
  html_.write_bytes(out);
  for (const KeptYear& y : s.years) {
    out.clear();
    append_viewer_cells(out, y);
    html_.write_bytes(out);
  }
  out.clear();
  append_viewer_script(out);
  close_tag(out, "body");
  out += '\n';
  close_tag(out, "html");
  out += '\n';
  html_.write_bytes(out);
}

}  // namespace report
