#pragma once
// Groups of similar sites. In each year block the retained locations of a
// correlation job are grouped by average linkage on the distance 1 - r over
// their compared pairs only (sites/similar_groups.hpp): two clusters without
// a compared pair never merge, and merging stops where the nearest clusters
// are farther apart than 1 - T, T the similar-r threshold (--similar-r, 0.8
// unless told). In a job whose values are SEDs as read the same linkage runs
// on the SEDs up to --similar-sed, and without that threshold there are no
// groups. A site alone has no group.
//
// Each block also keeps the average-linkage tree of every retained location
// (an empty cell counting as the largest distance present), which orders
// the report's heatmap.
//
// For the report, GroupHistory keeps each block's groups (one number per
// location) and, for the last block, each site's nearest neighbour with the
// counts behind their cell; last_groups() returns the last block's groups of
// two or more as plain data, with how each stood in every earlier block.
// Outputs are handed each block's groups, grouped once for all of them.

#include <cstdint>
#include <span>
#include <vector>

#include "job/snapshot.hpp"
#include "sites/cells.hpp"
#include "sites/block_evidence.hpp"
#include "sites/clustering.hpp"

namespace sites {

struct BlockGroups {
  std::vector<std::int32_t> locations;  // the retained locations, ascending
  // The group of each of `locations`, numbered from 1 in the order of the
  // groups' lowest-numbered locations; 0 for a site alone.
  std::vector<std::int32_t> group;
  std::int32_t count = 0;  // groups of two or more sites
  // The average-linkage tree of every retained location, which orders the
  // report's rows; points are the indexes into `locations`.
  Dendrogram tree;
};

// The distances between the retained locations for the clustering, the
// pair (a, b), b < a, of `retained` at matrices::strict_cell(a, b): the SED
// or 1 - r, NaN for an empty cell.
void block_distances(const job::Snapshot& year, bool sed, std::span<const std::int32_t> retained,
                     std::vector<double>& out);

// The groups of block after block in the same working memory, for the
// outputs that group every block of a job.
class Grouper {
 public:
  // The block's groups, valid until the next call; `evidence` has taken in
  // the same block. Without `tree` the groups hold no tree of all retained
  // sites.
  const BlockGroups& group(const job::Snapshot& year, const BlockEvidence& evidence, bool sed, bool tree = true);

 private:
  void similar_labels(const BlockEvidence& evidence, std::int32_t n);

  BlockGroups groups_;
  std::vector<double> distances_, square_;
};

// A retained location's nearest retained partner in a block: the highest r
// or the lowest SED among the non-empty cells, the lowest number on a tie.
struct Neighbour {
  std::int32_t location = 0;  // 0: no partner with a value
  double value = 0.0;
  std::int32_t n_genotypes = 0, n_locations = 0, n_years = 0;  // the counts behind their cell
};

// How a group of the last block stood in an earlier block.
enum class Standing : std::uint8_t {
  Same,    // its sites formed one group, and no other site was in it
  Within,  // its sites were in one group with other sites
  Split,   // its sites were all retained but in different groups
  Absent,  // not all of its sites were retained
};

struct GroupSite {
  std::int32_t location = 0;
  Neighbour nearest;
};

// How much a group of the last block rests on: the pairs of its sites, how
// many of them were compared, the years behind them, and its weakest pair.
// The weakest pair of a correlation job is the compared pair with the
// lowest end of its 95 % interval, a pair without an interval before any
// with one and the lower r first among those; of a job of SEDs as read, the
// one of the largest SED.
struct GroupEvidence {
  std::int32_t pairs = 0, compared = 0;
  std::int32_t fewest_years = 0, most_years = 0;  // year comparisons (KII) over the compared pairs
  std::int32_t loc1 = 0, loc2 = 0;                // the weakest pair, loc1 < loc2; 0 when none was compared
  double value = 0.0;                             // its r, or its SED
  PairEvidence weakest;
  // Every comparison between its sites comes from one year.
  bool one_year() const { return compared > 0 && most_years <= 1; }
};

struct SiteGroup {
  std::vector<GroupSite> sites;    // ascending location numbers
  std::vector<Standing> earlier;   // one per earlier block, in the order of the PRX file
  std::vector<std::int32_t> earlier_blocks;  // their block numbers
  GroupEvidence evidence;          // in the last block
  std::int32_t count(Standing s) const;
};

// The evidence of a group of `sites` (location numbers) in one block: its
// cells with r (`cells`, for correlation jobs) or its values (`year`, for
// jobs of SEDs as read).
GroupEvidence group_evidence(std::span<const std::int32_t> sites, const BlockCells& cells, const job::Snapshot& year,
                             bool sed);

// Each block's groups over the job, as the report shows those of the last.
// A block's groups may number single sites or give them group 0: either
// way a site alone is in no group of two or more.
class GroupHistory {
 public:
  GroupHistory(std::int32_t locations, bool sed);

  // Takes in one block with its groups; nearest partners by the block's
  // values (the highest r or the lowest SED).
  void add(const job::Snapshot& year, const BlockGroups& groups);
  // The same with the evidence of the block, which `evidence` has taken in
  // last: in a correlation job nearest partners by r; and the evidence of
  // each group of two or more.
  void add(const job::Snapshot& year, const BlockGroups& groups, const BlockEvidence& evidence);

  // The groups of two or more sites of the last block taken in, by their
  // lowest-numbered location; empty before the first block.
  std::vector<SiteGroup> last_groups() const;

  std::int32_t blocks() const { return static_cast<std::int32_t>(labels_.size()); }
  // What the history holds, in bytes.
  std::size_t held_bytes() const;
  // The most it holds for a job of `locations` locations and `blocks` blocks.
  static std::int64_t bytes_for(std::int32_t locations, std::int64_t blocks);

 private:
  void take_labels(const job::Snapshot& year, const BlockGroups& groups);
  void take_nearest(const job::Snapshot& year, const BlockGroups& groups, const BlockCells* cells);
  void take_evidence(const job::Snapshot& year, const BlockGroups& groups, const BlockEvidence& evidence);

  std::int32_t locations_;
  bool sed_;
  // Per block: each location's group; 0 alone, kNotRetained when not retained.
  std::vector<std::vector<std::int32_t>> labels_;
  std::vector<std::int32_t> block_numbers_;
  std::int32_t last_count_ = 0;     // the last block's largest group number
  std::vector<Neighbour> nearest_;  // of the last block, by location number - 1
  std::vector<GroupEvidence> evidence_;  // of the last block, by group number - 1
};

}  // namespace sites
