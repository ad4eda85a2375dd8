#include "report/heatmap_scale.hpp"

#include <algorithm>
#include <cmath>

#include "report/html.hpp"
#include "report/page_text.hpp"

namespace report {

// The order of the tests matters: an empty cell on the SED diagonal counts as Empty, and NaN must
// be caught by isfinite() because it would slip through the range comparisons. The limits
// themselves, 0 for SEDs and -1 and 1 for r, are on the scale.
CellKind cell_kind(bool sed, bool diagonal, bool empty, double value) {
  if (empty) return CellKind::Empty;
  if (sed && diagonal) return CellKind::Diagonal;
  if (!std::isfinite(value)) return CellKind::Outside;
  if (sed ? value < 0.0 : (value < -1.0 || value > 1.0)) return CellKind::Outside;
  return CellKind::Value;
}

double Scale::position(double value) const {
  // An r of 0 lands at 0.5, and an SED of 3 with a top of 4 at 0.75. top must be above 0 for the
  // division; shared_scale() keeps the default of 1 when there is no usable largest value.
  const double t = sed ? value / top : (value + 1.0) / 2.0;
  return std::clamp(t, 0.0, 1.0);
}

Scale shared_scale(bool sed, double largest) {
  Scale s;
  s.sed = sed;
  if (sed && std::isfinite(largest) && largest > 0.0) s.top = largest;
  return s;
}

namespace {

template <typename Colour>
std::string stops(Colour colour) {
  std::string out;
  out.reserve(256 * 7);
  for (int k = 0; k < 256; ++k) {
    append_hex(out, colour(k / 255.0));
    // The colour just appended is seven characters long, so its '#' stands seven from the end; 256
    // * 6 = 1536 characters remain.
    out.erase(out.size() - 7, 1);  // the '#'
  }
  return out;
}

}  // namespace

std::string value_stops(bool sed) {
  const Scale s{sed, 1.0};
  return stops([&s](double t) { return s.at(t); });
}

std::string count_stops() {
  return stops([](double t) { return sequential(t); });
}

void append_legend(std::string& out, const Scale& scale) {
  constexpr int kSteps = 40, kStepW = 6, kBarH = 14, kLeft = 12, kBarTop = 20, kKeyX = kLeft + kSteps * kStepW + 24;
  const int bar = kSteps * kStepW;
  std::string hex;
  open_tag(out, "svg", {{"class", "legend"}, {"width", kKeyX + 200}, {"height", 78}, {"role", "img"},
                        {"aria-label", "colour scale"}});
  std::string caption;
  if (scale.sed) {
    caption = "SED, from 0 to ";
    append_general(caption, scale.top, 4);
    caption += ", the largest of all years";
  } else {
    caption = "r, on the fixed scale from −1 to 1";
  }
  element(out, "text", {{"x", kLeft}, {"y", 13}, {"font-weight", "600"}}, caption);
  for (int k = 0; k < kSteps; ++k) {
    hex.clear();
    // Each step takes the colour at its middle: the first at 0.0125, the last at 0.9875.
    append_hex(hex, scale.at((k + 0.5) / kSteps));
    empty_tag(out, "rect", {{"x", kLeft + k * kStepW}, {"y", kBarTop}, {"width", kStepW}, {"height", kBarH}, {"fill", hex}});
  }
  out += '\n';
  for (int k = 0; k <= 4; ++k) {
    std::string tick;
    // For r the ticks read -1, -0.5, 0, 0.5 and 1, at x = 12, 72, 132, 192 and 252.
    append_general(tick, scale.sed ? scale.top * k / 4.0 : -1.0 + k / 2.0, scale.sed ? 3 : 2);
    element(out, "text", {{"x", kLeft + bar * k / 4}, {"y", kBarTop + kBarH + 14}, {"text-anchor", "middle"}}, tick);
  }
  struct Key {
    Rgb colour;
    const char* text;
  };
  const Key keys[] = {{kMissing, "empty cell"}, {kOutside, "outside the domain"}, {kOwnValue, "diagonal (own r)"}};
  int row = 0;
  for (const Key& key : keys) {
    // Only an SED scale has Diagonal cells, so the legend for r leaves this swatch out.
    if (key.colour == kOwnValue && !scale.sed) continue;
    hex.clear();
    append_hex(hex, key.colour);
    const int top = kBarTop + row * 19;
    empty_tag(out, "rect", {{"x", kKeyX}, {"y", top}, {"width", 14}, {"height", 14}, {"fill", hex}, {"stroke", "#8c959f"}});
    element(out, "text", {{"x", kKeyX + 20}, {"y", top + 11}}, key.text);
    ++row;
  }
  close_tag(out, "svg");
  out += '\n';
}

}  // namespace report
