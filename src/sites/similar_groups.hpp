#pragma once
// Groups of similar sites in a block of a correlation job: average linkage
// of the block's retained locations on the distance 1 - r, where a pair whose
// cell is empty has no distance. The distance between two clusters is the
// mean over their compared pairs (the pairs of their sites that have a
// distance); two clusters without a compared pair never merge. Merging stops
// when the nearest clusters are farther apart than 1 - T, T the similar-r
// threshold. The groups of two or more sites are numbered 1, 2, ... in the
// order of their smallest location numbers; a site alone, or not retained,
// has group 0 (shown as NA).
//
// On a block without empty cells the groups are SciPy's
// fcluster(linkage(d, 'average'), 1 - T, 'distance'), ties included: the
// merges are found as SciPy finds them and its arithmetic is kept wherever
// every pair between two clusters was compared.

#include <cstdint>
#include <span>
#include <vector>

#include "sites/evidence.hpp"

namespace sites {

// The groups of n points whose distances d(i, j), j < i, are at
// matrices::strict_cell(i, j) (NaN for no distance), merging up to the
// distance `cut`: one label per point, 0 for a point alone, the groups
// numbered from 1 by their first point. O(n^2) memory, time about n^2.
std::vector<std::int32_t> linkage_groups(std::int32_t n, std::span<const double> distances, double cut);

// The groups of the block's `retained` locations (ascending), one entry per
// location of the block (location number - 1), 0 for a location alone or not
// retained.
std::vector<std::int32_t> similar_groups(const BlockCells& block, std::span<const std::int32_t> retained,
                                         double threshold = kDefaultSimilarR);

}  // namespace sites
