#include "sites/groups.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "matrices/triangle.hpp"
#include "sites/similar_groups.hpp"
#include "system/system.hpp"

namespace sites {

void block_distances(const job::Snapshot& year, const Closeness& closeness,
                     std::span<const std::int32_t> retained, std::vector<double>& out) {
  const auto m = static_cast<std::int64_t>(retained.size());
  const std::size_t cells = m > 1 ? matrices::strict_cell(m, 0) : 0;
  sys::reserve_discarding(out, cells);
  out.resize(cells);
  // Row by row of the triangle: the cells of one row lie side by side in
  // both, so the walk is straight through memory.
  double* d = out.data();
  for (std::int64_t a = 1; a < m; ++a) {
    const std::size_t row = matrices::row_start(retained[static_cast<std::size_t>(a)]) - 1;
    for (std::int64_t b = 0; b < a; ++b) {
      const std::size_t c = row + static_cast<std::size_t>(retained[static_cast<std::size_t>(b)]);
      *d++ = has_value(year, c) ? closeness.distance(year.values[c]) : std::numeric_limits<double>::quiet_NaN();
    }
  }
}

std::vector<std::int32_t> cut_tree(const Dendrogram& tree, std::int32_t n, double cut) {
  const auto N = static_cast<std::size_t>(std::max(n, 0));
  std::vector<std::int32_t> parent(N);
  for (std::size_t i = 0; i < N; ++i) parent[i] = static_cast<std::int32_t>(i);
  auto root = [&](std::int32_t p) {
    while (parent[static_cast<std::size_t>(p)] != p) {
      parent[static_cast<std::size_t>(p)] = parent[static_cast<std::size_t>(parent[static_cast<std::size_t>(p)])];
      p = parent[static_cast<std::size_t>(p)];
    }
    return p;
  };
  // Each cluster's first point and the highest merge within it: a merge
  // joins its two clusters into one group when that height is at most the
  // cut. Rounding can leave a merge a hair below one beneath it, so the
  // height that counts is the highest of the subtree, as fcluster takes it.
  std::vector<std::int32_t> point(N + tree.merges.size());
  // A point alone has no merge: nothing to take the highest of.
  std::vector<double> highest(N + tree.merges.size(), -std::numeric_limits<double>::infinity());
  for (std::size_t i = 0; i < N; ++i) point[i] = static_cast<std::int32_t>(i);
  for (std::size_t k = 0; k < tree.merges.size(); ++k) {
    const Merge& m = tree.merges[k];
    const auto a = static_cast<std::size_t>(m.a), b = static_cast<std::size_t>(m.b);
    highest[N + k] = std::max({m.height, highest[a], highest[b]});
    point[N + k] = point[a];
    if (highest[N + k] <= cut) parent[static_cast<std::size_t>(root(point[b]))] = root(point[a]);
  }
  std::vector<std::int32_t> label(N, 0), number(N, 0);
  std::int32_t groups = 0;
  for (std::size_t i = 0; i < N; ++i) {
    const auto r = static_cast<std::size_t>(root(static_cast<std::int32_t>(i)));
    if (number[r] == 0) number[r] = ++groups;
    label[i] = number[r];
  }
  return label;
}

const BlockGroups& Grouper::group(const job::Snapshot& year, const BlockEvidence& evidence, bool sed, bool tree) {
  BlockGroups& g = groups_;
  retained_locations(year, g.locations);
  // The distances first: for SEDs they are the values the threshold is the
  // percentile of, so the triangle is walked once.
  g.closeness = Closeness{sed, kMinR};
  const auto n = static_cast<std::int32_t>(g.locations.size());
  const bool sed_groups = !evidence.correlations() && evidence.settings().similar_sed;
  if (tree || sed_groups) block_distances(year, g.closeness, g.locations, distances_);
  if (!tree) {
    g.tree = {};
    similar_labels(evidence, n);
    return g;
  }
  if (sed) {
    sys::clear_and_reserve(scratch_, distances_.size());
    for (const double d : distances_)
      if (!std::isnan(d)) scratch_.push_back(d);
    g.closeness.threshold = quantile(scratch_, kSedQuantile);
  }
  g.tree = average_linkage(n, distances_, square_);
  similar_labels(evidence, n);
  return g;
}

// The groups of similar sites: on 1 - r for correlation jobs, on the SED up
// to --similar-sed for SEDs as read; none without a rule.
void Grouper::similar_labels(const BlockEvidence& evidence, std::int32_t n) {
  BlockGroups& g = groups_;
  std::vector<std::int32_t> labels;
  if (evidence.correlations()) {
    const std::vector<std::int32_t> by_location =
        similar_groups(evidence.cells(), g.locations, evidence.settings().similar_r);
    labels.resize(g.locations.size());
    for (std::size_t k = 0; k < g.locations.size(); ++k)
      labels[k] = by_location[static_cast<std::size_t>(g.locations[k] - 1)];
  } else if (evidence.settings().similar_sed) {
    labels = linkage_groups(n, distances_, *evidence.settings().similar_sed);
  } else {
    labels.assign(g.locations.size(), 0);
  }
  g.group = std::move(labels);
  g.count = g.group.empty() ? 0 : *std::max_element(g.group.begin(), g.group.end());
}

std::int32_t SiteGroup::count(Standing s) const {
  return static_cast<std::int32_t>(std::count(earlier.begin(), earlier.end(), s));
}

GroupHistory::GroupHistory(std::int32_t locations, bool sed) : locations_(locations), sed_(sed) {}

void GroupHistory::add(const job::Snapshot& year, const BlockGroups& last) {
  last_count_ = last.count;
  // A site alone is a group of its own here, numbered after the groups of
  // two or more, so that it is told apart from a site not retained.
  std::vector<std::int32_t> labels(static_cast<std::size_t>(std::max(locations_, 0)), 0);
  std::int32_t alone = last.count;
  for (std::size_t k = 0; k < last.locations.size(); ++k)
    labels[static_cast<std::size_t>(last.locations[k] - 1)] = last.group[k] > 0 ? last.group[k] : ++alone;
  labels_.push_back(std::move(labels));
  block_numbers_.push_back(year.block);

  // Nearest partners, met in increasing order of their numbers so that the
  // first of equally near ones is kept.
  nearest_.assign(labels_.back().size(), Neighbour{});
  const std::vector<std::int32_t>& kept = last.locations;
  for (const std::int32_t i : kept) {
    Neighbour& best = nearest_[static_cast<std::size_t>(i - 1)];
    for (const std::int32_t j : kept) {
      if (j == i) continue;
      const std::size_t c = matrices::cell(std::max(i, j), std::min(i, j));
      if (!has_value(year, c)) continue;
      const double v = year.values[c];
      if (best.location != 0 && !(sed_ ? v < best.value : v > best.value)) continue;
      best = {j, v, year.genotype_counts[c], year.location_counts[c], year.year_counts[c]};
    }
  }
}

std::vector<SiteGroup> GroupHistory::last_groups() const {
  std::vector<SiteGroup> out;
  if (labels_.empty()) return out;
  const std::vector<std::int32_t>& last = labels_.back();
  for (std::int32_t g = 1; g <= last_count_; ++g) {
    SiteGroup group;
    for (std::size_t k = 0; k < last.size(); ++k) {
      if (last[k] != g) continue;
      const auto loc = static_cast<std::int32_t>(k + 1);
      group.sites.push_back({loc, nearest_[k]});
    }
    if (group.sites.size() < 2) continue;
    for (std::size_t b = 0; b + 1 < labels_.size(); ++b) {
      const std::vector<std::int32_t>& at = labels_[b];
      const std::int32_t first = at[static_cast<std::size_t>(group.sites.front().location - 1)];
      bool absent = false, split = false;
      for (const GroupSite& s : group.sites) {
        const std::int32_t l = at[static_cast<std::size_t>(s.location - 1)];
        absent = absent || l == 0;
        split = split || l != first;
      }
      Standing st = Standing::Absent;
      if (!absent && split) st = Standing::Split;
      if (!absent && !split) {
        const auto members = static_cast<std::size_t>(std::count(at.begin(), at.end(), first));
        st = members == group.sites.size() ? Standing::Same : Standing::Within;
      }
      group.earlier.push_back(st);
      group.earlier_blocks.push_back(block_numbers_[b]);
    }
    out.push_back(std::move(group));
  }
  return out;
}

}  // namespace sites
