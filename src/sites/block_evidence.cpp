#include "sites/block_evidence.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "matrices/averages.hpp"
#include "matrices/triangle.hpp"
#include "system/system.hpp"

namespace sites {

bool correlation_job(const matrices::Options& options) {
  return options.to_sed() || options.measure() == matrices::Measure::Correlation;
}

BlockEvidence::BlockEvidence(const job::JobFacts& job, const EvidenceSettings& settings)
    : locations_(std::max(job.dims.maxl, 0)),
      options_(job.options),
      settings_(settings),
      correlations_(correlation_job(job.options)),
      years_(correlations_ ? locations_ : 0, job.options) {}

void BlockEvidence::add(const job::Snapshot& block) {
  const std::size_t cells = static_cast<std::size_t>(locations_) * static_cast<std::size_t>(locations_ + 1) / 2;
  for (const std::size_t size : {block.sums.size(), block.genotype_counts.size(), block.location_counts.size(),
                                 block.year_counts.size(), block.values.size()}) {
    if (size < cells) throw std::logic_error("snapshot with too short a triangle for the evidence of its pairs");
  }
  correlations_of(block);
  if (correlations_) {
    years_.add({block.sums, block.genotype_counts, block.location_counts, block.year_counts});
  }
  cells_.locations = locations_;
  cells_.r = r_;
  cells_.genotype_counts = block.genotype_counts;
  cells_.location_counts = block.location_counts;
  cells_.year_counts = block.year_counts;
  cells_.year_r = correlations_ ? years_.year_r() : std::span<const double>();
  cells_.loo_min_r = correlations_ ? years_.loo_min_r() : std::span<const double>();
  cells_.cumulative = correlations_ && years_.cumulative();
  judge(block);
}

// The block's r as the job had it before any conversion to SEDs: its sums
// averaged and turned back exactly as the job turned them.
void BlockEvidence::correlations_of(const job::Snapshot& block) {
  const std::size_t cells = block.sums.size();
  sys::reserve_discarding(r_, cells);
  if (!correlations_) {
    r_.assign(cells, kNA);
    return;
  }
  r_.assign(block.sums.begin(), block.sums.end());
  const std::span<const std::int32_t> divisor = options_.weighted() ? block.genotype_counts : block.location_counts;
  matrices::average_sums(r_, divisor);
  if (options_.back_transformed()) matrices::z_to_correlation(r_, block.location_counts);
}

void BlockEvidence::judge(const job::Snapshot& block) {
  const std::size_t cells = block.year_counts.size();
  sys::reserve_discarding(similar_, cells);
  similar_.assign(cells, 0);
  if (!judged()) return;
  for (std::int32_t i = 2; i <= locations_; ++i) {
    std::size_t c = matrices::row_start(i);
    for (std::int32_t j = 1; j < i; ++j, ++c) {
      if (block.year_counts[c] == 0) continue;
      // The lower end of an interval lies below its r: a pair of r below T,
      // or of fewer years than the rule asks, is not similar whatever its
      // interval, which is then not worked out.
      if (correlations_ && (block.year_counts[c] < kSimilarMinYears || !(r_[c] >= settings_.similar_r))) continue;
      const bool similar = correlations_
                               ? similar_r(cells_.pair(c), settings_.similar_r)
                               : similar_sed(block.values[c], block.year_counts[c], *settings_.similar_sed);
      similar_[c] = similar ? 1 : 0;
    }
  }
}

}  // namespace sites
