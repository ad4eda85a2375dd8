#include "prepare/correlations.hpp"

#include <algorithm>
#include <bit>
#include <memory>
#include <cmath>
#include <cstring>
#include <vector>

#include "prepare/fisher_z.hpp"
#include "prepare/tasks.hpp"

// CMakeLists.txt builds the prepare sources with -ffp-contract=off: a
// product fused into a sum would round otherwise on another build.
#if defined(__clang__)
#pragma STDC FP_CONTRACT OFF
#endif

namespace prepare {

namespace {

// Trials summed side by side in one pass over a trial's genotypes.
constexpr std::size_t kLanes = 8;
// Trials in the rows and in the columns of a tile: the columns' means of
// every genotype, kLanes at a time, stay in the first cache while a tile's
// rows pass over them. A block of rows, the work of one task, is at least
// kTile trials.
constexpr std::size_t kTile = 128;
constexpr std::size_t kTileColumns = 64;
static_assert(kTile % kLanes == 0 && kTileColumns % kLanes == 0);
// A sum of squares or of products that cancels to less than 1/kCancel of
// its terms leaves the fast path's result in doubt.
constexpr double kCancel = 16;
constexpr double kClip = 0.999;

struct Range {
  std::size_t begin, end;
  std::size_t size() const { return end - begin; }
};

// The means of each trial less the trial's own mean, times a power of two
// that brings the largest to [0.5, 1): the sums of a pair then cancel only
// as far as the pair's common genotypes differ from each trial's whole set,
// and no square overflows. A power of two changes no correlation.
struct Centred {
  std::size_t trials = 0;
  std::size_t stride = 0;  // trials rounded up to whole lanes
  std::vector<double> x;   // genotypes x stride, 0 where a trial has no mean
  // Each trial's genotypes with a mean and their centred values.
  std::vector<std::uint32_t> first;  // trials + 1 offsets
  std::vector<std::uint32_t> genotype;
  std::vector<double> value;
};

double power_of_two_below(double largest) {
  if (largest == 0) return 1;
  int e = 0;
  std::frexp(largest, &e);
  return std::ldexp(1.0, std::clamp(-e, -1000, 1000));
}

void centre(const YearMeans& year, Centred& c) {
  c.trials = year.trials;
  c.stride = (year.trials + kLanes - 1) / kLanes * kLanes;
  // A block of rows that starts within a lane reads up to a lane beyond
  // the last genotype's trials.
  c.x.assign(year.genotypes * c.stride + kLanes, 0.0);
  c.first.assign(year.trials + 1, 0);
  c.genotype.clear();
  c.value.clear();
  for (std::size_t t = 0; t < year.trials; ++t) {
    const double* row = year.row(t);
    double sum = 0, largest = 0;
    for (std::size_t g = 0; g < year.genotypes; ++g) {
      if (year.has(t, g)) sum += row[g];
    }
    const double mean = year.counts[t] > 0 ? sum / year.counts[t] : 0.0;
    for (std::size_t g = 0; g < year.genotypes; ++g) {
      if (year.has(t, g)) largest = std::max(largest, std::fabs(row[g] - mean));
    }
    const double scale = power_of_two_below(largest);
    for (std::size_t g = 0; g < year.genotypes; ++g) {
      if (!year.has(t, g)) continue;
      const double v = (row[g] - mean) * scale;
      c.x[g * c.stride + t] = v;
      c.genotype.push_back(static_cast<std::uint32_t>(g));
      c.value.push_back(v);
    }
    c.first[t + 1] = static_cast<std::uint32_t>(c.genotype.size());
  }
}

// The sums of a tile, rows x cols: for row trial s and column trial t over
// the genotypes of s, P the sum of t's values, Q of their squares and C of
// the products with s's own.
struct TileSums {
  std::size_t cols = 0;
  std::vector<double> p, q, c;
  std::size_t at(std::size_t row, std::size_t col) const { return row * cols + col; }
};

// kLanes sums side by side: GCC's and clang's vectors, which every
// compiler of the program's builds knows and runs in registers as wide as
// the processor has (one lane at a time in the web page).
using Lanes = double __attribute__((vector_size(kLanes * sizeof(double))));

// One tile's sums. Every pair of trials sums over the genotypes of its row
// trial in their order, each lane on its own, so that the sums are the
// same whatever the width of the registers. On Linux with GCC the widest
// registers of the processor at hand are used (one copy of the loop for
// each, chosen when the program starts).
// The sanitizers' run-time does not take the resolver that picks a copy, and
// their builds are for finding faults, not for speed: one copy there.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__) && \
    !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
#define PREPARE_WIDER_REGISTERS __attribute__((target_clones("avx512f", "avx2", "default")))
#define PREPARE_INLINE [[gnu::always_inline]] inline
#else
#define PREPARE_WIDER_REGISTERS
#define PREPARE_INLINE inline
#endif

template <bool kCross>
PREPARE_INLINE void sum_tile(const Centred& cen, Range rows, Range cols, TileSums& out) {
  out.cols = cols.size();
  out.p.resize(rows.size() * out.cols);
  out.q.resize(out.p.size());
  if (kCross) out.c.resize(out.p.size());
  for (std::size_t lane0 = cols.begin; lane0 < cols.end; lane0 += kLanes) {
    const double* const column = cen.x.data() + lane0;
    for (std::size_t s = rows.begin; s < rows.end; ++s) {
      Lanes p{}, q{}, c{};
      for (std::uint32_t k = cen.first[s]; k < cen.first[s + 1]; ++k) {
        Lanes x;
        std::memcpy(&x, column + cen.genotype[k] * cen.stride, sizeof x);
        p += x;
        q += x * x;
        if constexpr (kCross) c += cen.value[k] * x;
      }
      const std::size_t at = out.at(s - rows.begin, lane0 - cols.begin);
      std::memcpy(out.p.data() + at, &p, sizeof p);
      std::memcpy(out.q.data() + at, &q, sizeof q);
      if constexpr (kCross) std::memcpy(out.c.data() + at, &c, sizeof c);
    }
  }
}

PREPARE_WIDER_REGISTERS void sum_tile_cross(const Centred& cen, Range rows, Range cols, TileSums& out) {
  sum_tile<true>(cen, rows, cols, out);
}

PREPARE_WIDER_REGISTERS void sum_tile_own(const Centred& cen, Range rows, Range cols, TileSums& out) {
  sum_tile<false>(cen, rows, cols, out);
}

// The sums of a pair over its common genotypes, in centred values.
struct PairSums {
  double n, sx, sy, sxx, syy, sxy;
};

// r from the pair's sums, or nothing when the sums cancel too far for the
// result to be trusted, or leave the variation of either trial in doubt.
// Where the variances it finds are positive and cancelled less than
// kCancel-fold, the means vary: centred values that differ come from
// means that differ.
std::optional<double> fast_correlation(const PairSums& p) {
  const double my = p.sy / p.n;
  const double vx = p.sxx - p.sx * (p.sx / p.n);
  const double vy = p.syy - p.sy * my;
  const double shift = p.sx * my;
  const double cov = p.sxy - shift;
  if (!(vx > 0 && vy > 0) || p.sxx > kCancel * vx || p.syy > kCancel * vy ||
      std::fabs(shift) > kCancel * std::fabs(cov)) {
    return std::nullopt;
  }
  return cov / (std::sqrt(vx) * std::sqrt(vy));
}

// The common genotypes of trials s and t, in their order.
template <class Visit>
void for_common(const YearMeans& year, std::size_t s, std::size_t t, Visit&& visit) {
  const std::uint64_t* a = year.bits(s);
  const std::uint64_t* b = year.bits(t);
  for (std::size_t w = 0; w < year.words; ++w) {
    for (std::uint64_t m = a[w] & b[w]; m != 0; m &= m - 1) visit(w * 64 + static_cast<std::size_t>(std::countr_zero(m)));
  }
}

// The bits set in v, by halves, quarters and bytes: a processor without a
// bit-count instruction would otherwise call the compiler's library.
int bit_count(std::uint64_t v) {
  v -= (v >> 1) & 0x5555555555555555u;
  v = (v & 0x3333333333333333u) + ((v >> 2) & 0x3333333333333333u);
  v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
  return static_cast<int>((v * 0x0101010101010101u) >> 56);
}

std::int64_t common_count(const YearMeans& year, std::size_t s, std::size_t t) {
  const std::uint64_t* a = year.bits(s);
  const std::uint64_t* b = year.bits(t);
  std::int64_t n = 0;
  for (std::size_t w = 0; w < year.words; ++w) n += bit_count(a[w] & b[w]);
  return n;
}

// What the comparisons of one block of rows work on and add to: the
// block's task owns its tally and the rows of the sums of its locations.
struct BlockWork {
  const YearMeans& year;
  const Centred& centred;
  const ComparisonRule& rule;
  SumsRows& sums;
  YearTally& tally;
};

// One pair of trials, s after t in the year, at different locations.
void compare_pair(const BlockWork& w, std::size_t s, std::size_t t, const PairSums& sums) {
  if (sums.n < w.rule.min_genotypes) {
    ++w.tally.too_few;
    return;
  }
  std::optional<double> r = fast_correlation(sums);
  if (!r) r = exact_correlation(w.year, s, t);
  if (!r) {
    ++w.tally.constant;
    return;
  }
  ++w.tally.comparisons;
  const double z = fisher_z(std::clamp(*r, -kClip, kClip));
  w.sums.add_comparison(w.year.location[s], w.year.location[t], static_cast<std::int64_t>(sums.n), z);
}

// The pairs of a tile: row trials s of `rows`, column trials t of `cols`
// before them. `forward` holds the tile's sums over the genotypes of s,
// `backward` the sums over those of t, rows and columns swapped.
void compare_tile(const BlockWork& w, Range rows, Range cols, const TileSums& forward, const TileSums& backward) {
  for (std::size_t s = rows.begin; s < rows.end; ++s) {
    const std::size_t last = std::min(cols.end, s);
    for (std::size_t t = cols.begin; t < last; ++t) {
      if (w.year.location[s] == w.year.location[t]) continue;
      const std::size_t f = forward.at(s - rows.begin, t - cols.begin);
      const std::size_t b = backward.at(t - cols.begin, s - rows.begin);
      const PairSums sums{static_cast<double>(common_count(w.year, s, t)),
                          backward.p[b], forward.p[f], backward.q[b], forward.q[f], forward.c[f]};
      compare_pair(w, s, t, sums);
    }
  }
}

// A range of trials widened to whole lanes.
Range in_lanes(Range r) { return {r.begin, r.begin + (r.size() + kLanes - 1) / kLanes * kLanes}; }

// Compares the trials of `rows` with every trial before them, a tile of
// kTileColumns columns at a time.
void compare_block(const BlockWork& w, Range rows) {
  TileSums forward, backward;
  for (std::size_t j0 = 0; j0 < rows.end; j0 += kTileColumns) {
    const Range cols{j0, std::min(j0 + kTileColumns, rows.end)};
    sum_tile_cross(w.centred, rows, in_lanes(cols), forward);
    sum_tile_own(w.centred, cols, in_lanes(rows), backward);
    compare_tile(w, rows, cols, forward, backward);
  }
}

// The year's trials in blocks of rows of at least kTile trials (fewer at
// the end), each of whole locations: a block's task then owns the rows of
// the sums it adds to, and what each cell gains comes in the same order
// whichever thread compares it.
std::vector<Range> row_blocks(const YearMeans& year) {
  std::vector<Range> blocks;
  for (std::size_t begin = 0; begin < year.trials;) {
    std::size_t end = std::min(begin + kTile, year.trials);
    while (end < year.trials && year.location[end] == year.location[end - 1]) ++end;
    blocks.push_back({begin, end});
    begin = end;
  }
  return blocks;
}

}  // namespace

struct YearComparer::Storage {
  Centred centred;
};

YearComparer::YearComparer(const ComparisonRule& rule, unsigned threads)
    : rule_(rule), threads_(threads), storage_(std::make_unique<Storage>()) {}

YearComparer::~YearComparer() = default;

YearTally YearComparer::compare(const YearMeans& year, ProximitySums& sums) {
  Centred& centred = storage_->centred;
  centre(year, centred);
  const std::vector<Range> blocks = row_blocks(year);
  std::vector<YearTally> tallies(blocks.size());
  std::vector<SumsRows> rows;
  rows.reserve(blocks.size());
  for (const Range& b : blocks) rows.push_back(sums.rows(year.location[b.begin], year.location[b.end - 1] + 1));
  // The last blocks compare with the most trials before them: they go first.
  run_tasks(blocks.size(), threads_, [&](std::size_t k) {
    const std::size_t b = blocks.size() - 1 - k;
    compare_block(BlockWork{year, centred, rule_, rows[b], tallies[b]}, blocks[b]);
  });
  YearTally tally;
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    sums.merge(rows[b]);
    tally.comparisons += tallies[b].comparisons;
    tally.too_few += tallies[b].too_few;
    tally.constant += tallies[b].constant;
  }
  for (std::size_t t = 0; t < year.trials; ++t) {
    if (year.counts[t] < static_cast<std::uint32_t>(rule_.min_genotypes)) continue;
    sums.add_own(year.location[t], year.counts[t]);
    ++tally.own;
  }
  return tally;
}

