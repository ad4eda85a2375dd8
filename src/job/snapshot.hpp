#pragma once
// One year block as the added outputs see it, owned: the job fills a
// snapshot once the block is read (its sums as read), once its values are
// averaged (the values and counts as they stood before the screening cleared
// anything) and again once screened (what the screening decided), then hands
// it on whole. Nothing of the job's
// own arrays is shared with whoever reads it.

#include <cstdint>
#include <span>
#include <vector>

#include "job/facts.hpp"
#include "matrices/year_state.hpp"
#include "record/values.hpp"
#include "screening/elimination.hpp"

namespace job {

// Triangles are packed by rows, diagonal included (matrices/triangle.hpp);
// vectors have one entry per location.
struct Snapshot {
  std::int32_t block = 0;  // the block's place in the PRX file, from 1
  std::int32_t year = 0;   // the year index the block was read with
  record::Name year_name{};
  // The proximities as read, summed, before averaging.
  std::vector<double> sums;
  // After averaging and the optional transforms, before screening cleared
  // anything.
  std::vector<double> values;
  // For a job that converts its correlations to SEDs, the correlations as
  // they stood before the conversion; empty otherwise (the values are then
  // the correlations themselves, or SEDs as read).
  std::vector<double> correlations;
  // The three comparison counts of each cell as read from the PRX file; a
  // cell without year comparisons is empty.
  std::vector<std::int32_t> genotype_counts, location_counts, year_counts;
  // After screening: 1 retained, 0 eliminated, -1 no comparisons.
  std::vector<std::int32_t> status;
  // The marginal frequencies after screening, as in the MAE file and ELM
  // listing.
  std::vector<std::int32_t> g_com, l_com, y_com;
  std::vector<screening::Elimination> eliminations;
  std::int32_t retained = 0;  // NLC
  // The marginals after screening whose sums went beyond the 32-bit counts,
  // with their true values (g_com etc. above hold them wrapped, as the MAE
  // file does); and whether a sum the screening chose on went so, which
  // leaves the counts that decided an elimination wrapped too.
  std::vector<screening::WrappedMarginal> wrapped_marginals;
  bool screening_wrapped = false;
};

// A marginal after screening as its true sum: `which` 0 g_com, 1 l_com,
// 2 y_com, of location `location` (from 1).
std::int64_t true_marginal(const Snapshot& year, std::int32_t which, std::int32_t location);

// Where the job hands its blocks when added outputs are asked for.
class SnapshotSink {
 public:
  // Once the job has read its names; the facts stay valid until the job
  // ends.
  virtual void begin(const JobFacts& facts) = 0;
  // A snapshot to fill with the next block, free of any earlier block's
  // readers: waits while every snapshot is still being read.
  virtual Snapshot& free_snapshot() = 0;
  // The filled snapshot, handed on: the job does not touch it again until
  // free_snapshot() gives it back.
  virtual void hand_over(Snapshot& snapshot) = 0;

 protected:
  ~SnapshotSink() = default;
};

// The bytes a snapshot of a job of `locations` takes.
std::int64_t snapshot_bytes(std::int64_t locations);

// What a snapshot keeps of the block as read: its summed proximities.
void take_sums(const matrices::YearState& year, Snapshot& to);
// What it keeps of a job that converts its correlations to SEDs, before the
// conversion.
void take_correlations(const matrices::YearState& year, Snapshot& to);
// What it keeps once the values are averaged and transformed: the values and
// the counts as read.
void take_values(const matrices::YearState& year, Snapshot& to);
// What it keeps once the block is screened, before the reduction packs the
// matrices in place.
void take_screening(const matrices::YearState& year, std::span<const screening::Elimination> eliminations,
                    Snapshot& to);

}  // namespace job
