#pragma once
// Workspace sizing: the PRX header, the header records of the three output
// files, the tests of the fixed workspace, and its partitions into the views
// of the job.

#include <cstdint>
#include <memory>

#include "job/refusal.hpp"
#include "matrices/year_state.hpp"
#include "record/units.hpp"

namespace job {

// The capacities of the workspace arrays, fixed numbers of the build.
inline constexpr std::int32_t kCapDZ = 300000;
inline constexpr std::int32_t kCapZ = 1;
inline constexpr std::int32_t kCapMZ = 700000;
inline constexpr std::int32_t kCapAZ = 1500;

// The capacities of the four workspace arrays, in elements.
struct Capacities {
  std::int64_t dz = 0;
  std::int64_t z = 0;
  std::int64_t mz = 0;
  std::int64_t az = 0;
};

// The capacities of this build.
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

// All storage of a job's matrices and names, allocated once with the job and
// left uninitialised (new T[n], on every C++ library): a page of the
// workspace that a small job never reaches costs no memory. The Z array is
// tested and reported with its capacity but holds nothing the job reads, so
// it has no storage.
struct Workspace {
  std::unique_ptr<double[]> DZ{new double[kCapDZ]};
  std::unique_ptr<std::int32_t[]> MZ{new std::int32_t[kCapMZ]};
  std::unique_ptr<record::Name[]> AZ{new record::Name[kCapAZ]};
};

struct Sizing {
  Dimensions dims;
  // Kind None: the workspace holds the job. Its counts are the header's,
  // whatever the kind, and the record is the one the header ends on.
  Refusal refusal;
};

// Reads the PRX header, writes it to the three output files, tests the
// workspace and reports its dimensions on the console and in the ELM
// listing A negative count is a refusal before any array is.
Sizing size_workspace(record::JobFiles& files, record::OutStream& con, Workspace& workspace);

// The partitions of a workspace that holds the job, each a contiguous run
// of its array.
matrices::YearState year_state(Workspace& workspace, const Dimensions& dims);
matrices::NameTables name_tables(Workspace& workspace, const Dimensions& dims);

}  // namespace job