std::optional<double> exact_correlation(const YearMeans& year, std::size_t s, std::size_t t) {
  const double* x = year.row(s);
  const double* y = year.row(t);
  std::size_t first = year.genotypes;
  bool x_varies = false, y_varies = false;
  double x_largest = 0, y_largest = 0;
  for_common(year, s, t, [&](std::size_t g) {
    if (first == year.genotypes) first = g;
    x_varies = x_varies || x[g] != x[first];
    y_varies = y_varies || y[g] != y[first];
    x_largest = std::max(x_largest, std::fabs(x[g]));
    y_largest = std::max(y_largest, std::fabs(y[g]));
  });
  if (!x_varies || !y_varies) return std::nullopt;
  // Scaled by powers of two, so that no sum overflows.
  const double xs = power_of_two_below(x_largest), ys = power_of_two_below(y_largest);
  double sx = 0, sy = 0, n = 0;
  for_common(year, s, t, [&](std::size_t g) {
    sx += x[g] * xs;
    sy += y[g] * ys;
    n += 1;
  });
  const double mx = sx / n, my = sy / n;
  double sxx = 0, syy = 0, sxy = 0;
  for_common(year, s, t, [&](std::size_t g) {
    const double dx = x[g] * xs - mx, dy = y[g] * ys - my;
    sxx += dx * dx;
    syy += dy * dy;
    sxy += dx * dy;
  });
  if (!(sxx > 0 && syy > 0)) return std::nullopt;
  return sxy / (std::sqrt(sxx) * std::sqrt(syy));
}

}  // namespace prepare
