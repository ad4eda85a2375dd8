#pragma once
// The scale a heatmap's colours stand on, shared by all years so that one
// colour means one value everywhere: r on the fixed range [-1, 1], SEDs from
// 0 to the largest of all years. What lies off the scale (an empty cell, the
// SED diagonal, a value outside the measure's domain) has a colour of its
// own, named in the legend.

#include <cstdint>
#include <string>

#include "report/colours.hpp"

namespace report {

// What a cell of a heatmap shows.
enum class CellKind : std::uint8_t {
  Value,     // a value on the scale
  Empty,     // no year comparisons: the year count alone decides
  Diagonal,  // the SED diagonal, each location's own r
  Outside,   // r beyond [-1, 1], a negative SED, a value not finite
};

CellKind cell_kind(bool sed, bool diagonal, bool empty, double value);

struct Scale {
  bool sed = false;
  double top = 1.0;  // SED: the largest SED of all years

  // Where a value of the domain falls on the scale, from 0 to 1; beyond the
  // scale, the nearer end.
  double position(double value) const;
  // The colour at a position of the scale.
  Rgb at(double t) const { return sed ? sequential(t) : diverging(2.0 * t - 1.0); }
};

// The shared scale: `largest` is the largest SED of all years, NaN when no
// year has one.
Scale shared_scale(bool sed, double largest);

// 256 colours sampled evenly along a scale as the viewer takes them: one
// string of 6-hex-digit groups. The values' scale, and the sequential scale
// of the years of comparisons behind a cell.
std::string value_stops(bool sed);
std::string count_stops();

// The static legend: the scale with its ends and quarters, and a swatch for
// each colour off the scale.
void append_legend(std::string& out, const Scale& scale);

}  // namespace report
