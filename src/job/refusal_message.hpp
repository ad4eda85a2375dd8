#pragma once
// The one line on standard error that says why a job was refused: a
// workspace too small for the PRX header, a negative count in that header, or
// NAQ counts that differ from it. The console and the three files show the
// refusal as they always have; this line adds the numbers and what they mean.

#include <cstdint>
#include <string>
#include <string_view>

namespace job {

// MAXY, MAXL and MAXG: the numbers of years, locations and genotypes.
struct Dimensions {
  std::int64_t years = 0;
  std::int64_t locations = 0;
  std::int64_t genotypes = 0;
};

// The capacities of the four workspace arrays, in elements.
struct Capacities {
  std::int64_t dz = 0;
  std::int64_t z = 0;
  std::int64_t mz = 0;
  std::int64_t az = 0;
};

// The capacities of this build.
Capacities present_workspace();

// The largest number of locations whose partitions fit `caps` beside `years`
// year names and `genotypes` genotype names; -1 when not even none fit.
std::int64_t largest_location_count(const Capacities& caps, std::int64_t years, std::int64_t genotypes);

// The refusal line for the PRX header `dims` of `prx_file` (its header ends on
// `record`, 0 for none), or an empty text when the header is accepted. A
// negative count is named before any array, since needs computed from it mean
// nothing.
std::string workspace_refusal(std::string_view prx_file, std::int64_t record, const Dimensions& dims,
                              const Capacities& caps);

// The refusal line for NAQ counts `naq` (read from `naq_file`, ending on
// `record`) against the PRX header `prx`, naming every count that differs with
// both values; an empty text when they agree.
std::string count_refusal(std::string_view naq_file, std::int64_t record, const Dimensions& prx,
                          const Dimensions& naq);

}  // namespace job
