#include "sites/block_evidence.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "matrices/triangle.hpp"
#include "system/system.hpp"

namespace sites {

namespace {

RawBlock raw(const job::Snapshot& block) {
  return {block.sums, block.genotype_counts, block.location_counts, block.year_counts};
}

}  // namespace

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
  take_in(block, 1);
  work_out(block, 0);
  finish(block);
}

void BlockEvidence::take_in(const job::Snapshot& block, std::size_t parts) {
  const std::size_t cells = static_cast<std::size_t>(locations_) * static_cast<std::size_t>(locations_ + 1) / 2;
  const std::size_t correlations = correlations_ && options_.to_sed() ? block.correlations.size() : cells;
  for (const std::size_t size : {block.sums.size(), block.genotype_counts.size(), block.location_counts.size(),
                                 block.year_counts.size(), block.values.size(), correlations}) {
    if (size < cells) throw std::logic_error("snapshot with too short a triangle for the evidence of its pairs");
  }
  correlations_of(block);
  if (correlations_) years_.take_in(raw(block), parts);
}

void BlockEvidence::work_out(const job::Snapshot& block, std::size_t part) {
  if (correlations_) years_.work_out(raw(block), part);
}

void BlockEvidence::finish(const job::Snapshot& block) {
  if (correlations_) note_break(block);
  cells_.locations = locations_;
  cells_.genotype_counts = block.genotype_counts;
  cells_.location_counts = block.location_counts;
  cells_.year_counts = block.year_counts;
  cells_.year_r = correlations_ ? years_.year_r() : std::span<const double>();
  cells_.loo_min_r = correlations_ ? years_.loo_min_r() : std::span<const double>();
  cells_.cumulative = correlations_ && years_.cumulative();
  if (correlations_) keep_spreads(block);
  cells_.spreads = spreads_;
  judge(block);
}

// Most cells of a job share a few hundred numbers of degrees of freedom:
// each spread is worked out once, where every output reads it, so that no
// output works it out again for each cell.
void BlockEvidence::keep_spreads(const job::Snapshot& block) {
  constexpr std::int64_t kKept = std::int64_t{1} << 16;
  for (std::size_t c = 0; c < block.year_counts.size(); ++c) {
    if (block.year_counts[c] == 0) continue;
    const std::int64_t f = std::int64_t{block.genotype_counts[c]} - 3 * std::int64_t{block.location_counts[c]};
    if (f < 1 || f >= kKept) continue;
    const auto at = static_cast<std::size_t>(f);
    if (at >= spreads_.size()) spreads_.resize(std::max(at + 1, 2 * spreads_.size()), kNA);
    if (std::isnan(spreads_[at])) spreads_[at] = interval_spread(f);
  }
}

void BlockEvidence::note_break(const job::Snapshot& block) {
  const std::optional<CumulationBreak>& b = years_.cumulation_break();
  if (!b || not_cumulative_) return;
  NotCumulative n{block.block, block.year, block.year_name, 1, 1, b->matrix, b->before, b->after};
  while (matrices::row_start(std::int64_t{n.i} + 1) <= b->cell) ++n.i;
  n.j = static_cast<std::int32_t>(b->cell - matrices::row_start(n.i)) + 1;
  not_cumulative_ = n;
}

// The block's r as the job had it before any conversion to SEDs: kept by
// the job before it converted them, else the values themselves.
void BlockEvidence::correlations_of(const job::Snapshot& block) {
  if (!correlations_) {
    const std::size_t cells = block.values.size();
    sys::reserve_discarding(r_, cells);
    r_.assign(cells, kNA);
    cells_.r = r_;
    return;
  }
  cells_.r = options_.to_sed() ? std::span<const double>(block.correlations) : std::span<const double>(block.values);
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
      if (correlations_ && (block.year_counts[c] < kSimilarMinYears || !(cells_.r[c] >= settings_.similar_r))) continue;
      const bool similar = correlations_ ? similar_r(cells_.pair(c), settings_.similar_r)
                                         : similar_sed(block.values[c], block.year_counts[c], *settings_.similar_sed);
      similar_[c] = similar ? 1 : 0;
    }
  }
}

}  // namespace sites
