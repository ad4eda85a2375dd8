#include "report/clustering.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace report {

namespace {

// The merges as the chain found them, by cluster slot: a merge of slots x < y
// leaves the new cluster in slot y. Relabelled afterwards.
struct SlotMerge {
  std::int32_t x, y;
  double height;
};

// The full square of distances, so that a cluster's row is contiguous
// however the slots are numbered; a missing distance becomes the largest.
// The diagonal is never read.
void square(std::int32_t n, std::span<const double> distances, std::int64_t& filled, std::vector<double>& D) {
  const auto N = static_cast<std::size_t>(n);
  double largest = 0.0;
  bool any = false;
  for (double d : distances) {
    if (!std::isnan(d) && (!any || d > largest)) largest = d;
    any = any || !std::isnan(d);
  }
  D.resize(N * N);
  for (std::size_t i = 1; i < N; ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      double d = distances[matrices::strict_cell(static_cast<std::int64_t>(i), static_cast<std::int64_t>(j))];
      if (std::isnan(d)) {
        d = largest;
        ++filled;
      }
      D[i * N + j] = d;
      D[j * N + i] = d;
    }
  }
}

// The nearest-neighbour chain: follows nearest neighbours until two clusters
// are each other's nearest, merges them, and keeps the rest of the chain,
// which stays valid under average linkage (the reducibility property).
std::vector<SlotMerge> nn_chain(std::int32_t n, std::vector<double>& D) {
  const auto N = static_cast<std::size_t>(n);
  std::vector<std::int32_t> size(N, 1);
  // Slots still holding a cluster, ascending: the scan order decides ties,
  // first lowest slot, as SciPy's does.
  std::vector<std::int32_t> active(N);
  for (std::size_t i = 0; i < N; ++i) active[i] = static_cast<std::int32_t>(i);
  std::vector<std::int32_t> chain;
  chain.reserve(N);
  std::vector<SlotMerge> merges;
  merges.reserve(N > 0 ? N - 1 : 0);

  for (std::size_t k = 0; k + 1 < N; ++k) {
    if (chain.empty()) chain.push_back(active.front());
    std::int32_t x = 0, y = 0;
    double current = 0.0;
    for (;;) {
      x = chain.back();
      const double* row = &D[static_cast<std::size_t>(x) * N];
      // The previous link is preferred on a tie, so the chain cannot cycle.
      if (chain.size() > 1) {
        y = chain[chain.size() - 2];
        current = row[y];
      } else {
        current = std::numeric_limits<double>::infinity();
      }
      for (std::int32_t i : active) {
        if (i != x && row[i] < current) {
          current = row[i];
          y = i;
        }
      }
      if (chain.size() > 1 && y == chain[chain.size() - 2]) break;
      chain.push_back(y);
    }
    chain.resize(chain.size() - 2);
    if (x > y) std::swap(x, y);
    merges.push_back({x, y, current});

    const double nx = size[static_cast<std::size_t>(x)], ny = size[static_cast<std::size_t>(y)];
    size[static_cast<std::size_t>(y)] += size[static_cast<std::size_t>(x)];
    size[static_cast<std::size_t>(x)] = 0;
    active.erase(std::find(active.begin(), active.end(), x));
    const double* rx = &D[static_cast<std::size_t>(x) * N];
    double* ry = &D[static_cast<std::size_t>(y) * N];
    for (std::int32_t i : active) {
      if (i == y) continue;
      // Lance-Williams for the average: the mean over all point pairs.
      const double d = (nx * rx[i] + ny * ry[i]) / (nx + ny);
      ry[i] = d;
      D[static_cast<std::size_t>(i) * N + static_cast<std::size_t>(y)] = d;
    }
  }
  return merges;
}

}  // namespace

Dendrogram average_linkage(std::int32_t n, std::span<const double> distances) {
  LinkageScratch scratch;
  return average_linkage(n, distances, scratch);
}

Dendrogram average_linkage(std::int32_t n, std::span<const double> distances, LinkageScratch& scratch) {
  Dendrogram out;
  if (n <= 0) return out;
  const auto N = static_cast<std::size_t>(n);
  square(n, distances, out.filled, scratch.square);
  std::vector<SlotMerge> found = nn_chain(n, scratch.square);
  std::stable_sort(found.begin(), found.end(),
                   [](const SlotMerge& l, const SlotMerge& r) { return l.height < r.height; });

  // Relabel by a union-find over the merges in height order: the cluster made
  // by merge k becomes n + k, and each row names the two current roots.
  std::vector<std::int32_t> parent(2 * N - 1, -1), members(2 * N - 1, 1);
  auto root = [&](std::int32_t c) {
    std::int32_t r = c;
    while (parent[static_cast<std::size_t>(r)] >= 0) r = parent[static_cast<std::size_t>(r)];
    while (parent[static_cast<std::size_t>(c)] >= 0) {
      const std::int32_t next = parent[static_cast<std::size_t>(c)];
      parent[static_cast<std::size_t>(c)] = r;
      c = next;
    }
    return r;
  };
  out.merges.reserve(found.size());
  for (std::size_t k = 0; k < found.size(); ++k) {
    std::int32_t a = root(found[k].x), b = root(found[k].y);
    if (a > b) std::swap(a, b);
    const auto made = static_cast<std::int32_t>(N + k);
    parent[static_cast<std::size_t>(a)] = made;
    parent[static_cast<std::size_t>(b)] = made;
    members[N + k] = members[static_cast<std::size_t>(a)] + members[static_cast<std::size_t>(b)];
    out.merges.push_back({a, b, found[k].height, members[N + k]});
  }

  // Leaves left to right: each merge's first cluster before its second.
  out.leaves.reserve(N);
  std::vector<std::int32_t> stack{static_cast<std::int32_t>(2 * N - 2)};
  while (!stack.empty()) {
    const std::int32_t c = stack.back();
    stack.pop_back();
    if (c < n) {
      out.leaves.push_back(c);
    } else {
      const Merge& m = out.merges[static_cast<std::size_t>(c) - N];
      stack.push_back(m.b);
      stack.push_back(m.a);
    }
  }
  return out;
}

}  // namespace report
