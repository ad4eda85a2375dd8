#pragma once
// Candidates for redundant test sites: pairs of locations that stay close on
// the evidence of at least two years.
//
// The year blocks are cumulative: a block's cell sums every year compared
// up to it, and its n_years (year comparisons) counts those years. A later
// block that adds no comparison between two locations repeats their cell
// with the same n_years (for SEDs its value may still drift with the two
// locations' own values). So a pair is judged in a block only when both are
// retained, their cell holds a value, and its n_years differs from the one
// of the last block the pair was judged in (the first such block always
// counts): a repeated cell is no new evidence. The pair is close across years
// when it is close in every block it is judged in and its cell's n_years
// reaches kMinYears. Blocks are never counted as years.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "job/snapshot.hpp"
#include "sites/closeness.hpp"

namespace sites {

struct ClosePair {
  std::int32_t loc1 = 0, loc2 = 0;  // numbers in the PRX file, loc1 < loc2
  std::int32_t years = 0;           // the largest n_years of the cells judged
  std::int32_t judged = 0;          // blocks that brought new evidence
  std::int32_t last_block = 0;      // the last of them
  double mean = 0.0;                // mean value over the blocks judged
};

// The rule above in plain words, one sentence each, for a page to show:
// what close means for the measure (SEDs when `sed`), then how the years
// are counted.
std::span<const std::string_view> close_pairs_rule(bool sed);

class ClosePairs {
 public:
  static constexpr std::int32_t kMinYears = 2;

  // Accumulators for every pair of the job's locations, sized once.
  ClosePairs(std::int32_t locations, bool sed);

  // Takes in one screened block; returns its threshold (Closeness::threshold).
  double add(const job::Snapshot& year);
  // The same with the block's closeness already known (the groups'), so
  // that its percentile is not taken a second time.
  double add(const job::Snapshot& year, const Closeness& closeness);

  // The pairs close across years: most years of evidence first, then the
  // closest mean, then by location numbers.
  std::vector<ClosePair> pairs() const;

 private:
  // Takes in the block's cells between the locations in retained_.
  double judge(const job::Snapshot& year, const Closeness& closeness);

  std::int32_t locations_;
  bool sed_;
  // Packed triangles, diagonal included, so that cell positions are those
  // of the blocks.
  std::vector<std::int32_t> judged_, last_years_, years_, last_block_;
  std::vector<std::uint8_t> close_;
  std::vector<double> sum_;
  std::vector<std::int32_t> retained_;  // scratch: the block's retained locations
  std::vector<double> scratch_;
};

}  // namespace sites
