#include "report/heatmap_labels.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "matrices/triangle.hpp"
#include "report/html.hpp"
#include "report/page_text.hpp"

namespace report {

std::vector<std::int32_t> uncompared_merges(const sites::Dendrogram& tree, const job::Snapshot& year,
                                            std::span<const std::int32_t> retained) {
  const std::size_t n = tree.leaves.size();
  std::vector<std::int32_t> out;
  if (n < 2 || tree.merges.size() + 1 != n || retained.size() != n) return out;
  // The points of each cluster, the larger part taking in the smaller.
  std::vector<std::vector<std::int32_t>> members(2 * n - 1);
  for (std::size_t p = 0; p < n; ++p) members[p].push_back(static_cast<std::int32_t>(p));
  auto compared = [&](std::int32_t x, std::int32_t y) {
    const std::int32_t i = retained[static_cast<std::size_t>(x)], j = retained[static_cast<std::size_t>(y)];
    return year.year_counts[matrices::cell(std::max(i, j), std::min(i, j))] != 0;
  };
  for (std::size_t k = 0; k < tree.merges.size(); ++k) {
    std::vector<std::int32_t>& a = members[static_cast<std::size_t>(tree.merges[k].a)];
    std::vector<std::int32_t>& b = members[static_cast<std::size_t>(tree.merges[k].b)];
    bool any = false;
    for (std::size_t u = 0; u < a.size() && !any; ++u)
      for (std::size_t v = 0; v < b.size() && !any; ++v) any = compared(a[u], b[v]);
    if (!any) out.push_back(static_cast<std::int32_t>(k));
    std::vector<std::int32_t>& big = a.size() >= b.size() ? a : b;
    std::vector<std::int32_t>& small = a.size() >= b.size() ? b : a;
    big.insert(big.end(), small.begin(), small.end());
    members[n + k] = std::move(big);
    std::vector<std::int32_t>().swap(small);
  }
  return out;
}

namespace {

void append_step(std::string& d, double x0, double y0, double x, double y1, double x1) {
  auto num = [&d](double v) { append_fixed(d, v, 1); };
  d += 'M';
  num(x0);
  d += ' ';
  num(y0);
  d += 'H';
  num(x);
  d += 'V';
  num(y1);
  d += 'H';
  num(x1);
}

}  // namespace

void append_dendrogram(std::string& out, const sites::Dendrogram& tree, std::span<const std::int32_t> uncompared,
                       double right, double width, const Rows& rows) {
  const std::size_t n = tree.leaves.size();
  if (n < 2) return;
  std::vector<double> xs(2 * n - 1, right), ys(2 * n - 1, 0.0);
  for (std::size_t p = 0; p < n; ++p)
    ys[static_cast<std::size_t>(tree.leaves[p])] = rows.centre(static_cast<std::int32_t>(p));
  std::vector<std::uint8_t> no_distance(tree.merges.size(), 0);
  for (const std::int32_t k : uncompared)
    if (k >= 0 && static_cast<std::size_t>(k) < no_distance.size()) no_distance[static_cast<std::size_t>(k)] = 1;
  double top = 0.0;
  for (std::size_t k = 0; k < tree.merges.size(); ++k)
    if (no_distance[k] == 0 && std::isfinite(tree.merges[k].height)) top = std::max(top, tree.merges[k].height);
  if (!(top > 0.0)) top = 1.0;
  // Merges without a distance stand in a column of their own at the root's
  // side; the others are drawn to their heights right of it.
  const double reach = uncompared.empty() ? width : width - 8.0;
  std::string d, dashed;
  for (std::size_t k = 0; k < tree.merges.size(); ++k) {
    const sites::Merge& mg = tree.merges[k];
    const auto a = static_cast<std::size_t>(mg.a), b = static_cast<std::size_t>(mg.b);
    const double h = std::isfinite(mg.height) ? std::clamp(mg.height / top, 0.0, 1.0) : 1.0;
    const double x = no_distance[k] != 0 ? right - width : right - reach * h;
    xs[n + k] = x;
    ys[n + k] = (ys[a] + ys[b]) / 2;
    append_step(no_distance[k] != 0 ? dashed : d, xs[a], ys[a], x, ys[b], xs[b]);
  }
  open_tag(out, "path", {{"class", "dendro"}, {"d", d}});
  element(out, "title", {}, "Average-linkage clustering of the retained locations");
  close_tag(out, "path");
  out += '\n';
  if (dashed.empty()) return;
  open_tag(out, "path", {{"class", "dendro uncompared"}, {"d", dashed}});
  element(out, "title", {}, "Joined without comparisons: no pair of these sites was compared, so the tree has no "
                            "distance between them");
  close_tag(out, "path");
  out += '\n';
}

void append_diagonal_labels(std::string& out, std::span<const std::int32_t> locations, const SiteNames& names,
                            double left, const Rows& rows, std::int32_t step) {
  // Clear of the next rows' last cells where the rows are thinner than the text.
  const double gap = rows.pitch >= kLabelPitch ? 4 : 10;
  const auto m = static_cast<std::int32_t>(locations.size());
  // step must be positive, or the loop would not end.
  for (std::int32_t a = 0; a < m; a += step) {
    const std::int32_t loc = locations[static_cast<std::size_t>(a)];
    open_tag(out, "text", {Attr::fixed("x", left + (a + 1) * rows.pitch + gap, 1), Attr::fixed("y", rows.centre(a), 1),
                           {"data-loc", loc}, {"dominant-baseline", "central"}});
    names.append_html(out, loc);
    close_tag(out, "text");
  }
  out += '\n';
}

}  // namespace report
