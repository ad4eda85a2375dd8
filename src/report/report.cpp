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
#include "report/heatmap_labels.hpp"
#include "report/heatmap_picture.hpp"
#include "report/heatmap_scale.hpp"
#include "report/html.hpp"
#include "report/kept_year.hpp"
#include "report/site_names.hpp"
#include "report/site_sections.hpp"
#include "report/status_grid.hpp"
#include "report/page_text.hpp"
#include "report/viewer_data.hpp"
#include "report/decision_section.hpp"
#include "sites/groups.hpp"
#include "sites/similar_pairs.hpp"
#include "system/system.hpp"

namespace report {

namespace {

// Hover titles in every cell cost about 130 bytes a cell; past this much
// SVG heatmap text the remaining years draw their pictures as images, so
// that a job of many small years stays a file that mails and opens quickly.
constexpr std::size_t kSvgCellsBudget = 4'000'000;
// The decision lists the last block's similar pairs with the strongest
// evidence, at most this many.
constexpr std::size_t kSimilarListed = 500;

bool sed_as_read(const matrices::Options& options) { return !sites::correlation_job(options); }

}  // namespace

struct Writer::State {
  const job::JobFacts& job;
  bool sed = false;  // the measure: SEDs, or r
  SiteNames names;
  std::vector<KeptYear> years;
  sites::SimilarPairs similar;
  // Each block's groups of similar sites, and with them the average-linkage
  // tree that orders the heatmap's rows.
  sites::GroupHistory groups;
  sites::EvidenceSettings settings;
  bool correlations = false;
  // The first block from which the PRX file is not cumulative; 0 while it is.
  std::int32_t not_cumulative_from = 0;
  // The job's warning lines, for the warnings panel and the viewer.
  std::vector<std::string> warnings;
  // Kept from one year to the next, so that each year costs no fresh memory
  // for its cells before compression.
  std::string cell_bytes;

  explicit State(const job::JobFacts& facts)
      : job(facts),
        sed(facts.options.measure() == matrices::Measure::Sed),
        names(facts.locations, facts.location_names, facts.dims.maxl),
        similar(facts.dims.maxl, kSimilarListed),
        groups(facts.dims.maxl, sed),
        correlations(!sed_as_read(facts.options)) {
    // Room for the largest year the job can have, taken from the system
    // only as far as it is used: the retained locations grow from year to
    // year, and a buffer that grows is copied into fresh memory.
    const auto L = static_cast<std::size_t>(std::max(facts.dims.maxl, 0));
    cell_bytes.reserve(L * (L + 1) / 2 * 16);
    sys::prefer_large_pages(cell_bytes.data(), cell_bytes.capacity());
  }

