#include "report/report.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <string>
#include <vector>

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
#include "report/page_text.hpp"
#include "report/viewer_data.hpp"
#include "sites/close_pairs.hpp"
#include "sites/groups.hpp"
#include "system/system.hpp"

namespace report {

namespace {

// Hover titles in every cell cost about 130 bytes a cell; past this much
// SVG heatmap text the remaining years draw their pictures as images, so
// that a job of many small years stays a file that mails and opens quickly.
constexpr std::size_t kSvgCellsBudget = 4'000'000;

}  // namespace

struct Writer::State {
  const job::JobFacts& job;
  bool sed = false;  // the measure: SEDs, or r
  SiteNames names;
  std::vector<KeptYear> years;
  sites::ClosePairs close;
  // Each block's groups of similar sites, and with them the average-linkage
  // tree that orders the heatmap's rows.
  sites::GroupHistory groups;
  // The job's warning lines, for the warnings panel and the viewer.
  std::vector<std::string> warnings;
  // Kept from one year to the next, so that each year costs no fresh memory
  // for its cells before compression.
  std::string cell_bytes;

  explicit State(const job::JobFacts& facts)
      : job(facts),
        sed(facts.options.measure() == matrices::Measure::Sed),
        names(facts.locations, facts.dims.maxl),
        close(facts.dims.maxl, sed),
        groups(facts.dims.maxl, sed) {
    // Room for the largest year the job can have, taken from the system
    // only as far as it is used: the retained locations grow from year to
    // year, and a buffer that grows is copied into fresh memory.
    const auto L = static_cast<std::size_t>(std::max(facts.dims.maxl, 0));
    cell_bytes.reserve(L * (L + 1) / 2 * 16);
    sys::prefer_large_pages(cell_bytes.data(), cell_bytes.capacity());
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

// The page is written at the end, so every year is kept until then: its
// cells packed for the viewer (at most 16 bytes a cell, compressed or not,
// and zlib's few bytes over when it cannot compress), its static picture
// (at most kPictureSide squared cells of 17 bytes), its tree and status;
// and once, the year's cells before packing and the page text of one year's
// cells.
std::int64_t Writer::memory_bytes(const matrices::Dimensions& dims) const {
  const std::int64_t L = std::max<std::int32_t>(dims.maxl, 0);
  const std::int64_t cells = L * (L + 1) / 2;
  const std::int64_t years = std::max<std::int32_t>(dims.maxy, 1);
  const std::int64_t side = std::min<std::int64_t>(L, kPictureSide);
  const std::int64_t per_year = cells * 16 + cells / 64 + 1024 + side * side * 17 + L * 48;
  const std::int64_t once = cells * 16 + cells * 16 * 4 / 3 + 1024;
  const long double sum = static_cast<long double>(years) * per_year + once;
  return sum >= static_cast<long double>(std::numeric_limits<std::int64_t>::max())
             ? std::numeric_limits<std::int64_t>::max()
             : static_cast<std::int64_t>(sum);
}
Writer::~Writer() = default;

void Writer::begin(const job::JobFacts& job) { state_ = std::make_unique<State>(job); }

void Writer::year(const outputs::Block& b) {
  const job::Snapshot& y = b.snapshot;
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
  kept.eliminations = elimination_rows(y, s.job.locations);
  // The groups' points are the retained locations in ascending order, as
  // are the heatmap's rows; their closeness is the close pairs' too.
  const sites::BlockGroups& block = b.groups;
  s.groups.add(y, block);
  kept.threshold = s.close.add(y, block.closeness);
  kept.tree = block.tree;
  kept.groups = group_lists(block);
  kept.cells = pack_cells(y, kept.retained, s.sed, s.cell_bytes);
  kept.picture = sample_picture(y, kept.retained, kept.tree.leaves, s.sed,
                                static_cast<std::int32_t>(kept.retained.size()) <= kMaxSvgLocations);
  s.years.push_back(std::move(kept));
}

void Writer::end(const outputs::JobEnd& end) {
  std::string out;
  if (!state_) {
    // Refused before its names were read: the page says why, after the
    // warnings given before it, and nothing else.
    append_document_head(out, {});
    open_tag(out, "body");
    out += '\n';
    append_warnings_panel(out, end.warnings);
    open_tag(out, "section", {{"id", "refused"}});
    element(out, "h1", {}, "Job refused");
    open_tag(out, "p");
    element(out, "code", {}, end.refusal);
    close_tag(out, "p");
    close_tag(out, "section");
    out += '\n';
    element(out, "p", {{"class", "note"}}, "Written by proxscreen " PROXSCREEN_VERSION ".");
    out += '\n';
    close_tag(out, "body");
    out += '\n';
    close_tag(out, "html");
    out += '\n';
    html_.write_bytes(out);
    return;
  }
  State& s = *state_;
  s.warnings.assign(end.warnings.begin(), end.warnings.end());
  double largest = std::numeric_limits<double>::quiet_NaN();
  for (const KeptYear& y : s.years)
    if (std::isfinite(y.cells.max) && (std::isnan(largest) || y.cells.max > largest)) largest = y.cells.max;
  const Scale scale = shared_scale(s.sed, largest);

  append_document_head(out, s.job.title);
  open_tag(out, "body");
  out += '\n';
  // No result is read without the warnings: they open the page.
  append_warnings_panel(out, s.warnings);
  append_page_heading(out, s.job, s.years);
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
  append_groups(out, s.groups.last_groups(), s.years, s.sed, s.names);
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
