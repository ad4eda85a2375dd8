#pragma once
// The page's sections on the sites themselves: per year the eliminated
// locations with the reason each went; then the groups of similar sites and
// how many pairs are similar in each year, as the sites layer finds them.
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
#include "sites/groups.hpp"
#include "sites/similar_pairs.hpp"

namespace report {

// The year's eliminations in the order taken.
std::vector<EliminationRow> elimination_rows(const job::Snapshot& y);
// The reason of an elimination in words, naming the sites as the page does.
std::string reason_text(const EliminationRow& row, const SiteNames& names);

// The eliminated locations of a year: order, location, name, empty cells,
// the marginals that decided it, the reason; then the rule of the screening.
void append_eliminations(std::string& out, std::span<const EliminationRow> rows, const SiteNames& names);

// The groups of two or more similar sites of one block, location numbers
// each, for the viewer.
std::vector<std::vector<std::int32_t>> group_lists(const sites::BlockGroups& block);

// The groups of similar sites of the last block, each site with its nearest
// neighbour (by r when `measure_r`, else by the SED), and how each group
// stood in the earlier blocks; the rule of the groups, and a line when the
// last block has none.
void append_groups(std::string& out, std::span<const sites::SiteGroup> groups, std::span<const KeptYear> years,
                   bool measure_r, const SiteNames& names);

// How many pairs are similar in each block, after the rule in words.
void append_similar_counts(std::string& out, std::span<const sites::SimilarCount> counts,
                           std::span<const KeptYear> years, std::string_view rule);

}  // namespace report
