#pragma once
// Average-linkage (UPGMA) clustering of the retained locations of a block:
// the order of the report's heatmap rows, its dendrogram, and the groups of
// similar sites cut from the tree.

#include <cstdint>
#include <span>
#include <vector>

#include "matrices/triangle.hpp"

namespace sites {

// One merge of two clusters, as a row of SciPy's linkage matrix: clusters
// 0 .. n-1 are the points, cluster n + k is the one made by merge k.
struct Merge {
  std::int32_t a = 0, b = 0;  // a < b
  double height = 0.0;        // the average distance between the two
  std::int32_t size = 0;      // points in the merged cluster
};

struct Dendrogram {
  std::vector<Merge> merges;         // n - 1 of them, by height
  std::vector<std::int32_t> leaves;  // the points, left to right
  std::int64_t filled = 0;           // missing distances taken as the largest present
};

// Clusters n points (their distances d(i, j), j < i, at
// matrices::strict_cell(i, j)) by the average distance between clusters, with the
// nearest-neighbour chain and Lance-Williams updates: O(n^2) memory and
// time about n^2. A NaN distance (an empty cell) counts as the largest
// distance present. Merges and leaf order follow
// scipy.cluster.hierarchy.linkage(method='average') and leaves_list, ties
// included.
Dendrogram average_linkage(std::int32_t n, std::span<const double> distances);
// The same with the n x n working square in `square`, kept by the caller so
// that a job clusters every block in the same memory.
Dendrogram average_linkage(std::int32_t n, std::span<const double> distances, std::vector<double>& square);

}  // namespace sites
