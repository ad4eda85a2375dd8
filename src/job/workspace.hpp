#pragma once
// Workspace sizing: the PRX header, the header records of the three output
// files, the tests of the fixed workspace, its partitions, and the job.

#include <cstdint>
#include <span>

#include "record/values.hpp"

namespace job {

// The capacities of the workspace arrays, fixed numbers of the build.
inline constexpr std::int32_t kCapDZ = 300000;
inline constexpr std::int32_t kCapZ = 1;
inline constexpr std::int32_t kCapMZ = 700000;
inline constexpr std::int32_t kCapAZ = 1500;

void DIMCHK(std::span<double> DZ, std::span<float> Z, std::span<std::int32_t> MZ,
            std::span<record::Name> AZ, std::int32_t capDZ, std::int32_t capZ, std::int32_t capMZ,
            std::int32_t capAZ);

}  // namespace job
