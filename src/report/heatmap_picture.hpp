#pragma once
// The static picture of a year's heatmap, shown without script and in
// print: the cells in the leaf order of the clustering, drawn on the shared
// scale once every year is in. Up to kPictureSide rows, one pixel a cell;
// above that one pixel for a block of cells, showing the cell at the
// block's centre as the viewer's overview does, so that the picture stays
// small at any size. A few rows are drawn as SVG cells, each with its hover
// title.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "report/heatmap_scale.hpp"
#include "job/snapshot.hpp"

namespace report {

inline constexpr std::int32_t kPictureSide = 300;

// The cells a picture shows, kept from the year until the scale is known.
struct PictureSample {
  std::int32_t rows = 0;  // the retained locations: rows of the matrix
  std::int32_t side = 0;  // rows of the picture
  // Picture cell (u, v), v <= u, at u (u + 1) / 2 + v: its value (as the
  // viewer holds it) and what it shows; the picture is symmetric.
  std::vector<float> values;
  std::vector<CellKind> kinds;
  // With counts: the three counts of each cell, for hover titles.
  std::vector<std::int32_t> genotypes, locations, years;
};

// The row of the matrix that row u of a picture of `side` rows shows.
std::int32_t sampled_row(std::int32_t u, std::int32_t side, std::int32_t rows);

// The cells of year `y` between its retained locations (ascending), in
// the leaf order `leaves` (positions into `retained`).
PictureSample sample_picture(const job::Snapshot& y, std::span<const std::int32_t> retained,
                             std::span<const std::int32_t> leaves, bool sed, bool with_counts);

// The picture as an indexed PNG on the scale: 253 shades of the scale,
// then the colours of an empty cell, the SED diagonal and a value outside
// the domain.
std::string picture_png(const PictureSample& sample, const Scale& scale);

// The colour of a picture cell on the scale.
Rgb picture_colour(const PictureSample& sample, std::size_t cell, const Scale& scale);

}  // namespace report
