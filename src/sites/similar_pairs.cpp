#include "sites/similar_pairs.hpp"

#include <algorithm>
#include <tuple>

#include "matrices/triangle.hpp"
#include "system/system.hpp"

namespace sites {

namespace {

// Whether pair a is stronger evidence than pair b, as the list is ordered.
bool stronger(const SimilarPair& a, const SimilarPair& b) {
  const double la = a.evidence.interval.low, lb = b.evidence.interval.low;
  if (la != lb && !(std::isnan(la) && std::isnan(lb))) return std::isnan(lb) || la > lb;
  if (a.evidence.r != b.evidence.r && !(std::isnan(a.evidence.r) && std::isnan(b.evidence.r)))
    return std::isnan(b.evidence.r) || a.evidence.r > b.evidence.r;
  if (a.sed != b.sed && !(std::isnan(a.sed) && std::isnan(b.sed))) return std::isnan(b.sed) || a.sed < b.sed;
  return std::tie(a.loc1, a.loc2) < std::tie(b.loc1, b.loc2);
}

}  // namespace

SimilarPairs::SimilarPairs(std::int32_t locations, std::size_t listed)
    : locations_(std::max(locations, 0)), listed_(listed) {
  const std::size_t cells = matrices::row_start(locations_ + 1);
  sys::reserve_discarding(since_, cells);
  since_.assign(cells, 0);
  last_.reserve(listed_);
}

void SimilarPairs::add(const job::Snapshot& year, const BlockEvidence& evidence) {
  const std::span<const std::uint8_t> similar = evidence.similar();
  const BlockCells& cells = evidence.cells();
  SimilarCount count{year.block, 0, 0};
  last_.clear();
  // The weakest pair kept stands at the front of the heap.
  for (std::int32_t i = 2; i <= locations_; ++i) {
    std::size_t c = matrices::row_start(i);
    for (std::int32_t j = 1; j < i; ++j, ++c) {
      if (similar[c] == 0) {
        since_[c] = 0;
        continue;
      }
      if (since_[c] == 0) since_[c] = year.block;
      const bool retained =
          year.status[static_cast<std::size_t>(i - 1)] == 1 && year.status[static_cast<std::size_t>(j - 1)] == 1;
      ++count.pairs;
      count.retained += retained ? 1 : 0;
      if (listed_ == 0) continue;
      SimilarPair p{j, i, cells.pair(c), evidence.correlations() ? kNA : year.values[c], retained, since_[c]};
      if (last_.size() < listed_) {
        last_.push_back(p);
        std::push_heap(last_.begin(), last_.end(), stronger);
      } else if (stronger(p, last_.front())) {
        std::pop_heap(last_.begin(), last_.end(), stronger);
        last_.back() = p;
        std::push_heap(last_.begin(), last_.end(), stronger);
      }
    }
  }
  std::sort_heap(last_.begin(), last_.end(), stronger);
  counts_.push_back(count);
}

std::size_t SimilarPairs::held_bytes() const {
  return since_.capacity() * sizeof(std::int32_t) + last_.capacity() * sizeof(SimilarPair) +
         counts_.capacity() * sizeof(SimilarCount);
}

std::int64_t SimilarPairs::bytes_for(std::int32_t locations, std::int64_t blocks, std::size_t listed) {
  const auto L = static_cast<std::int64_t>(std::max(locations, 0));
  // A vector that grows by doubling holds up to twice what it counts.
  return L * (L + 1) / 2 * static_cast<std::int64_t>(sizeof(std::int32_t)) +
         static_cast<std::int64_t>(listed * sizeof(SimilarPair)) +
         2 * std::max<std::int64_t>(blocks, 1) * static_cast<std::int64_t>(sizeof(SimilarCount));
}

}  // namespace sites
