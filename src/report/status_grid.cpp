#include "report/status_grid.hpp"

#include <algorithm>
#include <vector>

#include "report/html.hpp"
#include "report/page_text.hpp"

namespace report {

namespace {

constexpr int kRowH = 16, kColW = 28, kHeadH = 74, kFootH = 18;

// Room for the labels left of the cells: 190 px, or about 7 px a letter of
// the longest "name (N)".
int label_width(const SiteNames& names) {
  const auto letters = static_cast<int>(std::min<std::size_t>(names.longest(), 60));
  return std::max(190, letters * 7 + 70);
}

// Where a location stands in a year: retained, without comparisons, or
// taken by the empty-cell screening (order 0 when its elimination is not
// listed).
struct Cell {
  // 1 is retained and 0 eliminated; any other value is drawn as no comparisons.
  std::int8_t status = 1;
  const EliminationRow* taken = nullptr;
};

Cell cell_of(const KeptYear& y, std::int32_t loc) {
  Cell c;
  c.status = y.status[static_cast<std::size_t>(loc - 1)];
  // Only an eliminated location is looked up. When it is not found `taken` stays null, and the
  // grid says "eliminated" without an order. The pointer leads into y.eliminations, so the cell
  // must not outlive the year.
  if (c.status == 0)
    for (const EliminationRow& e : y.eliminations)
      if (e.location == loc) c.taken = &e;
  return c;
}

// The locations that have a row: every one up to kGridAllUpTo, above it
// only those not retained in some year.
std::vector<std::int32_t> rows_shown(std::span<const KeptYear> years, std::int32_t L) {
  std::vector<std::int32_t> rows;
  for (std::int32_t i = 1; i <= L; ++i) {
    bool always = true;
    for (const KeptYear& y : years) always = always && y.status[static_cast<std::size_t>(i - 1)] == 1;
    if (L <= kGridAllUpTo || !always) rows.push_back(i);
  }
  return rows;
}

// The heading, the key to the colours and, when locations retained in every
// year have no row, the line that counts them.
void append_grid_intro(std::string& out, std::int32_t L, std::size_t shown) {
  element(out, "h2", {}, "Status of the locations, year by year");
  open_tag(out, "p");
  element(out, "span", {{"class", "sw sr"}}, "");
  out += "retained";
  element(out, "span", {{"class", "sw se"}}, "");
  out += "eliminated for empty cells (with the order in which it was taken)";
  element(out, "span", {{"class", "sw sn"}}, "");
  out += "no comparisons. Hover a cell for the location and year.";
  close_tag(out, "p");
  out += '\n';
  const auto left_out = static_cast<std::int32_t>(L - static_cast<std::int32_t>(shown));
  if (left_out <= 0) return;
  std::string line;
  append_int(line, left_out);
  line += left_out == 1 ? " location retained in every year; " : " locations retained in every year; ";
  line += shown == 0 ? "no other location." : "the grid shows the other ";
  if (shown != 0) {
    append_int(line, static_cast<long long>(shown));
    line += shown == 1 ? ", not retained in some year." : ", each not retained in some year.";
  }
  element(out, "p", {{"class", "ps-summary"}}, line);
  out += '\n';
}

// The year titles above their columns, slanted to fit.
void append_year_heads(std::string& out, std::span<const KeptYear> years, int label_w) {
  std::string transform;
  for (std::size_t k = 0; k < years.size(); ++k) {
    transform = "translate(";
    append_int(transform, label_w + static_cast<int>(k) * kColW + kColW / 2 + 4);
    transform += ' ';
    append_int(transform, kHeadH - 6);
    transform += ") rotate(-60)";
    element(out, "text", {{"transform", transform}}, years[k].title());
  }
  out += '\n';
}

// What hovering a cell says: the location, the year and where it stood.
std::string cell_title(const std::string& label, const KeptYear& y, const Cell& c) {
  std::string title = label + ", " + y.title() + ": ";
  if (c.status == 1) {
    title += "retained";
  } else if (c.status == 0 && c.taken != nullptr) {
    title += "eliminated " + ordinal(c.taken->order) + ", ";
    append_int(title, c.taken->empty_cells);
    title += " empty cells";
  } else {
    title += c.status == 0 ? "eliminated" : "no comparisons";
  }
  return title;
}

// One location's row: its name, then a cell a year, an eliminated one
// marked with the order in which it was taken.
void append_location_row(std::string& out, std::span<const KeptYear> years, const SiteNames& names,
                         std::int32_t loc, int top) {
  const int label_w = label_width(names);
  const std::string label = names.shown(loc) + " (" + std::to_string(loc) + ")";
  element(out, "text", {{"data-loc", loc}, {"x", label_w - 8}, Attr::fixed("y", top + kRowH / 2.0, 1),
                        {"text-anchor", "end"}, {"dominant-baseline", "central"}},
          label);
  for (std::size_t k = 0; k < years.size(); ++k) {
    const int x = label_w + static_cast<int>(k) * kColW;
    const Cell c = cell_of(years[k], loc);
    const char* cls = c.status == 1 ? "sr" : c.status == 0 ? "se" : "sn";
    open_tag(out, "rect", {{"data-loc", loc}, {"x", x + 1}, {"y", top + 1}, {"width", kColW - 2},
                           {"height", kRowH - 2}, {"class", cls}});
    element(out, "title", {}, cell_title(label, years[k], c));
    close_tag(out, "rect");
    if (c.taken != nullptr) {
      std::string order;
      append_int(order, c.taken->order);
      element(out, "text", {{"x", x + kColW / 2}, Attr::fixed("y", top + kRowH / 2.0, 1),
                            {"text-anchor", "middle"}, {"dominant-baseline", "central"}, {"font-size", 11}},
              order);
    }
  }
  out += '\n';
}

// Below the rows, each year's counts of retained, eliminated and
// without-comparison locations.
void append_year_counts(std::string& out, std::span<const KeptYear> years, int foot, int label_w) {
  const char* const labels[] = {"retained", "eliminated", "no comparisons"};
  for (int r = 0; r < 3; ++r) {
    const double cy = foot + (r + 0.5) * kFootH;
    element(out, "text", {{"x", label_w - 8}, Attr::fixed("y", cy, 1), {"text-anchor", "end"},
                          {"dominant-baseline", "central"}, {"font-weight", 600}},
            labels[r]);
    for (std::size_t k = 0; k < years.size(); ++k) {
      const KeptYear& y = years[k];
      std::string count;
      append_int(count, r == 0 ? static_cast<long long>(y.retained.size()) : r == 1 ? y.eliminated : y.no_comparisons);
      element(out, "text", {{"x", label_w + static_cast<int>(k) * kColW + kColW / 2}, Attr::fixed("y", cy, 1),
                            {"text-anchor", "middle"}, {"dominant-baseline", "central"}, {"font-size", 11}},
              count);
    }
    out += '\n';
  }
}

}  // namespace

void append_status_grid(std::string& out, std::span<const KeptYear> years, const SiteNames& names) {
  const std::vector<std::int32_t> rows = rows_shown(years, names.size());
  open_tag(out, "section", {{"id", "status"}});
  out += '\n';
  append_grid_intro(out, names.size(), rows.size());

  const auto Y = static_cast<int>(years.size());
  const auto R = static_cast<int>(rows.size());
  const int label_w = label_width(names);
  const int width = label_w + Y * kColW + 120, height = kHeadH + R * kRowH + 3 * kFootH + 10;
  open_tag(out, "div", {{"class", "fig"}});
  open_tag(out, "svg", {{"class", "grid"}, {"width", width}, {"height", height}, {"shape-rendering", "crispEdges"},
                        {"role", "img"}, {"aria-label", "status of the locations in every year"}});
  out += '\n';
  append_year_heads(out, years, label_w);
  for (int r = 0; r < R; ++r)
    append_location_row(out, years, names, rows[static_cast<std::size_t>(r)], kHeadH + r * kRowH);
  append_year_counts(out, years, kHeadH + R * kRowH + 4, label_w);
  close_tag(out, "svg");
  close_tag(out, "div");
  out += '\n';
  close_tag(out, "section");
  out += '\n';
}

}  // namespace report
