#pragma once
// What the page keeps of a year block until the job ends: the page opens
// with the status grid of all years and draws every year on one scale, so
// it is written whole at the end.

#include <cstdint>
#include <string>
#include <vector>

#include "job/snapshot.hpp"
#include "report/heatmap_cells.hpp"
#include "report/heatmap_picture.hpp"
#include "sites/clustering.hpp"

namespace report {

// One eliminated location as the page lists it, with what its pass saw,
// which the reason in words is made of when the page is written.
struct EliminationRow {
  std::int32_t location = 0, order = 0;          // number in the PRX file; taken order-th, from 1
  std::int32_t g_com = 0, l_com = 0, y_com = 0;  // the marginals that decided it
  std::int32_t empty_cells = 0;
  // False when the year's counts went beyond 32 bits: the marginals the
  // screening saw had wrapped, and the page shows NA for them.
  bool counts_known = true;
  screening::Elimination taken;
};

struct KeptYear {
  std::int32_t block = 0, index = 0;  // the block's place in the PRX file, its year index
  std::string name;                   // without trailing blanks, as read
  std::vector<std::int8_t> status;    // per location: 1 retained, 0 eliminated, -1 no comparisons
  std::vector<std::int32_t> retained;  // location numbers, ascending
  std::int32_t eliminated = 0, no_comparisons = 0;
  std::vector<EliminationRow> eliminations;
  // Groups of similar sites in this block, location numbers each.
  std::vector<std::vector<std::int32_t>> groups;
  double threshold = 0.0;  // the threshold of similar pairs (T for r, D for SEDs as read); NaN when none
  sites::Dendrogram tree;  // over positions into `retained`
  // The merges of the tree (by index) whose two clusters hold no pair with
  // comparisons: the tree joins them without a distance to go by.
  std::vector<std::int32_t> uncompared;
  PackedCells cells;
  PictureSample picture;

  // The year's name, or "Year N" when it has none.
  std::string title() const {
    return name.empty() ? "Year " + std::to_string(index) : name;
  }
};

}  // namespace report
