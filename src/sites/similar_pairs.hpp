#pragma once
// The similar pairs of a job's blocks as a page lists them (the rule is
// sites/evidence.hpp's): how many each block has, and the last block's
// strongest pairs with their evidence and the block since which each has
// been similar in every block. A pair is similar on the evidence of its own
// cell whether or not both of its locations are retained.

#include <cstdint>
#include <span>
#include <vector>

#include "job/snapshot.hpp"
#include "sites/block_evidence.hpp"

namespace sites {

struct SimilarPair {
  std::int32_t loc1 = 0, loc2 = 0;  // loc1 < loc2
  PairEvidence evidence;
  double sed = kNA;       // the cell's SED, for jobs of SEDs as read
  bool retained = false;  // both retained in the block
  std::int32_t since = 0;  // the first block of the run of blocks, up to this one, in which the pair is similar
};

// How many pairs a block has that are similar, and of them between two
// retained locations.
struct SimilarCount {
  std::int32_t block = 0;
  std::int64_t pairs = 0, retained = 0;
};

class SimilarPairs {
 public:
  // For a job of `locations` locations; `listed` pairs at most are kept of
  // the last block.
  SimilarPairs(std::int32_t locations, std::size_t listed);

  // Takes in the next block of the job, which `evidence` has taken in last.
  void add(const job::Snapshot& year, const BlockEvidence& evidence);

  // The last block's similar pairs, at most `listed` of them, strongest
  // first: in a correlation job by the lower end of the interval, then the
  // higher r; for SEDs as read the lower SED; then by location numbers.
  std::span<const SimilarPair> last() const { return last_; }
  // Every block's counts, in file order.
  std::span<const SimilarCount> counts() const { return counts_; }
  // What the kept pairs and counts hold, in bytes.
  std::size_t held_bytes() const;
  // The most bytes it holds for a job of `locations` locations and
  // `blocks` blocks, listing `listed` pairs.
  static std::int64_t bytes_for(std::int32_t locations, std::int64_t blocks, std::size_t listed);

 private:
  std::int32_t locations_;
  std::size_t listed_;
  std::vector<std::int32_t> since_;  // packed triangle: 0 where the pair is not similar in the last block
  std::vector<SimilarPair> last_;
  std::vector<SimilarCount> counts_;
};

}  // namespace sites
