#pragma once
// Which sites of the last block (the one that holds all the evidence) can be
// dropped, and what a proposed network loses, for correlation jobs.
//
// With S the block's retained locations, a kept set K covers a site s with
// cover(s) = 1 when s is kept, else the largest r between s and a kept site
// (over filled cells; -1 when s has none). Coverage(K) is the mean cover
// over S; the smallest cover is the least of them. A site's nearest kept site
// is the one of that largest r, the smaller location number on a tie.
//
// The drop order: from K = S, one site at a time is dropped, the one whose
// removal leaves the largest coverage. Coverages within 1e-12 of the largest,
// relative to it, are a tie; a tie goes to the site with the smaller g_com in
// the block, then to the higher location number. Every step is recorded
// until one site is left.
//
// The what-if of a kept set: each site of S not in K, with its nearest kept
// site and the evidence of their cell.

#include <cstdint>
#include <span>
#include <vector>

#include "sites/evidence.hpp"

namespace sites {

// The relative difference within which two coverages are a tie.
inline constexpr double kCoverageTie = 1e-12;

// A site dropped, or not kept, and the site that covers it.
struct CoverRow {
  std::int32_t step = 0;     // in the drop order, from 1; 0 in the rows of a kept set
  std::int32_t site = 0;     // location number
  std::int32_t nearest = 0;  // its nearest kept site at that moment, 0 for none
  PairEvidence evidence;     // of the cell (site, nearest)
  bool similar = false;      // the pair is similar (sites/evidence.hpp)
  // Of the kept set after the step, or of the kept set proposed.
  double coverage = 0.0, smallest_cover = 0.0;
};

// The drop order of the block's `retained` locations (ascending); `g_com`
// has one entry per location of the block (location number - 1). One row per
// step, |S| - 1 of them. Each site's nearest kept partners (a few of them)
// are kept from step to step, so that a step scans again only the sites
// left with fewer than two of them.
std::vector<CoverRow> drop_order(const BlockCells& block, std::span<const std::int32_t> retained,
                                 std::span<const std::int32_t> g_com, double threshold = kDefaultSimilarR);

// The rows of the sites of `retained` (ascending) not in `kept` (location
// numbers; those not retained count for nothing), by location number.
std::vector<CoverRow> keep_rows(const BlockCells& block, std::span<const std::int32_t> retained,
                                std::span<const std::int32_t> kept, double threshold = kDefaultSimilarR);

}  // namespace sites
