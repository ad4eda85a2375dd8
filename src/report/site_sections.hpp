#pragma once
// The page's sections on the sites themselves: per year the eliminated
// locations with the reason each went; then the groups of similar sites and
// the pairs of locations that stay close, as the sites layer finds them.
// Each takes its data in plain form. Every element that names one location
// carries data-loc.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "record/values.hpp"
#include "report/kept_year.hpp"
#include "report/site_names.hpp"
#include "job/snapshot.hpp"
#include "sites/close_pairs.hpp"
#include "sites/groups.hpp"

namespace report {

// The year's eliminations in the order taken, each with the reason in
// words (`names` the job's name table, as the tables name the sites).
std::vector<EliminationRow> elimination_rows(const job::Snapshot& y, std::span<const record::Name> names);

// The eliminated locations of a year: order, location, name, empty cells,
// the marginals that decided it, the reason; then the rule of the screening.
void append_eliminations(std::string& out, std::span<const EliminationRow> rows, const SiteNames& names);

// The groups of two or more similar sites of one block, location numbers
// each, for the viewer.
std::vector<std::vector<std::int32_t>> group_lists(const sites::BlockGroups& block);

// The groups of similar sites of the last block, each site with its nearest
// neighbour, and how each group stood in the earlier blocks; the rule of
// the groups, and a line when the last block has none.
void append_groups(std::string& out, std::span<const sites::SiteGroup> groups, std::span<const KeptYear> years,
                   bool sed, const SiteNames& names);

// The pairs of locations that stay close, with each year's threshold.
void append_close_pairs(std::string& out, std::span<const sites::ClosePair> pairs, std::span<const KeptYear> years,
                        bool sed, const SiteNames& names);

}  // namespace report
