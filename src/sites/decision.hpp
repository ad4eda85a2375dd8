#pragma once
// What the last block of a job, the one that holds all the evidence, says
// about which sites can be dropped: its drop order and, for a proposed
// network (--keep), what that network loses. Made once at the end of the job
// for every output that shows it.

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "job/facts.hpp"
#include "job/snapshot.hpp"
#include "sites/block_evidence.hpp"
#include "sites/drop_order.hpp"

namespace sites {

struct Decision {
  std::int32_t block = 0;             // the last block's place in the PRX file; 0 for a job without blocks
  std::vector<std::int32_t> retained;  // its retained locations, ascending
  // Why there is no drop order (SEDs as read have no r); empty when there
  // is one.
  std::string no_order;
  std::vector<CoverRow> order;
  // With a proposed network: its sites, and a row for each retained site not
  // in it.
  std::optional<std::vector<std::int32_t>> kept;
  std::vector<CoverRow> keep;
};

// The keep file's lines, not yet resolved: they are resolved against the
// last block when the job ends.
struct KeepRequest {
  std::string file;                 // as the user named it, for messages
  std::vector<std::string> lines;
};

// A keep file's line that names no retained location of the last block;
// its message names the file and the line.
class KeepListError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The decision of `last`, the job's last block, which `evidence` has taken
// in last; `keep` when a network is proposed. Throws KeepListError.
Decision decide(const job::JobFacts& job, const job::Snapshot& last, const BlockEvidence& evidence,
                const std::optional<KeepRequest>& keep);

}  // namespace sites
