#pragma once
// The status of the locations year by year: a row a location, a column a
// year (retained, eliminated with its order, no comparisons), and the
// counts of each year below. Up to kGridAllUpTo locations every one has its
// row; above, only those not retained in some year, each named in full,
// and one line counts the others.

#include <cstdint>
#include <span>
#include <string>

#include "report/kept_year.hpp"
#include "report/site_names.hpp"

namespace report {

inline constexpr std::int32_t kGridAllUpTo = 60;

void append_status_grid(std::string& out, std::span<const KeptYear> years, const SiteNames& names);

}  // namespace report
