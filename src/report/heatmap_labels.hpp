#pragma once
// What the static heatmap writes beside its cells: the dendrogram of the
// clustering, root at the left and each leaf beside its row, and the
// location names beside the diagonal, every step-th where rows are thinner
// than the text.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "job/snapshot.hpp"
#include "report/site_names.hpp"
#include "sites/clustering.hpp"

namespace report {

// Label text in the figures is 12 px; names closer than this are thinned.
inline constexpr int kLabelPitch = 13;

// Where the rows of a heatmap are: the first row's top edge at `top`,
// `pitch` px a row.
struct Rows {
  double top = 0.0, pitch = 1.0;
  double centre(std::int32_t row) const { return top + (row + 0.5) * pitch; }
};

// The merges of `tree` (over positions into `retained`, ascending location
// numbers) whose two clusters have no pair with year comparisons in `year`,
// ascending: their height is no distance between sites that were compared.
// Each pair of sites is looked at once, at the merge that joins them.
std::vector<std::int32_t> uncompared_merges(const sites::Dendrogram& tree, const job::Snapshot& year,
                                            std::span<const std::int32_t> retained);

// The dendrogram as SVG paths, leaves at x = `right`, the root `width` px
// to their left, drawn to the merge heights; the merges of `uncompared`
// dashed at the root's side, since no distance places them.
void append_dendrogram(std::string& out, const sites::Dendrogram& tree, std::span<const std::int32_t> uncompared,
                       double right, double width, const Rows& rows);

// Every `step`-th name of the rows (the location of row a is
// locations[a]) beside the diagonal, starting at x = `left` + the row's
// own column.
void append_diagonal_labels(std::string& out, std::span<const std::int32_t> locations, const SiteNames& names,
                            double left, const Rows& rows, std::int32_t step);

}  // namespace report
