#pragma once
// The page's sections on the sites themselves: per year the eliminated
// locations with the reason each went; then the groups of similar sites and
// the pairs of locations that stay close. Each takes its data in plain
// form, so that where the data comes from can change without touching how
// it is shown. Every element that names one location carries data-loc.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "report/close_pairs.hpp"
#include "report/kept_year.hpp"
#include "report/site_names.hpp"
#include "screening/screened_year.hpp"

namespace report {

// The year's eliminations in the order taken, each with the reason in
// words.
std::vector<EliminationRow> elimination_rows(const screening::ScreenedYear& y);

// The eliminated locations of a year: order, location, name, empty cells,
// the marginals that decided it, the reason.
void append_eliminations(std::string& out, std::span<const EliminationRow> rows, const SiteNames& names);

// The groups of similar sites of every year; nothing when no year has one.
void append_groups(std::string& out, std::span<const KeptYear> years, const SiteNames& names);

// The pairs of locations that stay close, with each year's threshold.
void append_close_pairs(std::string& out, std::span<const ClosePair> pairs, std::span<const KeptYear> years,
                        bool sed, const SiteNames& names);

}  // namespace report
