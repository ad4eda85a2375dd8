#pragma once
// The colours of the heatmaps, in one place for the static pictures and the
// viewer (which takes 256 stops of each scale). Both scales come from
// ColorBrewer schemes that stay readable for colour-blind readers: RdBu
// (blue, white, red) for r on the fixed range [-1, 1] and YlGnBu (pale
// yellow to dark blue) for SEDs from 0 to the largest of all years and for
// the years of comparisons behind a cell. Colours run linearly between the
// scheme's anchors.

#include <cstdint>
#include <string>

namespace report {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// An empty cell, in both scales.
inline constexpr Rgb kMissing{0xa0, 0xa0, 0xa0};
// The diagonal of an SED heatmap, which holds each location's own
// correlation rather than a distance.
inline constexpr Rgb kOwnValue{0xe8, 0xe8, 0xe8};
// A value outside the measure's domain (r beyond [-1, 1], a negative SED, a
// value that is not a finite number): never folded into a scale.
inline constexpr Rgb kOutside{0x00, 0x00, 0x00};
// The sites the viewer's search found, wherever the page shows them.
inline constexpr Rgb kHighlight{0xe6, 0x00, 0x7e};

// r in [-1, 1]: -1 dark blue, 0 near white, 1 dark red; outside, the ends.
Rgb diverging(double r);
// t in [0, 1]: 0 pale yellow, 1 dark blue; outside, the ends.
Rgb sequential(double t);

// "#rrggbb"
void append_hex(std::string& out, Rgb c);

}  // namespace report
