#pragma once
// Values a year's matrix cannot hold, as the option letters read them:
// correlations outside [-1, 1], SEDs below 0, values that are not finite.
// One pass over the averaged (and transformed) triangle; what it finds is
// for the job to report, and changes nothing.

#include <cstdint>
#include <span>

namespace matrices {

// What the values of the triangle are taken to be.
enum class Domain : std::uint8_t { Correlation, Sed };

// The first cell (i, j), j <= i, in storage order of one kind of value out
// of its domain, and how many cells of that kind there are in all.
struct OutOfDomain {
  std::int32_t i = 0, j = 0;
  double value = 0;
  std::int64_t cells = 0;  // 0: none
};

struct DomainFindings {
  OutOfDomain outside;     // a correlation outside [-1, 1], an SED below 0
  OutOfDomain not_finite;  // an infinity or a NaN
};

// Checks the cells whose count in `counts` is not 0 (the cells the averages
// and transforms reached; an empty cell holds its sum as read, 0 when the
// file gave none). As SEDs the diagonal is passed over: it keeps each
// location's own r, not a distance.
DomainFindings check_domain(std::span<const double> values, std::span<const std::int32_t> counts, Domain domain);

}  // namespace matrices
