#pragma once
// What a job is before its first year block: the PRX header with the counts
// that follow from it, the option letters, the title and the name tables.
// The driver builds it once, as it reads them, and hands it by reference to
// whatever needs it.

#include <span>
#include <string>
#include <string_view>

#include "matrices/dimensions.hpp"
#include "matrices/options.hpp"
#include "record/values.hpp"

namespace job {

struct JobFacts {
  matrices::Dimensions dims;
  std::string_view title;  // record::kTitleLength characters as read
  matrices::Options options;
  std::span<const record::Name> years, locations, genotypes;
  // Each location's full name, where the job was prepared from a table and
  // its names.csv stands beside it (by location number - 1); else empty,
  // and the outputs show the names of the NAQ file.
  std::span<const std::string> location_names;
};

}  // namespace job
