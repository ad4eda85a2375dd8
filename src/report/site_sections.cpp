#include "report/site_sections.hpp"

#include <cmath>

#include "report/html.hpp"
#include "report/text.hpp"

namespace report {

namespace {

// At most this many close pairs are listed; the page says how many there are.
constexpr std::size_t kMaxPairsListed = 500;

// A value as the tables show it: r with three decimals, SED with four digits.
void append_value(std::string& out, double v, bool sed) {
  if (sed)
    append_general(out, v, 4);
  else
    append_fixed(out, v, 3);
}

void number_cell(std::string& out, long long v) {
  std::string text;
  append_int(text, v);
  element(out, "td", {{"class", "n"}}, text);
}

void name_cell(std::string& out, const SiteNames& names, std::int32_t loc) {
  open_tag(out, "td");
  if (loc >= 1 && loc <= names.size()) names.append_html(out, loc);
  close_tag(out, "td");
}

void header_row(std::string& out, std::initializer_list<std::pair<const char*, bool>> columns) {
  open_tag(out, "thead");
  open_tag(out, "tr");
  for (const auto& [text, number] : columns) {
    if (number)
      element(out, "th", {{"class", "n"}}, text);
    else
      element(out, "th", {}, text);
  }
  close_tag(out, "tr");
  close_tag(out, "thead");
  open_tag(out, "tbody");
  out += '\n';
}

}  // namespace

std::vector<EliminationRow> elimination_rows(const screening::ScreenedYear& y) {
  std::vector<EliminationRow> rows;
  // Before the k-th elimination the retained locations were those retained
  // at the end plus the ones taken from the k-th on.
  const auto taken = static_cast<std::int32_t>(y.eliminations.size());
  for (std::int32_t k = 0; k < taken; ++k) {
    const screening::Elimination& e = y.eliminations[static_cast<std::size_t>(k)];
    EliminationRow r{e.location, k + 1, e.g_com, e.l_com, e.y_com, e.empty_cells, "empty cells: y_com "};
    append_int(r.reason, e.y_com);
    r.reason += " below the ";
    append_int(r.reason, y.retained + taken - k - 1);
    r.reason += " other locations then retained";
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
  header_row(out, {{"Order", true}, {"Location", true}, {"Name", false}, {"Empty cells", true}, {"g_com", true},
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
    close_tag(out, "tr");
    out += '\n';
  }
  close_tag(out, "tbody");
  close_tag(out, "table");
  out += '\n';
}

void append_groups(std::string& out, std::span<const KeptYear> years, const SiteNames& names) {
  bool any = false;
  for (const KeptYear& y : years) any = any || !y.groups.empty();
  if (!any) return;
  open_tag(out, "section", {{"id", "groups"}});
  element(out, "h2", {}, "Groups of similar sites");
  open_tag(out, "ul");
  out += '\n';
  for (const KeptYear& y : years) {
    for (const std::vector<std::int32_t>& group : y.groups) {
      open_tag(out, "li");
      append_escaped(out, y.title());
      out += ": ";
      for (std::size_t k = 0; k < group.size(); ++k) {
        if (k > 0) out += ", ";
        open_tag(out, "span", {{"data-loc", group[k]}});
        names.append_html(out, group[k]);
        close_tag(out, "span");
      }
      close_tag(out, "li");
      out += '\n';
    }
  }
  close_tag(out, "ul");
  close_tag(out, "section");
  out += '\n';
}

void append_close_pairs(std::string& out, std::span<const ClosePair> pairs, std::span<const KeptYear> years,
                        bool sed, const SiteNames& names) {
  open_tag(out, "section", {{"id", "close-pairs"}});
  out += '\n';
  element(out, "h2", {}, "Pairs of locations that stay close");
  std::string text =
      "Candidates for redundant test sites: pairs of locations that are close in every year in which both were "
      "retained, and that were retained together in at least ";
  append_int(text, ClosePairs::kMinYears);
  text += " years. Close means ";
  if (sed) {
    text += "an SED at most the year's 10th percentile of the SEDs between distinct retained locations (linear "
            "interpolation between order statistics); an empty cell is never close. The thresholds:";
  } else {
    text += "r at least ";
    append_fixed(text, ClosePairs::kMinR, 1);
    text += "; an empty cell is never close.";
  }
  element(out, "p", {}, text);
  out += '\n';
  if (sed) {
    open_tag(out, "table", {{"class", "thresholds"}});
    header_row(out, {{"Year", false}, {"SED at most", true}});
    for (const KeptYear& y : years) {
      open_tag(out, "tr");
      element(out, "td", {}, y.title());
      std::string t;
      if (std::isnan(y.threshold))
        t = "no SEDs";
      else
        append_general(t, y.threshold, 4);
      element(out, "td", {{"class", "n"}}, t);
      close_tag(out, "tr");
      out += '\n';
    }
    close_tag(out, "tbody");
    close_tag(out, "table");
    out += '\n';
  }
  if (pairs.empty()) {
    open_tag(out, "p");
    element(out, "strong", {}, "No pair");
    out += " meets the rule.";
    close_tag(out, "p");
    out += '\n';
    close_tag(out, "section");
    out += '\n';
    return;
  }
  text.clear();
  append_int(text, static_cast<long long>(pairs.size()));
  text += pairs.size() == 1 ? " pair meets" : " pairs meet";
  text += " the rule";
  if (pairs.size() > kMaxPairsListed) {
    text += "; the first ";
    append_int(text, static_cast<long long>(kMaxPairsListed));
    text += " are listed";
  }
  text += ", most years together first, then the closest.";
  element(out, "p", {}, text);
  out += '\n';
  open_tag(out, "table", {{"class", "pairs"}});
  header_row(out, {{"Location", true}, {"Name", false}, {"Location", true}, {"Name", false}, {"Years together", true},
                   {sed ? "Mean SED" : "Mean r", true}});
  for (std::size_t k = 0; k < pairs.size() && k < kMaxPairsListed; ++k) {
    const ClosePair& p = pairs[k];
    open_tag(out, "tr");
    for (const std::int32_t loc : {p.loc1, p.loc2}) {
      std::string number;
      append_int(number, loc);
      element(out, "td", {{"class", "n"}, {"data-loc", loc}}, number);
      open_tag(out, "td", {{"data-loc", loc}});
      names.append_html(out, loc);
      close_tag(out, "td");
    }
    number_cell(out, p.years);
    std::string mean;
    append_value(mean, p.mean, sed);
    element(out, "td", {{"class", "n"}}, mean);
    close_tag(out, "tr");
    out += '\n';
  }
  close_tag(out, "tbody");
  close_tag(out, "table");
  out += '\n';
  close_tag(out, "section");
  out += '\n';
}

}  // namespace report
