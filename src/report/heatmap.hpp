#pragma once
// A year's static heatmap, inside an element of class ps-static that the
// viewer stands in for on screen: the note on its order, the legend of the
// shared scale, and one SVG figure of the dendrogram, the cells (SVG cells
// with hover titles, or the picture as an image) and the names beside the
// diagonal.

#include <cstdint>
#include <string>

#include "report/heatmap_picture.hpp"
#include "report/heatmap_scale.hpp"
#include "report/kept_year.hpp"
#include "report/site_names.hpp"

namespace report {

// Up to this many retained locations a year's cells are SVG elements with
// hover titles; above, its picture is one image.
inline constexpr std::int32_t kMaxSvgLocations = 60;
// Its picture then has a pixel for every cell, which the SVG cells draw.
static_assert(kMaxSvgLocations <= kPictureSide);

void append_static_heatmap(std::string& out, const KeptYear& year, const Scale& scale, const SiteNames& names,
                           bool svg_cells);

}  // namespace report
