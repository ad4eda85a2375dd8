/*
 * Turns a number into a colour by running linearly between the anchors of a fixed table, and
 * writes a colour as hex text; both scales share one routine, so they clamp and round alike.
 */
#include "report/colours.hpp"

#include <array>
#include <cmath>

namespace report {

namespace {

// RdBu, 11 classes, from blue (-1) to red (1).
constexpr std::array<Rgb, 11> kRdBu{{{0x05, 0x30, 0x61}, {0x21, 0x66, 0xac}, {0x43, 0x93, 0xc3},
                                     {0x92, 0xc5, 0xde}, {0xd1, 0xe5, 0xf0}, {0xf7, 0xf7, 0xf7},
                                     {0xfd, 0xdb, 0xc7}, {0xf4, 0xa5, 0x82}, {0xd6, 0x60, 0x4d},
                                     {0xb2, 0x18, 0x2b}, {0x67, 0x00, 0x1f}}};
// YlGnBu, 9 classes.
constexpr std::array<Rgb, 9> kYlGnBu{{{0xff, 0xff, 0xd9}, {0xed, 0xf8, 0xb1}, {0xc7, 0xe9, 0xb4},
                                      {0x7f, 0xcd, 0xbb}, {0x41, 0xb6, 0xc4}, {0x1d, 0x91, 0xc0},
                                      {0x22, 0x5e, 0xa8}, {0x25, 0x34, 0x94}, {0x08, 0x1d, 0x58}}};

template <std::size_t N>
Rgb along(const std::array<Rgb, N>& anchors, double t) {
  if (!(t > 0.0)) return anchors.front();  // NaN too
  if (t >= 1.0) return anchors.back();
  // The N anchors bound N - 1 equal steps, and the returns above keep t below 1, so k + 1 stays
  // inside the table. diverging(0.5) arrives as t = 0.75: pos is 7.5, k is 7 and f is 0.5, halfway
  // between the anchors f4a582 and d6604d.
  const double pos = t * (N - 1);
  const auto k = static_cast<std::size_t>(pos);
  const double f = pos - static_cast<double>(k);
  const Rgb a = anchors[k], b = anchors[k + 1];
  auto mix = [f](std::uint8_t x, std::uint8_t y) {
    return static_cast<std::uint8_t>(std::lround(x + f * (static_cast<double>(y) - x)));
  };
  return {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b)};
}

}  // namespace

Rgb diverging(double r) { return along(kRdBu, (r + 1.0) / 2.0); }
Rgb sequential(double t) { return along(kYlGnBu, t); }

void append_hex(std::string& out, Rgb c) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '#';
  for (std::uint8_t v : {c.r, c.g, c.b}) {
    // High four bits first, so 0x05 keeps its leading zero and gives 05.
    out += kHex[v >> 4];
    out += kHex[v & 15];
  }
}

}  // namespace report
