#include "report/site_sections.hpp"

#include <cmath>

#include "report/html.hpp"
#include "report/page_text.hpp"
#include "sites/reasons.hpp"

namespace report {

namespace {

// At most this many groups are listed; the page says how many there are.
constexpr std::size_t kMaxGroupsListed = 200;

// A value as the tables show it: r with three decimals, SED with four digits.
void append_value(std::string& out, double v, bool sed) {
  if (sed)
    append_general(out, v, 4);
  else
    append_fixed(out, v, 3);
}

void name_cell(std::string& out, const SiteNames& names, std::int32_t loc) {
  open_tag(out, "td");
  // SiteNames indexes its list without a range test, so a number outside 1 to size() must not
  // reach it. Such a row gets an empty cell and keeps its number of columns.
  if (loc >= 1 && loc <= names.size()) names.append_html(out, loc);
  close_tag(out, "td");
}

// A site's number and name, each cell marked with its data-loc.
void site_cells(std::string& out, const SiteNames& names, std::int32_t loc) {
  // The name is looked up directly, so `loc` must lie in 1 to names.size(); append_groups tests
  // for location 0 before it comes here.
  std::string number;
  append_int(number, loc);
  element(out, "td", {{"class", "n"}, {"data-loc", loc}}, number);
  open_tag(out, "td", {{"data-loc", loc}});
  names.append_html(out, loc);
  close_tag(out, "td");
}

// "<strong>No pair</strong> meets the rule." ends a section that lists
// nothing.
void close_empty_section(std::string& out, std::string_view none, std::string_view rest) {
  // Closes the section that the caller opened, so the caller must return right after it. `rest` is
  // appended as it stands and must already be HTML.
  open_tag(out, "p");
  element(out, "strong", {}, none);
  out += rest;
  close_tag(out, "p");
  out += '\n';
  close_tag(out, "section");
  out += '\n';
}

// "; the first 200 are listed" when a list is cut.
void append_cut(std::string& text, std::size_t found, std::size_t listed) {
  // With 500 found and 500 listed nothing is added; with 501 found the text goes on with "; the
  // first 500 are listed".
  if (found <= listed) return;
  text += "; the first ";
  append_int(text, static_cast<long long>(listed));
  text += " are listed";
}

}  // namespace

std::vector<EliminationRow> elimination_rows(const job::Snapshot& y) {
  std::vector<EliminationRow> rows;
  const auto taken = static_cast<std::int32_t>(y.eliminations.size());
  for (std::int32_t k = 0; k < taken; ++k) {
    const screening::Elimination& e = y.eliminations[static_cast<std::size_t>(k)];
    rows.push_back({e.location, k + 1, e.g_com, e.l_com, e.y_com, e.empty_cells, !y.screening_wrapped, e});
  }
  return rows;
}

std::string reason_text(const EliminationRow& row, const SiteNames& names) {
  std::string reason;
  sites::append_reason(reason, row.taken, names.all());
  return reason;
}

void append_eliminations(std::string& out, std::span<const EliminationRow> rows, const SiteNames& names) {
  element(out, "h3", {}, "Eliminated locations");
  out += '\n';
  if (rows.empty()) {
    element(out, "p", {}, "None: the empty-cell screening took no location this year.");
    out += '\n';
    return;
  }
  open_tag(out, "table", {{"class", "elim"}});
  table_head(out, {{"Order", true}, {"Location", true}, {"Name", false}, {"Empty cells", true}, {"g_com", true},
                   {"l_com", true}, {"y_com", true}, {"Reason", false}});
  for (const EliminationRow& e : rows) {
    open_tag(out, "tr", {{"data-loc", e.location}});
    number_cell(out, e.order);
    number_cell(out, e.location);
    name_cell(out, names, e.location);
    number_cell(out, e.empty_cells);
    for (const std::int32_t count : {e.g_com, e.l_com, e.y_com}) {
      if (e.counts_known)
        number_cell(out, count);
      else
        element(out, "td", {{"class", "n"}}, "NA");
    }
    element(out, "td", {}, reason_text(e, names));
    end_row(out);
  }
  close_table(out);
  open_tag(out, "details");
  element(out, "summary", {}, "How a location is eliminated");
  open_tag(out, "ol");
  out += '\n';
  for (const std::string_view step : sites::elimination_rule()) {
    element(out, "li", {}, step);
    out += '\n';
  }
  close_tag(out, "ol");
  close_tag(out, "details");
  out += '\n';
}

std::vector<std::vector<std::int32_t>> group_lists(const sites::BlockGroups& block) {
  std::vector<std::vector<std::int32_t>> lists(static_cast<std::size_t>(block.count));
  for (std::size_t k = 0; k < block.locations.size(); ++k)
    if (block.group[k] > 0) lists[static_cast<std::size_t>(block.group[k] - 1)].push_back(block.locations[k]);
  std::erase_if(lists, [](const std::vector<std::int32_t>& g) { return g.size() < 2; });
  return lists;
}

namespace {

// How the groups are found, and which year's are listed.
std::string groups_rule(bool measure_r, std::string_view last_year) {
  std::string text = measure_r
                         ? "In each year the retained locations are clustered by average linkage on the distance "
                           "1 − r over their compared pairs, and merging stops at 1 − T (above, with the similar "
                           "pairs); two groups without a compared pair never merge."
                         : "In each year the retained locations are clustered by average linkage on the SED.";
  text += " Listed are the groups of two or more sites of the last year, ";
  text += last_year;
  text += ", which holds all the evidence, each site with its nearest retained neighbour (by ";
  text += measure_r ? "r" : "SED";
  text += ") and the counts behind their cell, and how the group stood in the earlier years.";
  return text;
}

// How many groups there are, and how many are listed when they are cut.
void append_group_count(std::string& out, std::size_t found) {
  std::string text;
  append_int(text, static_cast<long long>(found));
  text += found == 1 ? " group." : " groups, in the order of their lowest-numbered sites";
  append_cut(text, found, kMaxGroupsListed);
  if (found > 1) text += '.';
  element(out, "p", {}, text);
  out += '\n';
}

// How stable a group was: its standing in each earlier year.
void append_earlier_standings(std::string& out, const sites::SiteGroup& g, std::span<const KeptYear> years) {
  if (g.earlier.empty()) return;
  const char* standings[] = {"the same group", "within a larger group", "split", "not all retained"};
  open_tag(out, "p");
  out += "Earlier years: ";
  for (std::size_t b = 0; b < g.earlier.size(); ++b) {
    if (b > 0) out += "; ";
    const std::int32_t block = g.earlier_blocks[b];
    for (const KeptYear& y : years)
      if (y.block == block) append_escaped(out, y.title());
    out += ' ';
    out += standings[static_cast<std::size_t>(g.earlier[b])];
  }
  out += '.';
  close_tag(out, "p");
  out += '\n';
}

// A group's sites, each with its nearest retained neighbour and the counts
// behind their cell.
void append_group_table(std::string& out, const sites::SiteGroup& g, bool measure_r, const SiteNames& names) {
  open_tag(out, "table", {{"class", "group"}});
  table_head(out, {{"Location", true}, {"Name", false}, {"Nearest", true}, {"Name", false},
                   {measure_r ? "r" : "SED", true}, {"n_genotypes", true}, {"n_locations", true}, {"n_years", true}});
  for (const sites::GroupSite& site : g.sites) {
    open_tag(out, "tr");
    site_cells(out, names, site.location);
    const sites::Neighbour& n = site.nearest;
    if (n.location == 0) {
      element(out, "td", {{"colspan", 6}}, "no retained neighbour with a value");
    } else {
      site_cells(out, names, n.location);
      std::string value;
      append_value(value, n.value, !measure_r);
      element(out, "td", {{"class", "n"}}, value);
      number_cell(out, n.n_genotypes);
      number_cell(out, n.n_locations);
      number_cell(out, n.n_years);
    }
    end_row(out);
  }
  close_table(out);
}

}  // namespace

void append_groups(std::string& out, std::span<const sites::SiteGroup> groups, std::span<const KeptYear> years,
                   bool measure_r, const SiteNames& names) {
  if (years.empty()) return;
  open_tag(out, "section", {{"id", "groups"}});
  out += '\n';
  element(out, "h2", {}, "Groups of similar sites");
  element(out, "p", {}, groups_rule(measure_r, years.back().title()));
  out += '\n';
  if (groups.empty()) {
    close_empty_section(out, "No group", " of two or more sites in the last year.");
    return;
  }
  append_group_count(out, groups.size());
  for (std::size_t k = 0; k < groups.size() && k < kMaxGroupsListed; ++k) {
    const sites::SiteGroup& g = groups[k];
    std::string heading = "Group ";
    append_int(heading, static_cast<long long>(k + 1));
    heading += ": ";
    append_int(heading, static_cast<long long>(g.sites.size()));
    heading += " sites";
    element(out, "h3", {}, heading);
    out += '\n';
    append_earlier_standings(out, g, years);
    append_group_table(out, g, measure_r, names);
  }
  close_tag(out, "section");
  out += '\n';
}

void append_similar_counts(std::string& out, std::span<const sites::SimilarCount> counts,
                           std::span<const KeptYear> years, std::string_view rule) {
  open_tag(out, "section", {{"id", "similar-pairs"}});
  out += '\n';
  element(out, "h2", {}, "Similar pairs, year by year");
  element(out, "p", {}, std::string(rule) + " The last year's pairs are listed at the top of the page.");
  out += '\n';
  open_tag(out, "table", {{"class", "similar-counts"}});
  table_head(out, {{"Year", false}, {"Similar pairs", true}, {"Between retained sites", true}});
  for (std::size_t k = 0; k < counts.size() && k < years.size(); ++k) {
    open_tag(out, "tr");
    element(out, "td", {}, years[k].title());
    number_cell(out, counts[k].pairs);
    number_cell(out, counts[k].retained);
    end_row(out);
  }
  close_table(out);
  close_tag(out, "section");
  out += '\n';
}

}  // namespace report
