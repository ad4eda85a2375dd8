#include "report/heatmap.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "report/heatmap_labels.hpp"
#include "report/heatmap_picture.hpp"
#include "report/html.hpp"
#include "report/png.hpp"
#include "report/page_text.hpp"

namespace report {

namespace {

// A value as a hover title shows it: r with three decimals, SED with four
// digits.
void append_value(std::string& out, double v, bool sed) {
  if (sed)
    append_general(out, v, 4);
  else
    append_fixed(out, v, 3);
}

// What a cell's hover title says after the pair: its value, or that it is
// empty, the diagonal or outside the domain, and the comparisons behind it.
void append_cell_reading(std::string& title, const PictureSample& s, std::size_t c, bool sed) {
  switch (s.kinds[c]) {
    case CellKind::Empty: title += "empty cell"; break;
    case CellKind::Diagonal:
      title += "its own r ";
      append_value(title, s.values[c], false);
      title += " (the diagonal holds no SED)";
      break;
    case CellKind::Outside:
    case CellKind::Value:
      title += sed ? "SED " : "r ";
      if (std::isfinite(s.values[c]))
        append_value(title, s.values[c], sed);
      else
        title += std::isnan(s.values[c]) ? "NaN" : s.values[c] > 0 ? "∞" : "-∞";
      if (s.kinds[c] == CellKind::Outside) title += ", outside the domain";
      break;
  }
  title += "; comparisons: ";
  append_int(title, s.genotypes[c]);
  title += " genotype, ";
  append_int(title, s.locations[c]);
  title += " location, ";
  append_int(title, s.years[c]);
  title += " year";
}

// Where the SVG cells stand in the figure: the matrix's top left corner and
// the side of one cell, in px.
struct CellGrid {
  int x0 = 0;
  int y0 = 0;
  int px = 0;
};

// The cells one by one, each a square with its hover title.
void append_svg_cells(std::string& out, const KeptYear& year, const Scale& scale, const SiteNames& names,
                      std::span<const std::int32_t> loc, CellGrid grid) {
  const PictureSample& s = year.picture;
  std::string fill, title;
  for (std::int32_t a = 0, i = 0; a < s.side; ++a) {
    for (std::int32_t b = 0; b <= a; ++b, ++i) {
      const auto c = static_cast<std::size_t>(i);
      fill.clear();
      append_hex(fill, picture_colour(s, c, scale));
      title.clear();
      const std::int32_t la = loc[static_cast<std::size_t>(a)], lb = loc[static_cast<std::size_t>(b)];
      title += names.shown(la);
      title += " × ";
      title += names.shown(lb);
      title += ": ";
      append_cell_reading(title, s, c, scale.sed);
      open_tag(out, "rect", {{"x", grid.x0 + b * grid.px}, {"y", grid.y0 + a * grid.px}, {"width", grid.px},
                             {"height", grid.px}, {"fill", fill}});
      element(out, "title", {}, title);
      close_tag(out, "rect");
      out += '\n';
    }
  }
}

// The picture as one image `side` px across, scaled by whole pixels, its
// title saying how many cells a pixel stands for.
void append_picture_image(std::string& out, const PictureSample& s, const Scale& scale, int x0, int y0, int side) {
  std::string href = "data:image/png;base64,";
  append_base64(href, picture_png(s, scale));
  std::string title;
  append_int(title, s.rows);
  title += " retained locations";
  if (s.side < s.rows) {
    title += ", drawn ";
    append_int(title, s.side);
    title += " pixels a side: each pixel shows the cell at the centre of its block";
  } else {
    title += ": one pixel a cell";
  }
  open_tag(out, "image", {{"x", x0}, {"y", y0}, {"width", side}, {"height", side}, {"preserveAspectRatio", "none"},
                          {"style", "image-rendering:pixelated"}, {"href", href}});
  element(out, "title", {}, title);
  close_tag(out, "image");
  out += '\n';
}

// The note above the figure: the order of the rows and columns, and the
// empty cells between retained locations, which the clustering fills.
void append_order_note(std::string& out, const KeptYear& year, bool sed) {
  std::string note = "Rows and columns in the leaf order of average-linkage clustering (UPGMA) on ";
  note += sed ? "the SED" : "1 − r";
  note += "; the dendrogram is drawn to that distance.";
  open_tag(out, "p", {{"class", "note"}});
  append_escaped(out, note);
  if (year.tree.filled > 0) {
    std::string empty;
    append_int(empty, year.tree.filled);
    empty += year.tree.filled == 1 ? " empty cell" : " empty cells";
    out += ' ';
    element(out, "strong", {}, empty);
    out += " between retained locations: grey in the heatmap, and taken as the largest distance present for the "
           "clustering.";
  }
  if (!year.uncompared.empty())
    out += " Dashed in the dendrogram: sites joined without a single pair of them compared; the tree has no "
           "distance for them, and their order says nothing of their likeness.";
  close_tag(out, "p");
  out += '\n';
}

// The location of each row, top to bottom.
std::vector<std::int32_t> row_locations(const KeptYear& year) {
  std::vector<std::int32_t> loc(static_cast<std::size_t>(year.picture.rows));
  for (std::size_t a = 0; a < loc.size(); ++a)
    loc[a] = year.retained[static_cast<std::size_t>(year.tree.leaves[a])];
  return loc;
}

}  // namespace

void append_static_heatmap(std::string& out, const KeptYear& year, const Scale& scale, const SiteNames& names,
                           bool svg_cells) {
  const PictureSample& s = year.picture;
  const std::int32_t m = s.rows;
  open_tag(out, "div", {{"class", "ps-static"}});
  out += '\n';
  append_order_note(out, year, scale.sed);
  append_legend(out, scale);
  const std::vector<std::int32_t> loc = row_locations(year);

  // Cells legible and unscaled while few; an image about 700 to 900 px
  // across, only ever scaled by whole pixels.
  const int svg_px = std::clamp(720 / std::max(m, 1), 5, 24);
  const int zoom = std::max(1, 880 / std::max(s.side, 1));
  const int side = svg_cells ? svg_px * m : zoom * s.side;
  const double pitch = static_cast<double>(side) / std::max(m, 1);
  const auto step = static_cast<std::int32_t>(std::ceil(kLabelPitch / pitch));
  const int dw = m > 1 ? 180 : 0;
  const int x0 = dw + 6, y0 = 6;
  open_tag(out, "div", {{"class", "fig"}});
  // Room for the names beside the diagonal, about 7 px a letter.
  const int names_w = std::max(130, static_cast<int>(std::min<std::size_t>(names.longest(), 60)) * 7 + 16);
  open_tag(out, "svg", {{"class", "heatmap"}, {"id", "heatmap-" + std::to_string(year.block)}, {"width", x0 + side + names_w},
                        {"height", y0 + side + 8}, {"shape-rendering", "crispEdges"}, {"role", "img"},
                        {"aria-label", "heatmap of the reduced matrix of " + year.title()}});
  out += '\n';
  const Rows rows{static_cast<double>(y0), pitch};
  append_dendrogram(out, year.tree, year.uncompared, x0 - 3.0, dw - 6.0, rows);
  if (svg_cells)
    append_svg_cells(out, year, scale, names, loc, {x0, y0, svg_px});
  else
    append_picture_image(out, s, scale, x0, y0, side);
  append_diagonal_labels(out, loc, names, x0, rows, step);
  close_tag(out, "svg");
  close_tag(out, "div");
  out += '\n';
  if (step > 1) {
    open_tag(out, "p", {{"class", "note"}});
    append_escaped(out, "Every " + ordinal(step) + " name is shown beside the diagonal; the status grid and the "
                        "interactive view name them all.");
    close_tag(out, "p");
    out += '\n';
  }
  close_tag(out, "div");
  out += '\n';
}

}  // namespace report