  // A year's section: its counts, the static heatmap and its eliminations.
  void append_section(std::string& out, const KeptYear& y, const Scale& scale, bool svg_cells) const;
  // The page's body from the title to the status grid.
  void append_top(std::string& out, const outputs::JobEnd& end, std::span<const sites::SiteGroup> last_groups) const;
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
  kept.eliminations = elimination_rows(y);
  // The groups' points are the retained locations in ascending order, as
  // are the heatmap's rows.
  const sites::BlockGroups& block = b.groups;
  s.groups.add(y, block, b.evidence);
  s.similar.add(y, b.evidence);
  s.settings = b.evidence.settings();
  if (s.correlations && !b.evidence.cumulative() && s.not_cumulative_from == 0) s.not_cumulative_from = y.block;
  kept.threshold = s.correlations ? s.settings.similar_r : s.settings.similar_sed.value_or(sites::kNA);
  kept.tree = block.tree;
  kept.uncompared = uncompared_merges(kept.tree, y, kept.retained);
  kept.groups = group_lists(block);
  kept.cells = pack_cells(y, kept.retained, s.sed, s.cell_bytes);
  kept.picture = sample_picture(y, kept.retained, kept.tree.leaves, s.sed,
                                static_cast<std::int32_t>(kept.retained.size()) <= kMaxSvgLocations);
  s.years.push_back(std::move(kept));
}

void Writer::State::append_top(std::string& out, const outputs::JobEnd& end,
                               std::span<const sites::SiteGroup> last_groups) const {
  append_page_title(out, job);
  DecisionInputs in;
  in.decision = end.decision;
  in.settings = settings;
  in.correlations = correlations;
  in.cumulative = not_cumulative_from == 0;
  in.not_cumulative_from = not_cumulative_from;
  in.last = years.empty() ? nullptr : &years.back();
  in.pairs = similar.last();
  if (!similar.counts().empty()) {
    in.pair_count = similar.counts().back().pairs;
    in.retained_pair_count = similar.counts().back().retained;
  }
  in.groups = last_groups;
  append_decision(out, in, names);
  append_page_heading(out, job, years);
  // Where the script builds the viewer.
  element(out, "div", {{"id", "ps-app"}, {"hidden", ""}}, "");
  out += '\n';
  append_status_grid(out, years, names);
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

  const std::vector<sites::SiteGroup> last_groups = s.groups.last_groups();
  append_document_head(out, s.job.title);
  open_tag(out, "body");
  out += '\n';
  // No result is read without the warnings: they open the page.
  append_warnings_panel(out, s.warnings);
  s.append_top(out, end, last_groups);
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
  append_groups(out, last_groups, s.years, s.correlations, s.names);
  append_similar_counts(out, s.similar.counts(), s.years, similar_rule(s.settings, s.correlations));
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

namespace {

// What the page keeps of a block, in bytes.
std::size_t kept_bytes(const KeptYear& y) {
  std::size_t bytes = sizeof(KeptYear) + y.name.capacity() + y.status.capacity() +
                      y.retained.capacity() * sizeof(std::int32_t) + y.eliminations.capacity() * sizeof(EliminationRow) +
                      y.groups.capacity() * sizeof(y.groups[0]) + y.tree.merges.capacity() * sizeof(sites::Merge) +
                      y.tree.leaves.capacity() * sizeof(std::int32_t) + y.uncompared.capacity() * sizeof(std::int32_t) +
                      y.cells.zlib.capacity() + y.picture.values.capacity() * sizeof(float) + y.picture.kinds.capacity() +
                      (y.picture.genotypes.capacity() + y.picture.locations.capacity() + y.picture.years.capacity()) *
                          sizeof(std::int32_t);
  for (const std::vector<std::int32_t>& g : y.groups) bytes += g.capacity() * sizeof(std::int32_t);
  return bytes;
}

// The most a zlib stream of `raw` bytes takes: zlib's own bound for the
// fastest level, or the stored blocks of a build without zlib, whichever is
// larger, with room to spare.
std::int64_t zlib_bound(std::int64_t raw) { return raw + raw / 8 + raw / 256 + raw / 512 + 64; }

}  // namespace

std::int64_t Writer::memory_bytes(const matrices::Dimensions& dims) const {
  const auto L = static_cast<std::int64_t>(std::max(dims.maxl, 0));
  const std::int64_t blocks = std::max<std::int64_t>(dims.maxy, 1);
  const std::int64_t cells = L * (L + 1) / 2;
  // A block's cells before compression: a float32 and three counts of at
  // most 4 bytes each; the picture of at most kPictureSide rows.
  const std::int64_t raw = 16 * cells;
  const std::int64_t side = std::min<std::int64_t>(L, kPictureSide);
  const std::int64_t picture = side * (side + 1) / 2 * 5 + 1830 * 12;
  // Vectors grown one entry at a time hold up to twice their entries.
  const std::int64_t per_block = static_cast<std::int64_t>(sizeof(KeptYear)) * 2 + L +
                                 2 * L * static_cast<std::int64_t>(sizeof(std::int32_t) + sizeof(EliminationRow)) +
                                 L * static_cast<std::int64_t>(sizeof(std::vector<std::int32_t>)) +
                                 2 * L * static_cast<std::int64_t>(sizeof(std::int32_t)) +
                                 L * static_cast<std::int64_t>(sizeof(sites::Merge) + 3 * sizeof(std::int32_t)) +
                                 zlib_bound(raw) + picture;
  const std::int64_t kept = blocks * per_block + L * static_cast<std::int64_t>(sizeof(std::string_view)) + raw +
                            sites::SimilarPairs::bytes_for(dims.maxl, blocks, kSimilarListed) +
                            sites::GroupHistory::bytes_for(dims.maxl, blocks);
  // One block's work beside it: zlib's buffer and state, the clusters'
  // members; at the end the page's text of the largest part (the viewer's
  // data: some 600 bytes a location and block, and the decision's 2 KB a
  // location) and one block's cells in base64.
  const std::int64_t block_work = zlib_bound(raw) + (std::int64_t{1} << 19) + 64 * L;
  const std::int64_t page_text = blocks * L * 600 + 2048 * L + (std::int64_t{1} << 21) + zlib_bound(raw) * 3 / 2;
  return kept + std::max(block_work, page_text);
}

std::int64_t Writer::held_bytes() const {
  if (!state_) return 0;
  const State& s = *state_;
  std::size_t bytes = sizeof(State) + s.cell_bytes.capacity() + s.names.all().size() * sizeof(std::string_view) +
                      s.years.capacity() * sizeof(KeptYear) + s.similar.held_bytes() + s.groups.held_bytes();
  for (const KeptYear& y : s.years) bytes += kept_bytes(y) - sizeof(KeptYear);
  return static_cast<std::int64_t>(bytes);
}

}  // namespace report
