#pragma once
// The evidence of each block for every output that shows it, made once a
// block in file order (the years' own values need every earlier block):
// each cell's r and interval, its year's own r and the smallest r left
// when one year is taken out, and whether the pair is similar
// (sites/evidence.hpp has the definitions).
//
// A correlation job is one whose values are correlations before any
// conversion to SEDs: its r is the cell's sums averaged and back-transformed
// exactly as the job did, before the conversion. A job whose values are SEDs
// as read has no r: its pairs are similar only on a threshold for the SED
// itself, given by the user (--similar-sed), and otherwise none is.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "job/facts.hpp"
#include "job/snapshot.hpp"
#include "sites/evidence.hpp"
#include "sites/year_increments.hpp"

namespace sites {

// Where the PRX file stopped being cumulative: the block, and the first
// cell (i, j), i >= j, one of whose counts fell below the block before.
struct NotCumulative {
  std::int32_t block = 0, year = 0;  // the block's place in the file and its year index
  record::Name year_name{};
  std::int32_t i = 0, j = 0;
  char matrix = 'E';  // E, Z or K: the first of EII, ZII, KII that fell
  std::int32_t before = 0, after = 0;
};

struct EvidenceSettings {
  double similar_r = kDefaultSimilarR;  // T, for correlation jobs
  std::optional<double> similar_sed;    // D, for jobs of SEDs as read
};

// Whether the job's values are correlations before any conversion to SEDs.
bool correlation_job(const matrices::Options& options);

class BlockEvidence {
 public:
  BlockEvidence(const job::JobFacts& job, const EvidenceSettings& settings);

  // Takes in the next block of the job; what follows is of that block until
  // the next call.
  void add(const job::Snapshot& block);
  // The same in three steps, so that the dearest can be spread over
  // threads: take_in() the block, then work_out() each of `parts` parts in
  // any order and side by side, then finish().
  void take_in(const job::Snapshot& block, std::size_t parts);
  void work_out(const job::Snapshot& block, std::size_t part);
  void finish(const job::Snapshot& block);

  const EvidenceSettings& settings() const { return settings_; }
  bool correlations() const { return correlations_; }
  // Whether similar pairs can be told at all: always for correlation jobs,
  // with --similar-sed for the others.
  bool judged() const { return correlations_ || settings_.similar_sed.has_value(); }
  // The block's cells with r (NaN throughout for SED jobs), its counts, and
  // the years' own values.
  const BlockCells& cells() const { return cells_; }
  // Whether the PRX file has been cumulative up to this block.
  bool cumulative() const { return cells_.cumulative; }
  // 1 for each similar pair's cell (diagonal 0), as packed triangles.
  std::span<const std::uint8_t> similar() const { return similar_; }
  // Where the file stopped being cumulative, once a block taken in broke it
  // (correlation jobs; the years' own values of other jobs are not told).
  const std::optional<NotCumulative>& not_cumulative() const { return not_cumulative_; }

 private:
  void correlations_of(const job::Snapshot& block);
  void judge(const job::Snapshot& block);
  void note_break(const job::Snapshot& block);
  void keep_spreads(const job::Snapshot& block);

  std::int32_t locations_;
  matrices::Options options_;
  EvidenceSettings settings_;
  bool correlations_;
  YearIncrements years_;
  std::vector<double> r_;
  // The spread of each number of degrees of freedom met so far, NaN for
  // one not met (BlockCells::spreads).
  std::vector<double> spreads_;
  std::vector<std::uint8_t> similar_;
  BlockCells cells_;
  std::optional<NotCumulative> not_cumulative_;
};

}  // namespace sites
