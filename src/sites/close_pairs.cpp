#include "sites/close_pairs.hpp"

#include <algorithm>

#include "matrices/triangle.hpp"
#include "system/system.hpp"

namespace sites {

namespace {

constexpr std::string_view kRuleR[] = {
    "Close means r at least 0.9; an empty cell is never close.",
    "A pair counts as close across years only on comparisons from at least 2 different years.",
    "The year blocks are cumulative, so a pair is judged only in the blocks in which both locations are retained, "
    "their cell has year comparisons, and its count of year comparisons (n_years) differs from the block in which "
    "the pair was last judged: a block that repeats the cell adds no year.",
    "The pair must be close in every block it is judged in, and its cell must hold comparisons from at least 2 "
    "years (n_years at least 2).",
};

constexpr std::string_view kRuleSed[] = {
    "Close means an SED at most the block's 10th percentile of the SEDs between distinct retained locations (linear "
    "interpolation between order statistics); an empty cell is never close.",
    kRuleR[1],
    "The year blocks are cumulative, so a pair is judged only in the blocks in which both locations are retained, "
    "their cell has year comparisons, and its count of year comparisons (n_years) differs from the block in which "
    "the pair was last judged: a block that repeats the cell adds no year, even when the SED drifts with the two "
    "locations' own values.",
    kRuleR[3],
};

// The sentences spell these numbers out by hand, so changing a constant stops the build until the
// words are changed too.
static_assert(ClosePairs::kMinYears == 2 && kMinR == 0.9 && kSedQuantile == 0.10, "the numbers the words give");

}  // namespace

std::span<const std::string_view> close_pairs_rule(bool sed) {
  if (sed) return kRuleSed;
  return kRuleR;
}

namespace {

// `n` copies of `value` in memory asked of large pages: the triangles of a
// large job are some hundred megabytes, written from the first block on.
template <class T>
void fill_large(std::vector<T>& v, std::size_t n, T value) {
  sys::reserve_discarding(v, n);
  v.assign(n, value);
}

}  // namespace

ClosePairs::ClosePairs(std::int32_t locations, bool sed) : locations_(locations), sed_(sed) {
  // The start of the row after the last one is the size of the whole triangle: 3 locations give 6
  // cells.
  const std::size_t cells = matrices::row_start(locations + 1);
  fill_large(judged_, cells, 0);
  fill_large(last_years_, cells, 0);
  fill_large(years_, cells, 0);
  fill_large(last_block_, cells, 0);
  // Starts at 1 and is only ever cleared, so one judgement that is not close rules the pair out
  // for good. A pair never judged keeps its 1, which is why pairs() tests judged_ as well.
  fill_large(close_, cells, std::uint8_t{1});
  fill_large(sum_, cells, 0.0);
}

double ClosePairs::add(const job::Snapshot& year) {
  retained_locations(year, retained_);
  return judge(year, sites::closeness(year, sed_, retained_, scratch_));
}

double ClosePairs::add(const job::Snapshot& year, const Closeness& closeness) {
  retained_locations(year, retained_);
  return judge(year, closeness);
}

double ClosePairs::judge(const job::Snapshot& year, const Closeness& closeness) {
  for (std::size_t a = 1; a < retained_.size(); ++a) {
    for (std::size_t b = 0; b < a; ++b) {
      const std::size_t c = matrices::cell(retained_[a], retained_[b]);
      if (!has_value(year, c)) continue;  // no comparison: no evidence either way
      const std::int32_t n = year.year_counts[c];
      if (judged_[c] > 0 && n == last_years_[c]) continue;  // the same years as before
      ++judged_[c];
      last_years_[c] = n;
      years_[c] = std::max(years_[c], n);
      last_block_[c] = year.block;
      const double v = year.values[c];
      if (!closeness.close(v)) close_[c] = 0;
      sum_[c] += v;
    }
  }
  return closeness.threshold;
}

std::vector<ClosePair> ClosePairs::pairs() const {
  std::vector<ClosePair> out;
  for (std::int32_t i = 2; i <= locations_; ++i) {
    for (std::int32_t j = 1; j < i; ++j) {
      const std::size_t c = matrices::cell(i, j);
      // A judged count above 0 also keeps the mean's division from dividing by zero.
      if (judged_[c] > 0 && close_[c] && years_[c] >= kMinYears)
        out.push_back({j, i, years_[c], judged_[c], last_block_[c], sum_[c] / judged_[c]});
    }
  }
  const bool sed = sed_;
  // Closest is the smallest SED but the largest r. The sort must be stable: full ties keep the
  // scan order, by the higher number and then the lower, so 1-3, 2-3, 1-4.
  std::stable_sort(out.begin(), out.end(), [sed](const ClosePair& l, const ClosePair& r) {
    if (l.years != r.years) return l.years > r.years;
    return sed ? l.mean < r.mean : l.mean > r.mean;
  });
  return out;
}

}  // namespace sites
