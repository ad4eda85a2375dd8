#include "sites/similar_groups.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "matrices/triangle.hpp"
#include "system/system.hpp"

namespace sites {

namespace {

// No distance: two clusters without a compared pair, or a slot emptied.
constexpr double kNone = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The clusters as the chain merges them, by slot: a merge of slots x < y
// leaves the merged cluster in slot y, so that slot i always holds point i.
// Between two slots, the mean distance over their compared pairs and the
// number of those pairs, in strict packed triangles (at most n^2 / 4 pairs,
// which a 32-bit count holds at any size whose triangles fit in memory).
struct Clusters {
  std::int32_t n = 0;
  std::vector<double> mean;
  std::vector<std::uint32_t> pairs;
  std::vector<std::int32_t> size;  // points in the slot, 0 once emptied

  static std::size_t at(std::int32_t i, std::int32_t j) {
    return i > j ? matrices::strict_cell(i, j) : matrices::strict_cell(j, i);
  }
};

// Every point a cluster of its own, with no distances yet.
Clusters single_points(std::int32_t n) {
  Clusters c;
  c.n = n;
  const std::size_t cells = n > 1 ? matrices::strict_cell(n, 0) : 0;
  sys::reserve_discarding(c.mean, cells);
  sys::reserve_discarding(c.pairs, cells);
  c.mean.resize(cells);
  c.pairs.resize(cells);
  c.size.assign(static_cast<std::size_t>(std::max(n, 0)), 1);
  return c;
}

// The distance of one pair of points, NaN for none.
void set_distance(Clusters& c, std::size_t k, double d) {
  const bool compared = !std::isnan(d);
  c.mean[k] = compared ? d : kNone;
  c.pairs[k] = compared ? 1 : 0;
}

// The slot nearest to x if nearer than `current`, scanning the slots in
// order and keeping the first of equal distances, as SciPy's chain does;
// else `keep`.
std::int32_t nearest_slot(const Clusters& c, std::int32_t x, double& current, std::int32_t keep) {
  const double* row = c.mean.data() + matrices::row_start(x);
  for (std::int32_t i = 0; i < x; ++i) {
    if (row[i] < current) {
      current = row[i];
      keep = i;
    }
  }
  // The rest of x's distances run down the column of x.
  std::size_t p = matrices::strict_cell(x + 1, x);
  for (std::int32_t i = x + 1; i < c.n; p += static_cast<std::size_t>(i), ++i) {
    if (c.mean[p] < current) {
      current = c.mean[p];
      keep = i;
    }
  }
  return keep;
}

// One of two merged clusters as seen from a third: its mean distance to it,
// over how many compared pairs, and its own points.
struct Part {
  double mean;
  std::uint32_t pairs;
  double points;
};

// The mean over the compared pairs of x and y together towards a cluster of
// `ni` points. Where every pair was compared it is SciPy's size-weighted
// mean, computed as SciPy computes it.
double merged_mean(const Part& x, const Part& y, double ni) {
  if (x.pairs == 0) return y.mean;
  if (y.pairs == 0) return x.mean;
  if (x.pairs == x.points * ni && y.pairs == y.points * ni)
    return (x.points * x.mean + y.points * y.mean) / (x.points + y.points);
  const double wx = x.pairs, wy = y.pairs;
  return (wx * x.mean + wy * y.mean) / (wx + wy);
}

void merge(Clusters& c, std::int32_t x, std::int32_t y) {
  const auto X = static_cast<std::size_t>(x), Y = static_cast<std::size_t>(y);
  const double nx = c.size[X], ny = c.size[Y];
  for (std::int32_t i = 0; i < c.n; ++i) {
    const std::int32_t ni = c.size[static_cast<std::size_t>(i)];
    if (ni == 0 || i == x || i == y) continue;
    const std::size_t ix = Clusters::at(i, x), iy = Clusters::at(i, y);
    c.mean[iy] = merged_mean({c.mean[ix], c.pairs[ix], nx}, {c.mean[iy], c.pairs[iy], ny}, ni);
    c.pairs[iy] += c.pairs[ix];
    c.mean[ix] = kNone;
  }
  c.mean[Clusters::at(x, y)] = kNone;
  c.size[Y] += c.size[X];
  c.size[X] = 0;
}

// Points joined into groups.
class Joined {
 public:
  explicit Joined(std::int32_t n) : parent_(static_cast<std::size_t>(std::max(n, 0))) {
    for (std::size_t i = 0; i < parent_.size(); ++i) parent_[i] = static_cast<std::int32_t>(i);
  }
  std::int32_t root(std::int32_t p) {
    while (parent_[static_cast<std::size_t>(p)] != p) {
      const std::int32_t up = parent_[static_cast<std::size_t>(p)];
      parent_[static_cast<std::size_t>(p)] = parent_[static_cast<std::size_t>(up)];
      p = up;
    }
    return p;
  }
  void join(std::int32_t a, std::int32_t b) { parent_[static_cast<std::size_t>(root(b))] = root(a); }

