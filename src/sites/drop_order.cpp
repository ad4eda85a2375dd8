#include "sites/drop_order.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "matrices/triangle.hpp"

namespace sites {

namespace {

// The cover of a site with no kept partner.
constexpr double kUncovered = -1.0;

// The retained sites of the block by their place in S (0 .. |S| - 1), which
// follows their location numbers.
class Network {
 public:
  Network(const BlockCells& block, std::span<const std::int32_t> retained) : block_(block), sites_(retained) {}

  std::int32_t size() const { return static_cast<std::int32_t>(sites_.size()); }
  std::int32_t location(std::int32_t a) const { return sites_[static_cast<std::size_t>(a)]; }
  // r between two sites, NaN where their cell is empty.
  double r(std::int32_t a, std::int32_t b) const {
    const std::size_t c = cell(a, b);
    return block_.filled(c) ? block_.r[c] : kNA;
  }
  PairEvidence evidence(std::int32_t a, std::int32_t b) const { return block_.pair(cell(a, b)); }
  std::int32_t g_com(std::span<const std::int32_t> g, std::int32_t a) const {
    return g[static_cast<std::size_t>(location(a) - 1)];
  }

 private:
  std::size_t cell(std::int32_t a, std::int32_t b) const {
    const std::int32_t i = location(a), j = location(b);
    return i > j ? matrices::cell(i, j) : matrices::cell(j, i);
  }

  const BlockCells& block_;
  std::span<const std::int32_t> sites_;
};

struct Partner {
  std::int32_t site = -1;  // place in S, -1 for none
  double r = kUncovered;
};

// A site's nearest partners among the kept sites other than itself, up to
// kHeld of them: the largest r first, the smaller number first on a tie.
// While the nearest two of them stay kept they are the site's nearest two
// of the whole kept set, so a site is scanned again only when fewer than
// two are left and the scan held every partner it had room for.
struct Partners {
  static constexpr int kHeld = 8;
  std::array<Partner, kHeld> held;
  int count = 0;
  bool all = true;  // every kept partner is held

  const Partner& first() const { return count > 0 ? held[0] : kNone; }
  const Partner& second() const { return count > 1 ? held[1] : kNone; }
  // Sites are offered in ascending order, so an equal r never displaces.
  void offer(std::int32_t site, double r) {
    int at = count;
    while (at > 0 && r > held[static_cast<std::size_t>(at - 1)].r) --at;
    if (at == kHeld) {
      all = false;
      return;
    }
    if (count == kHeld) {
      all = false;
    } else {
      ++count;
    }
    for (int k = count - 1; k > at; --k) held[static_cast<std::size_t>(k)] = held[static_cast<std::size_t>(k - 1)];
    held[static_cast<std::size_t>(at)] = {site, r};
  }
  // The site dropped from the kept set; false when the site must be
  // scanned again.
  bool drop(std::int32_t site) {
    int k = 0;
    while (k < count && held[static_cast<std::size_t>(k)].site != site) ++k;
    if (k == count) return true;
    for (--count; k < count; ++k) held[static_cast<std::size_t>(k)] = held[static_cast<std::size_t>(k + 1)];
    return count >= 2 || all;
  }

