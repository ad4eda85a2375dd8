#include "sites/clustering.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "system/system.hpp"

namespace sites {

namespace {

// The merges as the chain found them, by cluster slot: a merge of slots x < y
// leaves the new cluster in slot y. Relabelled afterwards.
struct SlotMerge {
  std::int32_t x, y;
  double height;
};

// A slot's distance to itself and to emptied slots: never a nearest.
constexpr double kNever = std::numeric_limits<double>::infinity();

// `take` (a minimum or a maximum) over `n` values from `start`, in four
// running results that the processor works on side by side: a single
// running result waits on each comparison before the next. A missing value
// (NaN) never wins a comparison.
template <class Take>
double take_over(const double* v, std::size_t n, double start, Take take) {
  double r0 = start, r1 = start, r2 = start, r3 = start;
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    r0 = take(r0, v[i]);
    r1 = take(r1, v[i + 1]);
    r2 = take(r2, v[i + 2]);
    r3 = take(r3, v[i + 3]);
  }
  for (; i < n; ++i) r0 = take(r0, v[i]);
  return take(take(r0, r1), take(r2, r3));
}

// Where the first of `v`'s values equal to `m` is, which one of them is:
// of two equal zeros of either sign, the one a single scan would keep.
std::size_t first_equal(const double* v, double m) {
  std::size_t k = 0;
  while (v[k] != m) ++k;
  return k;
}

// The full square of distances, so that a cluster's row is contiguous
// however the slots are numbered; a missing distance becomes the largest.
void fill_square(std::int32_t n, std::span<const double> distances, std::int64_t& filled, std::vector<double>& D) {
  const auto N = static_cast<std::size_t>(n);
  constexpr double kNone = -std::numeric_limits<double>::infinity();
  const double most = take_over(distances.data(), distances.size(), kNone,
                                [](double r, double v) { return std::max(r, v); });
  const bool present = most > kNone || std::any_of(distances.begin(), distances.end(),
                                                   [](double d) { return !std::isnan(d); });
  const double largest = present ? distances[first_equal(distances.data(), most)] : 0.0;
  sys::reserve_discarding(D, N * N);
  D.resize(N * N);
  // Below the diagonal row by row, as the triangle holds it.
  const double* t = distances.data();
  for (std::size_t i = 0; i < N; ++i) {
    double* row = &D[i * N];
    for (std::size_t j = 0; j < i; ++j) {
      double d = *t++;
      if (std::isnan(d)) {
        d = largest;
        ++filled;
      }
      row[j] = d;
    }
    row[i] = kNever;
  }
  // Above it by mirroring, in tiles that stay in the cache on both sides.
  constexpr std::size_t kTile = 32;
  for (std::size_t bi = 0; bi < N; bi += kTile) {
    for (std::size_t bj = 0; bj <= bi; bj += kTile) {
      const std::size_t ei = std::min(bi + kTile, N), ej = std::min(bj + kTile, N);
      for (std::size_t i = bi; i < ei; ++i)
        for (std::size_t j = bj; j < ej && j < i; ++j) D[j * N + i] = D[i * N + j];
    }
  }
}

// The first slot of the row's smallest distance, if below `current`; else
// `keep`.
std::int32_t nearest_slot(const double* row, std::size_t n, double& current, std::int32_t keep) {
  const double m = take_over(row, n, current, [](double r, double v) { return std::min(r, v); });
  if (!(m < current)) return keep;
  const std::size_t at = first_equal(row, m);
  current = row[at];
  return static_cast<std::int32_t>(at);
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
      // Every slot in turn: the cluster's own and the emptied slots hold
      // +inf and are never chosen, and a straight scan of the row is faster
      // than one through the list of active slots.
      y = nearest_slot(row, N, current, y);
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
      double* ri = &D[static_cast<std::size_t>(i) * N];
      ri[y] = d;
      ri[x] = kNever;  // only the rows of active clusters are ever scanned
    }
    ry[x] = kNever;
  }
  return merges;
}

}  // namespace

Dendrogram average_linkage(std::int32_t n, std::span<const double> distances) {
  std::vector<double> square;
  return average_linkage(n, distances, square);
}

Dendrogram average_linkage(std::int32_t n, std::span<const double> distances, std::vector<double>& D) {
  Dendrogram out;
  if (n <= 0) return out;
  const auto N = static_cast<std::size_t>(n);
  fill_square(n, distances, out.filled, D);
  std::vector<SlotMerge> found = nn_chain(n, D);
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

}  // namespace sites
