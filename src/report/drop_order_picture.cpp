#include "report/drop_order_picture.hpp"

#include <algorithm>
#include <cmath>

#include "report/html.hpp"
#include "report/page_text.hpp"

namespace report {

namespace {

constexpr int kWidth = 760, kHeight = 330;
constexpr int kLeft = 58, kRight = 24, kTop = 50, kBottom = 50;
constexpr char kCoverageColour[] = "#0969da", kSmallestColour[] = "#cf222e";

// Where the picture puts the number of sites kept and a cover.
struct Axes {
  std::int32_t sites = 1;  // the retained sites: the most that can be kept
  double lo = 0.0;         // the lowest cover on the axis; the highest is 1

  double x(std::int32_t kept) const {
    const double span = std::max(sites - 1, 1);
    return kLeft + (kept - 1) * (kWidth - kLeft - kRight) / span;
  }
  double y(double cover) const { return kTop + (1.0 - cover) / (1.0 - lo) * (kHeight - kTop - kBottom); }
  double step_width() const { return (kWidth - kLeft - kRight) / static_cast<double>(std::max(sites - 1, 1)); }
};

// The axis from the lowest cover drawn, in fifths, to 1.
Axes axes_of(std::span<const sites::CoverRow> order, std::int32_t retained) {
  double least = 1.0;
  for (const sites::CoverRow& r : order) least = std::min({least, r.coverage, r.smallest_cover});
  Axes a{retained, std::clamp(std::floor(least * 5.0) / 5.0, -1.0, 0.8)};
  return a;
}

// A step of the x axis that gives at most ten ticks: 1, 2 or 5 times a
// power of ten.
std::int32_t tick_step(std::int32_t sites) {
  for (std::int32_t p = 1;; p *= 10)
    for (const std::int32_t f : {1, 2, 5})
      if (sites / (f * p) <= 10) return f * p;
}

void append_axes(std::string& out, const Axes& a) {
  const double bottom = a.y(a.lo), right = a.x(a.sites);
  open_tag(out, "g", {{"class", "axes"}});
  std::string frame(1, 'M');
  append_int(frame, kLeft);
  frame += ' ';
  append_int(frame, kTop);
  frame += 'V';
  append_fixed(frame, bottom, 1);
  frame += 'H';
  append_fixed(frame, right, 1);
  empty_tag(out, "path", {{"d", frame}});
  for (double v = a.lo; v <= 1.0 + 1e-9; v += 0.2) {
    std::string label;
    append_fixed(label, v, 1);
    empty_tag(out, "line", {Attr::fixed("x1", kLeft - 4, 1), Attr::fixed("x2", right, 1), Attr::fixed("y1", a.y(v), 1),
                            Attr::fixed("y2", a.y(v), 1), {"class", "grid"}});
    element(out, "text", {{"x", kLeft - 8}, Attr::fixed("y", a.y(v), 1), {"text-anchor", "end"},
                          {"dominant-baseline", "central"}},
            label);
  }
  const std::int32_t step = tick_step(a.sites);
  for (std::int32_t k = 1; k <= a.sites; k = k == 1 && step > 1 ? step : k + step) {
    element(out, "text", {Attr::fixed("x", a.x(k), 1), Attr::fixed("y", bottom + 16, 1), {"text-anchor", "middle"}},
            std::to_string(k));
  }
  element(out, "text", {Attr::fixed("x", (kLeft + right) / 2, 1), Attr::fixed("y", bottom + 36, 1),
                        {"text-anchor", "middle"}},
          "sites kept");
  close_tag(out, "g");
  out += '\n';
}

// The polyline of one of the two covers, from all sites kept to one.
void append_line(std::string& out, std::span<const sites::CoverRow> order, const Axes& a, bool smallest) {
  std::string points;
  auto point = [&](std::int32_t kept, double v) {
    if (!points.empty()) points += ' ';
    append_fixed(points, a.x(kept), 1);
    points += ',';
    append_fixed(points, a.y(v), 1);
  };
  point(a.sites, 1.0);
  for (const sites::CoverRow& r : order) point(a.sites - r.step, smallest ? r.smallest_cover : r.coverage);
  empty_tag(out, "polyline", {{"points", points}, {"fill", "none"}, {"stroke", smallest ? kSmallestColour : kCoverageColour},
                              {"stroke-width", 2}, {"stroke-dasharray", smallest ? "5 3" : "none"}});
  out += '\n';
}

void append_key(std::string& out) {
  const int x = kWidth - kRight - 290;
  empty_tag(out, "line", {{"x1", x}, {"x2", x + 24}, {"y1", 12}, {"y2", 12}, {"stroke", kCoverageColour}, {"stroke-width", 2}});
  element(out, "text", {{"x", x + 30}, {"y", 12}, {"dominant-baseline", "central"}}, "coverage");
  empty_tag(out, "line", {{"x1", x + 120}, {"x2", x + 144}, {"y1", 12}, {"y2", 12}, {"stroke", kSmallestColour},
                          {"stroke-width", 2}, {"stroke-dasharray", "5 3"}});
  element(out, "text", {{"x", x + 150}, {"y", 12}, {"dominant-baseline", "central"}}, "smallest cover");
  out += '\n';
}

// The step's hover title: the site dropped, its nearest kept site and
// their evidence, and the covers after it.
std::string step_title(const sites::CoverRow& r, std::int32_t kept, const SiteNames& names) {
  std::string t = "Step " + std::to_string(r.step) + ": drop " + names.shown(r.site) + " (" + std::to_string(r.site) + ")";
  if (r.nearest != 0) {
    t += ", nearest kept " + names.shown(r.nearest) + " (" + std::to_string(r.nearest) + "), r ";
    append_fixed(t, r.evidence.r, 3);
    if (!std::isnan(r.evidence.interval.low)) {
      t += " [";
      append_fixed(t, r.evidence.interval.low, 3);
      t += ", ";
      append_fixed(t, r.evidence.interval.high, 3);
      t += ']';
    }
    t += r.similar ? ", similar" : ", not similar";
  } else {
    t += ", compared with no kept site";
  }
  t += "; " + std::to_string(kept) + (kept == 1 ? " site kept" : " sites kept") + ": coverage ";
  append_fixed(t, r.coverage, 4);
  t += ", smallest cover ";
  append_fixed(t, r.smallest_cover, 4);
  return t;
}

// A band the height of the plot over each step, to hover.
void append_step_bands(std::string& out, std::span<const sites::CoverRow> order, const Axes& a,
                       const SiteNames& names) {
  const double w = a.step_width();
  for (const sites::CoverRow& r : order) {
    const std::int32_t kept = a.sites - r.step;
    std::string coverage, smallest;
    append_shortest(coverage, r.coverage);
    append_shortest(smallest, r.smallest_cover);
    open_tag(out, "rect", {Attr::fixed("x", a.x(kept) - w / 2, 2), {"y", kTop}, Attr::fixed("width", w, 2),
                           {"height", kHeight - kTop - kBottom}, {"class", "step"}, {"data-step", r.step},
                           {"data-kept", kept}, {"data-coverage", coverage}, {"data-smallest", smallest},
                           {"data-loc", r.site}});
    element(out, "title", {}, step_title(r, kept, names));
    close_tag(out, "rect");
    out += '\n';
  }
}

// The line at the step whose dropped site is the first not similar to a
// kept site.
void append_mark(std::string& out, const Axes& a, std::int32_t step) {
  const double x = a.x(a.sites - step);
  empty_tag(out, "line", {Attr::fixed("x1", x, 1), Attr::fixed("x2", x, 1), {"y1", kTop - 16},
                          Attr::fixed("y2", a.y(a.lo), 1), {"class", "mark"}});
  const bool left = x > kWidth / 2;
  element(out, "text", {Attr::fixed("x", left ? x - 6 : x + 6, 1), {"y", kTop - 12},
                        {"text-anchor", left ? "end" : "start"}, {"class", "mark-text"}},
          "step " + std::to_string(step) + ": the first site dropped that is not similar to a kept site");
  out += '\n';
}

}  // namespace

std::int32_t first_not_similar(std::span<const sites::CoverRow> order) {
  for (const sites::CoverRow& r : order)
    if (!r.similar) return r.step;
  return 0;
}

void append_drop_order_picture(std::string& out, std::span<const sites::CoverRow> order, std::int32_t retained,
                               const SiteNames& names) {
  if (order.empty()) return;
  const Axes a = axes_of(order, retained);
  open_tag(out, "div", {{"class", "fig"}});
  open_tag(out, "svg", {{"class", "drop-order"}, {"width", kWidth}, {"height", kHeight}, {"role", "img"},
                        {"aria-label", "coverage and smallest cover against the number of sites kept"}});
  out += '\n';
  append_axes(out, a);
  append_key(out);
  append_line(out, order, a, false);
  append_line(out, order, a, true);
  if (const std::int32_t step = first_not_similar(order); step > 0) append_mark(out, a, step);
  append_step_bands(out, order, a, names);
  close_tag(out, "svg");
  close_tag(out, "div");
  out += '\n';
}

}  // namespace report
