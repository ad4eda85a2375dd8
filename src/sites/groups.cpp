#include "sites/groups.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "matrices/triangle.hpp"
#include "sites/similar_groups.hpp"
#include "system/system.hpp"

namespace sites {

void block_distances(const job::Snapshot& year, bool sed, std::span<const std::int32_t> retained,
                     std::vector<double>& out) {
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
      *d++ = has_value(year, c) ? distance(year.values[c], sed) : std::numeric_limits<double>::quiet_NaN();
    }
  }
}

const BlockGroups& Grouper::group(const job::Snapshot& year, const BlockEvidence& evidence, bool sed, bool tree) {
  BlockGroups& g = groups_;
  retained_locations(year, g.locations);
  const auto n = static_cast<std::int32_t>(g.locations.size());
  const bool sed_groups = !evidence.correlations() && evidence.settings().similar_sed;
  if (tree || sed_groups) block_distances(year, sed, g.locations, distances_);
  if (!tree) {
    g.tree = {};
    similar_labels(evidence, n);
    return g;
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

namespace {

// A location's label in a block of the history when it is not retained.
constexpr std::int32_t kNotRetained = -1;

// Whether the pair (a, b) is weaker evidence than the pair held: in a
// correlation job the lower end of its interval, a pair without one before
// any with one and the lower r first among those; else the larger SED.
bool weaker(const GroupEvidence& held, const PairEvidence& e, double value, bool sed) {
  if (held.loc1 == 0) return true;
  if (sed) return value > held.value;
  const bool none = std::isnan(e.interval.low), held_none = std::isnan(held.weakest.interval.low);
  if (none != held_none) return none;
  if (!none && e.interval.low != held.weakest.interval.low) return e.interval.low < held.weakest.interval.low;
  return value < held.value;
}

}  // namespace

GroupEvidence group_evidence(std::span<const std::int32_t> sites, const BlockCells& cells, const job::Snapshot& year,
                             bool sed) {
  GroupEvidence g;
  for (std::size_t a = 0; a < sites.size(); ++a) {
    for (std::size_t b = 0; b < a; ++b) {
      const std::int32_t i = std::max(sites[a], sites[b]), j = std::min(sites[a], sites[b]);
      const std::size_t c = matrices::cell(i, j);
      ++g.pairs;
      const bool filled = sed ? has_value(year, c) : cells.filled(c);
      if (!filled) continue;
      const PairEvidence e = cells.pair(c);
      const std::int32_t y = year.year_counts[c];
      g.fewest_years = g.compared == 0 ? y : std::min(g.fewest_years, y);
      g.most_years = std::max(g.most_years, y);
      ++g.compared;
      const double value = sed ? year.values[c] : e.r;
      if (!weaker(g, e, value, sed)) continue;
      g.loc1 = j;
      g.loc2 = i;
      g.value = value;
      g.weakest = e;
    }
  }
  return g;
}

std::int32_t SiteGroup::count(Standing s) const {
  return static_cast<std::int32_t>(std::count(earlier.begin(), earlier.end(), s));
}

GroupHistory::GroupHistory(std::int32_t locations, bool sed) : locations_(locations), sed_(sed) {}

void GroupHistory::take_labels(const job::Snapshot& year, const BlockGroups& groups) {
  last_count_ = groups.group.empty() ? 0 : *std::max_element(groups.group.begin(), groups.group.end());
  std::vector<std::int32_t> labels(static_cast<std::size_t>(std::max(locations_, 0)), kNotRetained);
  for (std::size_t k = 0; k < groups.locations.size(); ++k)
    labels[static_cast<std::size_t>(groups.locations[k] - 1)] = groups.group[k];
  labels_.push_back(std::move(labels));
  block_numbers_.push_back(year.block);
}

// Nearest partners of the sites in groups of two or more, the only ones
// shown, met in increasing order of their numbers so that the first of
// equally near ones is kept: by r where the block's cells have it, else by
// the block's values.
void GroupHistory::take_nearest(const job::Snapshot& year, const BlockGroups& groups, const BlockCells* cells) {
  nearest_.assign(labels_.back().size(), Neighbour{});
  const bool by_values = cells == nullptr;
  const bool lowest = by_values && sed_;
  const std::vector<std::int32_t>& kept = groups.locations;
  std::vector<std::int32_t> members(static_cast<std::size_t>(std::max(last_count_, 0)) + 1, 0);
  for (const std::int32_t g : groups.group) ++members[static_cast<std::size_t>(std::max(g, 0))];
  for (std::size_t k = 0; k < kept.size(); ++k) {
    const std::int32_t g = groups.group[k];
    if (g <= 0 || members[static_cast<std::size_t>(g)] < 2) continue;
    const std::int32_t i = kept[k];
    Neighbour& best = nearest_[static_cast<std::size_t>(i - 1)];
    for (const std::int32_t j : kept) {
      if (j == i) continue;
      const std::size_t c = matrices::cell(std::max(i, j), std::min(i, j));
      if (by_values ? !has_value(year, c) : !cells->filled(c)) continue;
      const double v = by_values ? year.values[c] : cells->r[c];
      if (best.location != 0 && !(lowest ? v < best.value : v > best.value)) continue;
      best = {j, v, year.genotype_counts[c], year.location_counts[c], year.year_counts[c]};
    }
  }
}

void GroupHistory::take_evidence(const job::Snapshot& year, const BlockGroups& groups,
                                 const BlockEvidence& evidence) {
  std::vector<std::vector<std::int32_t>> members(static_cast<std::size_t>(std::max(last_count_, 0)));
  for (std::size_t k = 0; k < groups.locations.size(); ++k)
    if (groups.group[k] > 0) members[static_cast<std::size_t>(groups.group[k] - 1)].push_back(groups.locations[k]);
  evidence_.clear();
  evidence_.reserve(members.size());
  for (const std::vector<std::int32_t>& sites : members)
    evidence_.push_back(sites.size() < 2 ? GroupEvidence{}
                                         : group_evidence(sites, evidence.cells(), year, !evidence.correlations()));
}

std::size_t GroupHistory::held_bytes() const {
  std::size_t bytes = labels_.capacity() * sizeof(labels_[0]) + block_numbers_.capacity() * sizeof(std::int32_t) +
                      nearest_.capacity() * sizeof(Neighbour) + evidence_.capacity() * sizeof(GroupEvidence);
  for (const std::vector<std::int32_t>& l : labels_) bytes += l.capacity() * sizeof(std::int32_t);
  return bytes;
}

std::int64_t GroupHistory::bytes_for(std::int32_t locations, std::int64_t blocks) {
  const auto L = static_cast<std::int64_t>(std::max(locations, 0));
  const std::int64_t B = std::max<std::int64_t>(blocks, 1);
  // The lists of blocks grow by doubling: twice their entries at most.
  return B * L * static_cast<std::int64_t>(sizeof(std::int32_t)) +
         2 * B * static_cast<std::int64_t>(sizeof(std::vector<std::int32_t>) + sizeof(std::int32_t)) +
         L * static_cast<std::int64_t>(sizeof(Neighbour) + sizeof(GroupEvidence));
}

void GroupHistory::add(const job::Snapshot& year, const BlockGroups& groups) {
  take_labels(year, groups);
  take_nearest(year, groups, nullptr);
  evidence_.clear();
}

void GroupHistory::add(const job::Snapshot& year, const BlockGroups& groups, const BlockEvidence& evidence) {
  take_labels(year, groups);
  take_nearest(year, groups, evidence.correlations() ? &evidence.cells() : nullptr);
  take_evidence(year, groups, evidence);
}

namespace {

// How a group of `sites` stood in a block whose labels are `at`.
Standing standing_in(std::span<const std::int32_t> at, const std::vector<GroupSite>& sites) {
  const std::int32_t first = at[static_cast<std::size_t>(sites.front().location - 1)];
  bool absent = false, split = false;
  for (const GroupSite& s : sites) {
    const std::int32_t l = at[static_cast<std::size_t>(s.location - 1)];
    absent = absent || l == kNotRetained;
    // A site alone is in no group with the others.
    split = split || l != first || l == 0;
  }
  if (absent) return Standing::Absent;
  if (split) return Standing::Split;
  const auto members = static_cast<std::size_t>(std::count(at.begin(), at.end(), first));
  return members == sites.size() ? Standing::Same : Standing::Within;
}

}  // namespace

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
      group.earlier.push_back(standing_in(labels_[b], group.sites));
      group.earlier_blocks.push_back(block_numbers_[b]);
    }
    if (static_cast<std::size_t>(g) <= evidence_.size()) group.evidence = evidence_[static_cast<std::size_t>(g - 1)];
    out.push_back(std::move(group));
  }
  return out;
}

}  // namespace sites
