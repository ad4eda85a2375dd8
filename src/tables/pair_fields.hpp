#pragma once
// The evidence a pair's row shows after its counts, as the pairs table
// writes it and the R package returns it: r with its 95 % interval, the
// year's own r and the smallest r with one year left out where the job has
// r, and whether the pair is similar where pairs are judged at all.

#include <cstddef>
#include <cstdint>

#include "sites/block_evidence.hpp"

namespace tables {

struct PairFields {
  // NaN throughout (NA in the tables) for a job of SEDs as read.
  sites::PairEvidence evidence;
  // 1 similar, 0 not, -1 not judged (a job of SEDs as read without
  // --similar-sed).
  std::int8_t similar = -1;
};

// Of cell c of the block `e` has taken in last.
inline PairFields pair_fields(const sites::BlockEvidence& e, std::size_t c) {
  PairFields f;
  if (e.correlations()) f.evidence = e.cells().pair(c);
  if (e.judged()) f.similar = e.similar()[c] != 0 ? 1 : 0;
  return f;
}

}  // namespace tables