  // Groups of two or more numbered from 1 by their first point, 0 alone.
  std::vector<std::int32_t> labels() {
    const std::size_t n = parent_.size();
    std::vector<std::int32_t> members(n, 0), number(n, 0), label(n, 0);
    for (std::size_t i = 0; i < n; ++i) ++members[static_cast<std::size_t>(root(static_cast<std::int32_t>(i)))];
    std::int32_t groups = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const auto r = static_cast<std::size_t>(root(static_cast<std::int32_t>(i)));
      if (members[r] < 2) continue;
      if (number[r] == 0) number[r] = ++groups;
      label[i] = number[r];
    }
    return label;
  }

 private:
  std::vector<std::int32_t> parent_;
};

// The nearest-neighbour chain: follows nearest neighbours until two clusters
// are each other's nearest and merges them; the rest of the chain stays valid
// because the mean over compared pairs of a merged cluster lies between its
// two parts' (the linkage is reducible). A cluster with no compared pair left
// is final. Points are joined where the merge, and every merge below it, is
// at most the cut: fcluster's criterion on the whole tree.
std::vector<std::int32_t> nn_chain_groups(Clusters& c, double cut) {
  Joined joined(c.n);
  std::vector<double> highest(c.size.size(), -kNone);
  std::vector<std::int32_t> chain;
  std::int32_t active = c.n, first = 0;
  while (active > 1) {
    if (chain.empty()) {
      while (c.size[static_cast<std::size_t>(first)] == 0) ++first;
      chain.push_back(first);
    }
    std::int32_t x = 0, y = -1;
    double current = kNone;
    for (;;) {
      x = chain.back();
      // The previous link is preferred on a tie, so the chain cannot cycle.
      y = chain.size() > 1 ? chain[chain.size() - 2] : -1;
      current = y >= 0 ? c.mean[Clusters::at(x, y)] : kNone;
      y = nearest_slot(c, x, current, y);
      if (y < 0 || (chain.size() > 1 && y == chain[chain.size() - 2])) break;
      chain.push_back(y);
    }
    --active;
    if (y < 0) {
      c.size[static_cast<std::size_t>(x)] = 0;
      chain.pop_back();
      continue;
    }
    chain.resize(chain.size() - 2);
    if (x > y) std::swap(x, y);
    double& h = highest[static_cast<std::size_t>(y)];
    h = std::max({current, h, highest[static_cast<std::size_t>(x)]});
    if (h <= cut) joined.join(x, y);
    merge(c, x, y);
  }
  return joined.labels();
}

}  // namespace

std::vector<std::int32_t> linkage_groups(std::int32_t n, std::span<const double> distances, double cut) {
  Clusters c = single_points(n);
  for (std::size_t k = 0; k < c.mean.size(); ++k) set_distance(c, k, distances[k]);
  return nn_chain_groups(c, cut);
}

std::vector<std::int32_t> similar_groups(const BlockCells& block, std::span<const std::int32_t> retained,
                                         double threshold) {
  const auto m = static_cast<std::int32_t>(retained.size());
  Clusters c = single_points(m);
  // Row by row of both triangles, so that the walk is straight through memory.
  std::size_t k = 0;
  for (std::int32_t a = 1; a < m; ++a) {
    const std::size_t row = matrices::row_start(retained[static_cast<std::size_t>(a)]) - 1;
    for (std::int32_t b = 0; b < a; ++b, ++k) {
      const std::size_t cell = row + static_cast<std::size_t>(retained[static_cast<std::size_t>(b)]);
      set_distance(c, k, block.filled(cell) ? 1.0 - block.r[cell] : kNaN);
    }
  }
  const std::vector<std::int32_t> label = nn_chain_groups(c, 1.0 - threshold);
  std::vector<std::int32_t> out(static_cast<std::size_t>(std::max(block.locations, 0)), 0);
  for (std::size_t a = 0; a < retained.size(); ++a) out[static_cast<std::size_t>(retained[a] - 1)] = label[a];
  return out;
}

}  // namespace sites
