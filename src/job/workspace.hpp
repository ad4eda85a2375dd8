#pragma once
// Workspace sizing: the PRX header, the header records of the three output
// files, the tests of the workspace against its capacities and against the
// memory the job may take, and its partitions into the views of the job.
// The capacities are limits to test and report; the storage is what the job
// needs, allocated once when the tests have passed.

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "diagnostics/refusals.hpp"
#include "job/streams.hpp"
#include "matrices/workspace_needs.hpp"
#include "matrices/year_state.hpp"

namespace job {

// How a job's workspace is sized and how much memory it may take.
struct WorkspaceSetting {
  // The capacities tested: the present ones, or those given as DZ,MZ,AZ.
  matrices::Capacities capacities = matrices::present_workspace();
  // Each array at least as large as the job needs (--workspace auto).
  bool sized_to_job = false;
  // The most bytes the job's storage may take; 0 for the machine's physical
  // memory.
  std::int64_t memory_limit = 0;
};

// The capacities a job of these needs is tested against.
matrices::Capacities capacities_for(const WorkspaceSetting& setting, const matrices::Needs& need);

// The bytes of storage a job of these needs takes in its workspace.
// Saturates at the largest 64-bit count, which no memory holds.
std::int64_t storage_bytes(const matrices::Needs& need);

// What the added outputs of a job of these dimensions take beside its
// workspace at the least: counted in the job's storage before anything is
// allocated.
using AddedMemory = std::function<std::int64_t(const matrices::Dimensions&)>;

// The memory limit in force: the one set, else the machine's physical
// memory, else none (the largest 64-bit count).
std::int64_t memory_limit(const WorkspaceSetting& setting);

// All storage of a job's matrices and names, allocated once with the job,
// cleared to zeros, in the sizes the job needs. The Z array is tested and reported
// with its capacity but holds nothing the job reads, so it has no storage.
class Workspace {
 public:
  // Allocates DZ, MZ and AZ for `need`; false when the system cannot
  // provide the memory, and then nothing is held.
  bool allocate(const matrices::Needs& need) noexcept;

  std::span<double> DZ() const { return {dz_.get(), dz_size_}; }
  std::span<std::int32_t> MZ() const { return {mz_.get(), mz_size_}; }
  std::span<record::Name> AZ() const { return {az_.get(), az_size_}; }

 private:
  struct Free {
    void operator()(void* p) const noexcept { std::free(p); }
  };
  std::unique_ptr<double[], Free> dz_;
  std::unique_ptr<std::int32_t[], Free> mz_;
  std::unique_ptr<record::Name[], Free> az_;
  std::size_t dz_size_ = 0, mz_size_ = 0, az_size_ = 0;
};

struct Sizing {
  matrices::Dimensions dims;  // the PRX header
  // None: the workspace holds the job.
  std::optional<diagnostics::Refusal> refusal;
  // The bytes the job may still take beyond its storage and what its added
  // outputs need at the least.
  std::int64_t memory_left = 0;
};

// Reads the PRX header, writes it to the three output files, tests the
// workspace and reports its dimensions on the console and in the ELM
// listing. A negative count is a refusal before any array is; a workspace
// whose arrays fit their capacities but not the memory limit, or that the
// system cannot provide, is refused after them. `added`, when given, is
// counted in the job's storage.
Sizing size_workspace(JobStreams& files, record::OutStream& con, const WorkspaceSetting& setting,
                      const AddedMemory& added, Workspace& workspace);

// The partitions of a workspace that holds the job, each a contiguous run
// of its array.
matrices::YearState year_state(const Workspace& workspace, const matrices::Dimensions& dims);
matrices::NameTables name_tables(const Workspace& workspace, const matrices::Dimensions& dims);

}  // namespace job
