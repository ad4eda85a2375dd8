#include "report/heatmap_picture.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "matrices/triangle.hpp"
#include "report/heatmap_cells.hpp"
#include "report/png.hpp"

namespace report {

namespace {

// Shades of the scale in an image: enough that no step shows, and room
// for the three colours off the scale in one byte.
constexpr int kShades = 253;
constexpr std::uint8_t kEmptyIndex = kShades, kDiagonalIndex = kShades + 1, kOutsideIndex = kShades + 2;

std::uint8_t index_of(CellKind kind, float value, const Scale& scale) {
  switch (kind) {
    case CellKind::Empty: return kEmptyIndex;
    case CellKind::Diagonal: return kDiagonalIndex;
    case CellKind::Outside: return kOutsideIndex;
    case CellKind::Value: break;
  }
  // position() gives 0 to 1, so the shade runs from 0 to 252, with 0.5 at 126. Cells from
  // sample_picture() that are not finite never get here, since cell_kind() files them as Outside.
  return static_cast<std::uint8_t>(std::lround(scale.position(value) * (kShades - 1)));
}

}  // namespace

// Takes the middle of picture row u, (u + 0.5) * rows / side, in whole numbers, with 64 bits to
// keep the product from overflowing. For 900 rows shown in 300, u = 1 gives 2700 / 600 = 4, the
// middle of rows 3 to 5; when side equals rows the result is u itself.
std::int32_t sampled_row(std::int32_t u, std::int32_t side, std::int32_t rows) {
  return static_cast<std::int32_t>(((2 * std::int64_t{u} + 1) * rows) / (2 * std::int64_t{side}));
}

PictureSample sample_picture(const job::Snapshot& y, std::span<const std::int32_t> retained,
                             std::span<const std::int32_t> leaves, bool sed, bool with_counts) {
  PictureSample s;
  s.rows = static_cast<std::int32_t>(retained.size());
  if (s.rows == 0) return s;
  const std::int32_t block = (s.rows + kPictureSide - 1) / kPictureSide;
  s.side = (s.rows + block - 1) / block;
  // The location each picture row shows.
  std::vector<std::int32_t> loc(static_cast<std::size_t>(s.side));
  for (std::int32_t u = 0; u < s.side; ++u)
    loc[static_cast<std::size_t>(u)] =
        retained[static_cast<std::size_t>(leaves[static_cast<std::size_t>(sampled_row(u, s.side, s.rows))])];
  const std::size_t n = static_cast<std::size_t>(s.side) * static_cast<std::size_t>(s.side + 1) / 2;
  s.values.reserve(n);
  s.kinds.reserve(n);
  if (with_counts) {
    s.genotypes.reserve(n);
    s.locations.reserve(n);
    s.years.reserve(n);
  }
  for (std::int32_t u = 0; u < s.side; ++u) {
    const std::int32_t lu = loc[static_cast<std::size_t>(u)];
    for (std::int32_t v = 0; v <= u; ++v) {
      const std::int32_t lv = loc[static_cast<std::size_t>(v)];
      const std::size_t c = matrices::cell(std::max(lu, lv), std::min(lu, lv));
      const bool empty = y.year_counts[c] == 0;
      const float value = empty ? 0.0f : viewer_value(y.values[c]);
      s.values.push_back(value);
      s.kinds.push_back(cell_kind(sed, lu == lv, empty, value));
      if (with_counts) {
        s.genotypes.push_back(y.genotype_counts[c]);
        s.locations.push_back(y.location_counts[c]);
        s.years.push_back(y.year_counts[c]);
      }
    }
  }
  return s;
}

Rgb picture_colour(const PictureSample& sample, std::size_t cell, const Scale& scale) {
  switch (sample.kinds[cell]) {
    case CellKind::Empty: return kMissing;
    case CellKind::Diagonal: return kOwnValue;
    case CellKind::Outside: return kOutside;
    case CellKind::Value: break;
  }
  return scale.at(scale.position(sample.values[cell]));
}

// The sample must have at least one row, because encode_png() throws on a side of 0.
std::string picture_png(const PictureSample& sample, const Scale& scale) {
  std::array<Rgb, kShades + 3> palette;
  for (int k = 0; k < kShades; ++k) palette[static_cast<std::size_t>(k)] = scale.at(static_cast<double>(k) / (kShades - 1));
  palette[kEmptyIndex] = kMissing;
  palette[kDiagonalIndex] = kOwnValue;
  palette[kOutsideIndex] = kOutside;
  const auto side = static_cast<std::size_t>(sample.side);
  std::vector<std::uint8_t> pixels(side * side);
  // i advances in the order sample_picture() pushed the cells, and each is written to both halves
  // of the square image.
  for (std::size_t u = 0, i = 0; u < side; ++u) {
    for (std::size_t v = 0; v <= u; ++v, ++i) {
      const std::uint8_t k = index_of(sample.kinds[i], sample.values[i], scale);
      pixels[u * side + v] = k;
      pixels[v * side + u] = k;
    }
  }
  return encode_png(sample.side, sample.side, palette, pixels);
}

}  // namespace report
