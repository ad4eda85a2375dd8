#pragma once
// What a job of given dimensions needs of the four workspace arrays that
// hold its matrices and names, and the capacities the needs are tested
// against. The capacities are limits to test and report, not amounts.

#include <cstdint>

#include "matrices/dimensions.hpp"

namespace matrices {

// The capacities of the workspace arrays, in elements.
struct Capacities {
  std::int64_t dz = 0;
  std::int64_t z = 0;
  std::int64_t mz = 0;
  std::int64_t az = 0;
};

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

}  // namespace matrices