  static constexpr Partner kNone{};
};

Partners partners_of(const Network& net, std::span<const std::uint8_t> kept, std::int32_t s) {
  Partners p;
  for (std::int32_t k = 0; k < net.size(); ++k) {
    if (k == s || kept[static_cast<std::size_t>(k)] == 0) continue;
    const double r = net.r(s, k);
    if (!std::isnan(r)) p.offer(k, r);
  }
  return p;
}

struct Covers {
  double coverage = 0.0, smallest = 0.0;
};

Covers covers_of(std::span<const Partners> best, std::span<const std::uint8_t> kept) {
  Covers c;
  double total = 0.0, least = 1.0;
  for (std::size_t s = 0; s < best.size(); ++s) {
    const double cover = kept[s] != 0 ? 1.0 : best[s].first().r;
    total += cover;
    least = std::min(least, cover);
  }
  if (!best.empty()) c = {total / static_cast<double>(best.size()), least};
  return c;
}

// The row of a site dropped or not kept, covered by its best kept partner.
CoverRow row_of(const Network& net, std::int32_t s, const Partner& nearest, double threshold) {
  CoverRow row;
  row.site = net.location(s);
  if (nearest.site < 0) return row;
  row.nearest = net.location(nearest.site);
  row.evidence = net.evidence(s, nearest.site);
  row.similar = similar_r(row.evidence, threshold);
  return row;
}

// The coverage each kept site's drop would leave. Its own cover falls from 1
// to its best partner's r, and each site it is the best partner of falls to
// that site's second best. Summed afresh at each step, so that no rounding
// piles up over the steps.
void coverage_after_each(std::span<const Partners> best, std::span<const std::uint8_t> kept,
                         std::vector<double>& after) {
  const std::size_t m = best.size();
  std::vector<double> loss(m, 0.0);
  double total = 0.0;
  for (std::size_t s = 0; s < m; ++s) {
    const Partners& p = best[s];
    if (kept[s] != 0) {
      total += 1.0;
      loss[s] += 1.0 - p.first().r;
    } else {
      total += p.first().r;
      if (p.first().site >= 0) loss[static_cast<std::size_t>(p.first().site)] += p.first().r - p.second().r;
    }
  }
  after.resize(m);
  for (std::size_t s = 0; s < m; ++s) after[s] = (total - loss[s]) / static_cast<double>(m);
}

// The kept site to drop: the largest coverage after, within the tie; then
// the smaller g_com, then the higher number.
std::int32_t site_to_drop(const Network& net, std::span<const std::uint8_t> kept, std::span<const double> after,
                          std::span<const std::int32_t> g_com) {
  double most = -std::numeric_limits<double>::infinity();
  for (std::size_t s = 0; s < after.size(); ++s)
    if (kept[s] != 0) most = std::max(most, after[s]);
  std::int32_t chosen = -1;
  for (std::int32_t s = 0; s < net.size(); ++s) {
    const auto k = static_cast<std::size_t>(s);
    if (kept[k] == 0 || most - after[k] > kCoverageTie * std::abs(most)) continue;
    if (chosen < 0 || net.g_com(g_com, s) <= net.g_com(g_com, chosen)) chosen = s;
  }
  return chosen;
}

}  // namespace

std::vector<CoverRow> drop_order(const BlockCells& block, std::span<const std::int32_t> retained,
                                 std::span<const std::int32_t> g_com, double threshold) {
  const Network net(block, retained);
  const auto m = static_cast<std::size_t>(net.size());
  std::vector<std::uint8_t> kept(m, 1);
  std::vector<Partners> best(m);
  for (std::int32_t s = 0; s < net.size(); ++s) best[static_cast<std::size_t>(s)] = partners_of(net, kept, s);
  std::vector<double> after;
  std::vector<CoverRow> steps;
  for (std::size_t left = m; left > 1; --left) {
    coverage_after_each(best, kept, after);
    const std::int32_t d = site_to_drop(net, kept, after, g_com);
    kept[static_cast<std::size_t>(d)] = 0;
    CoverRow row = row_of(net, d, best[static_cast<std::size_t>(d)].first(), threshold);
    // Only the sites that held the dropped one change partners, and only
    // those left with fewer than two are scanned again.
    for (std::int32_t s = 0; s < net.size(); ++s) {
      Partners& p = best[static_cast<std::size_t>(s)];
      if (!p.drop(d)) p = partners_of(net, kept, s);
    }
    const Covers c = covers_of(best, kept);
    row.step = static_cast<std::int32_t>(steps.size()) + 1;
    row.coverage = c.coverage;
    row.smallest_cover = c.smallest;
    steps.push_back(row);
  }
  return steps;
}

std::vector<CoverRow> keep_rows(const BlockCells& block, std::span<const std::int32_t> retained,
                                std::span<const std::int32_t> kept_locations, double threshold) {
  const Network net(block, retained);
  const auto m = static_cast<std::size_t>(net.size());
  std::vector<std::uint8_t> kept(m, 0);
  for (const std::int32_t loc : kept_locations) {
    const auto at = std::lower_bound(retained.begin(), retained.end(), loc);
    if (at != retained.end() && *at == loc) kept[static_cast<std::size_t>(at - retained.begin())] = 1;
  }
  std::vector<Partners> best(m);
  for (std::int32_t s = 0; s < net.size(); ++s)
    if (kept[static_cast<std::size_t>(s)] == 0) best[static_cast<std::size_t>(s)] = partners_of(net, kept, s);
  const Covers c = covers_of(best, kept);
  std::vector<CoverRow> rows;
  for (std::int32_t s = 0; s < net.size(); ++s) {
    if (kept[static_cast<std::size_t>(s)] != 0) continue;
    CoverRow row = row_of(net, s, best[static_cast<std::size_t>(s)].first(), threshold);
    row.coverage = c.coverage;
    row.smallest_cover = c.smallest;
    rows.push_back(row);
  }
  return rows;
}

}  // namespace sites
