#include "report/heatmap_labels.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "report/html.hpp"
#include "report/page_text.hpp"

namespace report {

void append_dendrogram(std::string& out, const sites::Dendrogram& tree, double right, double width, const Rows& rows) {
  const std::size_t n = tree.leaves.size();
  if (n < 2) return;
  std::vector<double> xs(2 * n - 1, right), ys(2 * n - 1, 0.0);
  for (std::size_t p = 0; p < n; ++p)
    ys[static_cast<std::size_t>(tree.leaves[p])] = rows.centre(static_cast<std::int32_t>(p));
  double top = 0.0;
  for (const sites::Merge& mg : tree.merges)
    if (std::isfinite(mg.height)) top = std::max(top, mg.height);
  if (!(top > 0.0)) top = 1.0;
  std::string d;
  auto num = [&d](double v) { append_fixed(d, v, 1); };
  for (std::size_t k = 0; k < tree.merges.size(); ++k) {
    const sites::Merge& mg = tree.merges[k];
    const auto a = static_cast<std::size_t>(mg.a), b = static_cast<std::size_t>(mg.b);
    const double h = std::isfinite(mg.height) ? std::clamp(mg.height / top, 0.0, 1.0) : 1.0;
    const double x = right - width * h;
    xs[n + k] = x;
    ys[n + k] = (ys[a] + ys[b]) / 2;
    d += 'M';
    num(xs[a]);
    d += ' ';
    num(ys[a]);
    d += 'H';
    num(x);
    d += 'V';
    num(ys[b]);
    d += 'H';
    num(xs[b]);
  }
  open_tag(out, "path", {{"class", "dendro"}, {"d", d}});
  element(out, "title", {}, "Average-linkage clustering of the retained locations");
  close_tag(out, "path");
  out += '\n';
}

void append_diagonal_labels(std::string& out, std::span<const std::int32_t> locations, const SiteNames& names,
                            double left, const Rows& rows, std::int32_t step) {
  // Clear of the next rows' last cells where the rows are thinner than the text.
  const double gap = rows.pitch >= kLabelPitch ? 4 : 10;
  const auto m = static_cast<std::int32_t>(locations.size());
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
