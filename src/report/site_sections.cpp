#include "report/site_sections.hpp"

#include <cmath>

#include "report/html.hpp"
#include "report/page_text.hpp"
#include "sites/closeness.hpp"
#include "sites/reasons.hpp"

namespace report {

namespace {

// At most this many close pairs and groups are listed; the page says how
// many there are.
constexpr std::size_t kMaxPairsListed = 500;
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
  if (loc >= 1 && loc <= names.size()) names.append_html(out, loc);
  close_tag(out, "td");
}

// A site's number and name, each cell marked with its data-loc.
void site_cells(std::string& out, const SiteNames& names, std::int32_t loc) {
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
  open_tag(out, "p");
  element(out, "strong", {}, none);
  out += rest;
  close_tag(out, "p");
  out += '\n';
  close_tag(out, "section");
  out += '\n';
}

// "; the first 500 are listed" when a list is cut.
void append_cut(std::string& text, std::size_t found, std::size_t listed) {
  if (found <= listed) return;
  text += "; the first ";
  append_int(text, static_cast<long long>(listed));
  text += " are listed";
}

}  // namespace

std::vector<EliminationRow> elimination_rows(const job::Snapshot& y, std::span<const record::Name> names) {
  std::vector<EliminationRow> rows;
  const auto taken = static_cast<std::int32_t>(y.eliminations.size());
  for (std::int32_t k = 0; k < taken; ++k) {
    const screening::Elimination& e = y.eliminations[static_cast<std::size_t>(k)];
    EliminationRow r{e.location, k + 1, e.g_com, e.l_com, e.y_com, e.empty_cells, {}};
    sites::append_reason(r.reason, e, names);
    rows.push_back(std::move(r));
  }
  return rows;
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
    number_cell(out, e.g_com);
    number_cell(out, e.l_com);
    number_cell(out, e.y_com);
    element(out, "td", {}, e.reason);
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
std::string groups_rule(bool sed, std::string_view last_year) {
  std::string text = "In each year the retained locations are clustered by average linkage and the tree is cut at ";
  if (sed) {
    text += "that year's SED threshold (below, with the close pairs)";
  } else {
    text += "a distance 1 - r of ";
    append_fixed(text, sites::kMaxRDistance, 1);
    text += " (r of at least ";
    append_fixed(text, sites::kMinR, 1);
    text += " on average)";
  }
  text += "; an empty cell counts as the largest distance present. Every group of two or more sites is a set of "
          "candidates for redundancy. Listed are the groups of the last year, ";
  text += last_year;
  text += ", which holds all the evidence, each site with its nearest retained neighbour and the counts behind "
          "their cell.";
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
void append_group_table(std::string& out, const sites::SiteGroup& g, bool sed, const SiteNames& names) {
  open_tag(out, "table", {{"class", "group"}});
  table_head(out, {{"Location", true}, {"Name", false}, {"Nearest", true}, {"Name", false},
                   {sed ? "SED" : "r", true}, {"n_genotypes", true}, {"n_locations", true}, {"n_years", true}});
  for (const sites::GroupSite& site : g.sites) {
    open_tag(out, "tr");
    site_cells(out, names, site.location);
    const sites::Neighbour& n = site.nearest;
    if (n.location == 0) {
      element(out, "td", {{"colspan", 6}}, "no retained neighbour with a value");
    } else {
      site_cells(out, names, n.location);
      std::string value;
      append_value(value, n.value, sed);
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
                   bool sed, const SiteNames& names) {
  if (years.empty()) return;
  open_tag(out, "section", {{"id", "groups"}});
  out += '\n';
  element(out, "h2", {}, "Groups of similar sites");
  element(out, "p", {}, groups_rule(sed, years.back().title()));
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
    append_group_table(out, g, sed, names);
  }
  close_tag(out, "section");
  out += '\n';
}

void append_close_pairs(std::string& out, std::span<const sites::ClosePair> pairs, std::span<const KeptYear> years,
                        bool sed, const SiteNames& names) {
  open_tag(out, "section", {{"id", "close-pairs"}});
  out += '\n';
  element(out, "h2", {}, "Pairs of locations that stay close");
  std::string text = "Candidates for redundant test sites.";
  for (const std::string_view sentence : sites::close_pairs_rule(sed)) {
    text += ' ';
    text += sentence;
  }
  if (sed) text += " The thresholds:";
  element(out, "p", {}, text);
  out += '\n';
  if (sed) {
    open_tag(out, "table", {{"class", "thresholds"}});
    table_head(out, {{"Year", false}, {"SED at most", true}});
    for (const KeptYear& y : years) {
      open_tag(out, "tr");
      element(out, "td", {}, y.title());
      std::string t;
      if (std::isnan(y.threshold))
        t = "no SEDs";
      else
        append_general(t, y.threshold, 4);
      element(out, "td", {{"class", "n"}}, t);
      end_row(out);
    }
    close_table(out);
  }
  if (pairs.empty()) {
    close_empty_section(out, "No pair", " meets the rule.");
    return;
  }
  text.clear();
  append_int(text, static_cast<long long>(pairs.size()));
  text += pairs.size() == 1 ? " pair meets" : " pairs meet";
  text += " the rule";
  append_cut(text, pairs.size(), kMaxPairsListed);
  text += ", most years of evidence first, then the closest.";
  element(out, "p", {}, text);
  out += '\n';
  open_tag(out, "table", {{"class", "pairs"}});
  table_head(out, {{"Location", true}, {"Name", false}, {"Location", true}, {"Name", false}, {"Years compared", true},
                   {"Blocks judged", true}, {sed ? "Mean SED" : "Mean r", true}});
  for (std::size_t k = 0; k < pairs.size() && k < kMaxPairsListed; ++k) {
    const sites::ClosePair& p = pairs[k];
    open_tag(out, "tr");
    site_cells(out, names, p.loc1);
    site_cells(out, names, p.loc2);
    number_cell(out, p.years);
    number_cell(out, p.judged);
    std::string mean;
    append_value(mean, p.mean, sed);
    element(out, "td", {{"class", "n"}}, mean);
    end_row(out);
  }
  close_table(out);
  close_tag(out, "section");
  out += '\n';
}

}  // namespace report
