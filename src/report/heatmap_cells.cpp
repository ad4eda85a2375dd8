#include "report/heatmap_cells.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "matrices/triangle.hpp"
#include "report/deflate.hpp"

namespace report {

std::int32_t count_width(std::int32_t lo, std::int32_t hi) {
  if (lo >= -128 && hi <= 127) return 1;
  if (lo >= -32768 && hi <= 32767) return 2;
  return 4;
}

namespace {

// A float32's bits and back; by copy, as the web build's library has no
// std::bit_cast.
std::uint32_t float_bits(float f) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}
float bits_float(std::uint32_t bits) {
  float f = 0.0f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

}  // namespace

float viewer_value(double value) {
  constexpr double kMax = std::numeric_limits<float>::max();
  if (value > kMax) return std::numeric_limits<float>::infinity();
  if (value < -kMax) return -std::numeric_limits<float>::infinity();
  const float f = static_cast<float>(value);
  if (!std::isfinite(f)) return f;  // NaN stays NaN
  // The mantissa rounded at its eighth bit, half away from zero; a carry
  // into the exponent is the next power of two, as rounding wants.
  const std::uint32_t bits = float_bits(f);
  const float rounded = bits_float((bits + 0x80u) & ~0xFFu);
  return std::isfinite(rounded) ? rounded : bits_float(bits & ~0xFFu);
}

PackedCells pack_cells(const job::Snapshot& y, std::span<const std::int32_t> retained, bool sed,
                       std::string& scratch) {
  PackedCells packed;
  packed.max = std::numeric_limits<double>::quiet_NaN();
  const std::size_t m = retained.size(), n = m * (m + 1) / 2;
  // Cell (a, b) of the reduced triangle is cell (retained[a], retained[b])
  // of the year's, at row_start(retained[a]) + retained[b] - 1.
  auto each_cell = [&](auto take) {
    for (std::size_t a = 0, i = 0; a < m; ++a) {
      const std::size_t row = matrices::row_start(retained[a]);
      for (std::size_t b = 0; b <= a; ++b, ++i) take(i, row + static_cast<std::size_t>(retained[b] - 1), a == b);
    }
  };

  const std::span<const std::int32_t> counts[3] = {y.genotype_counts, y.location_counts, y.year_counts};
  std::size_t bytes = 4 * n;
  for (std::size_t k = 0; k < 3; ++k) {
    std::int32_t lo = 0, hi = 0;
    each_cell([&](std::size_t, std::size_t c, bool) {
      lo = std::min(lo, counts[k][c]);
      hi = std::max(hi, counts[k][c]);
    });
    packed.widths[k] = count_width(lo, hi);
    bytes += n * static_cast<std::size_t>(packed.widths[k]);
  }

  scratch.resize(bytes);
  char* const raw = scratch.data();
  each_cell([&](std::size_t i, std::size_t c, bool diagonal) {
    // An empty cell's value means nothing; a zero keeps the planes plain.
    const bool empty = y.year_counts[c] == 0;
    const float v = empty ? 0.0f : viewer_value(y.values[c]);
    const std::uint32_t bits = float_bits(v);
    for (std::size_t k = 0; k < 4; ++k) raw[k * n + i] = static_cast<char>(bits >> (8 * k));
    if (sed && !empty && !diagonal && std::isfinite(v) && v >= 0.0f && (std::isnan(packed.max) || v > packed.max))
      packed.max = v;
  });
  char* out = raw + 4 * n;
  for (std::size_t k = 0; k < 3; ++k) {
    const std::int32_t w = packed.widths[k];
    each_cell([&](std::size_t, std::size_t c, bool) {
      const auto v = static_cast<std::uint32_t>(counts[k][c]);
      for (std::int32_t b = 0; b < w; ++b) *out++ = static_cast<char>(v >> (8 * b));
    });
  }
  // The planes of the values and each count table are parts of their own:
  // the lower mantissa bytes are noise, stored as they are.
  const std::size_t parts[] = {n, n, n, n, n * static_cast<std::size_t>(packed.widths[0]),
                               n * static_cast<std::size_t>(packed.widths[1]),
                               n * static_cast<std::size_t>(packed.widths[2])};
  packed.zlib = zlib_stream(scratch, parts);
  return packed;
}

}  // namespace report
