#pragma once
// Workspace sizing: the PRX header, the header records of the three output
// files, the tests of the workspace against its capacities and against the
// memory the job may take, and its partitions into the views of the job.
// The capacities are limits to test and report; the storage is what the job
// needs, allocated once when the tests have passed.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

#include "job/refusal.hpp"
#include "matrices/year_state.hpp"
#include "record/units.hpp"

namespace job {

// The capacities of the workspace arrays when nothing else is asked for.
inline constexpr std::int32_t kCapDZ = 300000;
inline constexpr std::int32_t kCapZ = 1;
inline constexpr std::int32_t kCapMZ = 700000;
inline constexpr std::int32_t kCapAZ = 1500;

// The present capacities.
constexpr Capacities present_workspace() { return {kCapDZ, kCapZ, kCapMZ, kCapAZ}; }

// What a job of these dimensions needs of each array: the position after its
// last partition. Computed wide from MAXY, MAXL and MAXG, so that no 32-bit
// count wraps.
struct Needs {
  std::int64_t dz, z, mz, az;
};
Needs needs(const Dimensions& dims);

// Whether `caps` hold every need.
bool fits(const Needs& need, const Capacities& caps);

// The largest number of locations (MAXL) whose partitions fit `caps` beside
// `years` year names and `genotypes` genotype names, counts below 2^31 only;
// -1 when not even none fit.
std::int64_t largest_location_count(const Capacities& caps, std::int64_t years, std::int64_t genotypes);

// How a job's workspace is sized and how much memory it may take.
struct WorkspaceSetting {
  // The capacities tested: the present ones, or those given as DZ,MZ,AZ.
  Capacities capacities = present_workspace();
  // Each array at least as large as the job needs (--workspace auto).
  bool sized_to_job = false;
  // The most bytes the job's storage may take; 0 for the machine's physical
  // memory.
  std::int64_t memory_limit = 0;
};

// The capacities a job of these needs is tested against.
Capacities capacities_for(const WorkspaceSetting& setting, const Needs& need);

// The bytes of storage a job of these needs takes: its workspace and, with
// `copies`, the copies of a year's matrices shown to the added outputs.
// Saturates at the largest 64-bit count, which no memory holds.
std::int64_t storage_bytes(const Needs& need, bool copies);

// The memory limit in force: the one set, else the machine's physical
// memory, else none (the largest 64-bit count).
std::int64_t memory_limit(const WorkspaceSetting& setting);

// All storage of a job's matrices and names, allocated once with the job,
// cleared to zeros, in the sizes the job needs. The Z array is tested and reported
// with its capacity but holds nothing the job reads, so it has no storage.
class Workspace {
 public:
  // Allocates DZ, MZ and AZ for `need` (the copies as well with `copies`);
  // false when the system cannot provide the memory, and then nothing is
  // held.
  bool allocate(const Needs& need, bool copies) noexcept;

  std::span<double> DZ() const { return {dz_.get(), dz_size_}; }
  std::span<std::int32_t> MZ() const { return {mz_.get(), mz_size_}; }
  std::span<record::Name> AZ() const { return {az_.get(), az_size_}; }

  // Room for a year's proximities and its three count triangles as they
  // stand before screening, for the added outputs; empty without copies.
  std::span<double> values_copy() const { return {values_copy_.get(), copy_size_}; }
  std::span<std::int32_t> counts_copy(std::size_t k) const { return {counts_copy_.get() + k * copy_size_, copy_size_}; }

  // A second set of those copies, for added outputs that write one block
  // from it while the job fills the other: taken only where it fits in
  // `room` bytes and the system provides it; empty otherwise.
  bool add_second_copies(std::int64_t room) noexcept;
  std::span<double> second_values_copy() const { return {second_values_.get(), second_size_}; }
  std::span<std::int32_t> second_counts_copy(std::size_t k) const {
    return {second_counts_.get() + k * second_size_, second_size_};
  }

 private:
  struct Free {
    void operator()(void* p) const noexcept { std::free(p); }
  };
  std::unique_ptr<double[], Free> dz_;
  std::unique_ptr<std::int32_t[], Free> mz_;
  std::unique_ptr<record::Name[], Free> az_;
  std::unique_ptr<double[], Free> values_copy_;
  std::unique_ptr<std::int32_t[], Free> counts_copy_;
  std::unique_ptr<double[], Free> second_values_;
  std::unique_ptr<std::int32_t[], Free> second_counts_;
  std::size_t dz_size_ = 0, mz_size_ = 0, az_size_ = 0, copy_size_ = 0, second_size_ = 0;
};

struct Sizing {
  Dimensions dims;
  // Kind None: the workspace holds the job. Its counts are the header's,
  // whatever the kind, and the record is the one the header ends on.
  Refusal refusal;
};

// Reads the PRX header, writes it to the three output files, tests the
// workspace and reports its dimensions on the console and in the ELM
// listing. A negative count is a refusal before any array is; a workspace
// whose arrays fit their capacities but not the memory limit, or that the
// system cannot provide, is refused after them. `copies`: the added outputs
// are asked for, and their copies are part of the job's storage.
Sizing size_workspace(record::JobFiles& files, record::OutStream& con, const WorkspaceSetting& setting, bool copies,
                      Workspace& workspace);

// The partitions of a workspace that holds the job, each a contiguous run
// of its array.
matrices::YearState year_state(const Workspace& workspace, const Dimensions& dims);
matrices::NameTables name_tables(const Workspace& workspace, const Dimensions& dims);

}  // namespace job
