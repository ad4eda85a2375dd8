#include "report/decision_section.hpp"

#include <algorithm>
#include <cmath>

#include "report/drop_order_picture.hpp"
#include "report/html.hpp"
#include "report/page_text.hpp"

namespace report {

namespace {

// At most this many similar pairs and sites dropped are named one by one;
// the CSV tables hold them all.
constexpr std::size_t kNamedDrops = 20;
// A step-by-step table longer than this starts folded.
constexpr std::size_t kOpenSteps = 30;

void append_r(std::string& out, double r) {
  if (std::isnan(r))
    out += "NA";
  else
    append_fixed(out, r, 3);
}

std::string r_text(double r) {
  std::string s;
  append_r(s, r);
  return s;
}

std::string interval_text(const sites::Interval& i) {
  if (std::isnan(i.low)) return "none";
  std::string s = "[";
  append_fixed(s, i.low, 3);
  s += ", ";
  append_fixed(s, i.high, 3);
  s += ']';
  return s;
}

std::string cover_text(double v) {
  std::string s;
  append_fixed(s, v, 4);
  return s;
}

std::string pair_attr(std::int32_t a, std::int32_t b) { return std::to_string(std::min(a, b)) + " " + std::to_string(std::max(a, b)); }

// "Name (N)" in an element that names the site.
void append_site(std::string& out, const SiteNames& names, std::int32_t loc) {
  open_tag(out, "span", {{"data-loc", loc}});
  names.append_html_numbered(out, loc);
  close_tag(out, "span");
}

// A site's number and name, each cell marked with its data-loc.
void site_cells(std::string& out, const SiteNames& names, std::int32_t loc) {
  element(out, "td", {{"class", "n"}, {"data-loc", loc}}, std::to_string(loc));
  open_tag(out, "td", {{"data-loc", loc}});
  names.append_html(out, loc);
  close_tag(out, "td");
}

void text_cell(std::string& out, std::string_view text, bool number = true) {
  if (number)
    element(out, "td", {{"class", "n"}}, text);
  else
    element(out, "td", {}, text);
}

void paragraph(std::string& out, std::string_view text, std::string_view cls = {}) {
  if (cls.empty())
    element(out, "p", {}, text);
  else
    element(out, "p", {{"class", cls}}, text);
  out += '\n';
}

// What "eliminated" means on the page, where the word first appears.
void append_eliminated_meaning(std::string& out) {
  open_tag(out, "p", {{"class", "note"}, {"id", "eliminated-meaning"}});
  element(out, "strong", {}, "Eliminated");
  out += " (dropped for missing comparisons, not for being redundant): the empty-cell screening takes a site whose "
         "cells with the others are empty, whatever its values say.";
  close_tag(out, "p");
  out += '\n';
}

// Which block the decision rests on, what "eliminated" means here, and
// whether the file's blocks are cumulative.
void append_intro(std::string& out, const DecisionInputs& in) {
  const KeptYear& y = *in.last;
  std::string text = "On the evidence of the last block, " + y.title() + " (block " + std::to_string(y.block) +
                     "), which holds the comparisons of every year: its " + std::to_string(y.retained.size()) +
                     (y.retained.size() == 1 ? " retained site" : " retained sites");
  if (y.eliminated > 0 || y.no_comparisons > 0) {
    text += "; ";
    // Where the word first appears on the page, it says what it means.
    if (y.eliminated > 0)
      text += std::to_string(y.eliminated) + " eliminated (dropped for missing comparisons, not for being redundant)";
    if (y.eliminated > 0 && y.no_comparisons > 0) text += " and ";
    if (y.no_comparisons > 0) text += std::to_string(y.no_comparisons) + " without comparisons";
    text += " there take no part in the drop order or the groups, though their pairs may be similar";
  }
  text += '.';
  paragraph(out, text);
  if (y.eliminated == 0) append_eliminated_meaning(out);
  if (!in.cumulative) {
    paragraph(out,
              "The PRX file is not cumulative: in block " + std::to_string(in.not_cumulative_from) +
                  " a count of a cell is below that of the same cell in the block before. Each block then counts "
                  "as its own year: no year's own r is known, and similar pairs are judged without leaving a year "
                  "out.",
              "warn");
  }
}

// The drop order in words: how far it goes with every dropped site similar
// to a kept one, and which sites those are.
void append_order_words(std::string& out, std::span<const sites::CoverRow> order, std::int32_t retained,
                        const SiteNames& names) {
  const std::int32_t first = first_not_similar(order);
  open_tag(out, "p", {{"id", "decision-summary"}});
  if (first == 1) {
    out += "Already the first site dropped, ";
    append_site(out, names, order.front().site);
    out += ", is not similar to any site kept: on this evidence no site is redundant. What each further drop "
           "costs is in the picture.";
    close_tag(out, "p");
    out += '\n';
    return;
  }
  const std::int32_t safe = first == 0 ? static_cast<std::int32_t>(order.size()) : first - 1;
  const sites::CoverRow& at = order[static_cast<std::size_t>(safe - 1)];
  if (safe == 1) {
    out += "One site can go, the first of the drop order: ";
    append_site(out, names, order.front().site);
    out += ", similar to a site kept when it is dropped.";
  } else {
    out += "The first " + std::to_string(safe) +
           " sites of the drop order can go, each similar to a site kept when it is dropped: ";
    for (std::int32_t k = 0; k < safe && static_cast<std::size_t>(k) < kNamedDrops; ++k) {
      if (k > 0) out += ", ";
      append_site(out, names, order[static_cast<std::size_t>(k)].site);
    }
    if (static_cast<std::size_t>(safe) > kNamedDrops) out += " and " + std::to_string(safe - kNamedDrops) + " more";
    out += '.';
  }
  out += " Keeping " + std::to_string(retained - safe) + " of " + std::to_string(retained) +
         " sites leaves a coverage of " + cover_text(at.coverage) + " and a smallest cover of " +
         cover_text(at.smallest_cover) + '.';
  if (first > 0) {
    out += " From step " + std::to_string(first) + " on (";
    append_site(out, names, order[static_cast<std::size_t>(first - 1)].site);
    out += ") the site dropped has no similar site kept.";
  }
  close_tag(out, "p");
  out += '\n';
}

// One row of a site not kept: its nearest kept site and their evidence.
void append_cover_cells(std::string& out, const sites::CoverRow& r, const SiteNames& names) {
  site_cells(out, names, r.site);
  if (r.nearest == 0) {
    element(out, "td", {{"colspan", 7}}, "compared with no kept site");
  } else {
    site_cells(out, names, r.nearest);
    text_cell(out, r_text(r.evidence.r));
    text_cell(out, interval_text(r.evidence.interval));
    number_cell(out, r.evidence.n);
    number_cell(out, r.evidence.y);
    text_cell(out, r.similar ? "yes" : "no", false);
  }
}

void append_steps(std::string& out, std::span<const sites::CoverRow> order, std::int32_t retained,
                  const SiteNames& names) {
  if (order.size() > kOpenSteps)
    open_tag(out, "details");
  else
    open_tag(out, "details", {{"open", ""}});
  element(out, "summary", {}, "The drop order step by step (" + std::to_string(order.size()) + " steps)");
  open_tag(out, "table", {{"class", "drop-order"}});
  table_head(out, {{"Step", true}, {"Dropped", true}, {"Name", false}, {"Nearest kept", true}, {"Name", false},
                   {"r", true}, {"95 % interval", true}, {"Genotypes", true}, {"Years", true}, {"Similar", false},
                   {"Sites kept", true}, {"Coverage", true}, {"Smallest cover", true}});
  for (const sites::CoverRow& r : order) {
    if (r.nearest != 0)
      open_tag(out, "tr", {{"data-step", r.step}, {"data-pair", pair_attr(r.site, r.nearest)}});
    else
      open_tag(out, "tr", {{"data-step", r.step}});
    number_cell(out, r.step);
    append_cover_cells(out, r, names);
    number_cell(out, retained - r.step);
    text_cell(out, cover_text(r.coverage));
    text_cell(out, cover_text(r.smallest_cover));
    end_row(out);
  }
  close_table(out);
  close_tag(out, "details");
  out += '\n';
}

void append_drop_order(std::string& out, const DecisionInputs& in, const SiteNames& names) {
  element(out, "h3", {}, "The drop order");
  out += '\n';
  const sites::Decision& d = *in.decision;
  if (!d.no_order.empty()) {
    paragraph(out, "No drop order: " + d.no_order + ".");
    return;
  }
  const auto retained = static_cast<std::int32_t>(d.retained.size());
  if (d.order.empty()) {
    paragraph(out, retained == 1 ? "One site is retained in the last block: there is nothing to drop."
                                 : "No site is retained in the last block: there is nothing to drop.");
    return;
  }
  std::string rule = "A network of kept sites covers each retained site with 1 when it is kept, else with the "
                     "largest r between it and a kept site (-1 when it was compared with none); the coverage is "
                     "the mean cover, the smallest cover the least. From all " +
                     std::to_string(retained) +
                     " sites, one site at a time is dropped, the one whose loss leaves the largest coverage (a tie "
                     "to the smaller g_com, then the higher number), and each step's site is named with its "
                     "nearest kept site.";
  paragraph(out, rule, "note");
  append_order_words(out, d.order, retained, names);
  append_drop_order_picture(out, d.order, retained, names);
  append_steps(out, d.order, retained, names);
}

}  // namespace

std::string similar_rule(const sites::EvidenceSettings& settings, bool correlations) {
  if (!correlations) {
    if (!settings.similar_sed) {
      return "The values are SEDs as read, which have no r: no pair is judged similar. With --similar-sed D a pair "
             "is similar when its SED is at most D and its cell holds comparisons from at least 2 years.";
    }
    std::string text = "A pair of sites is similar when its SED is at most ";
    append_general(text, *settings.similar_sed, 6);
    text += " (--similar-sed) and its cell holds comparisons from at least 2 years.";
    return text;
  }
  std::string t;
  append_general(t, settings.similar_r, 6);
  return "A pair of sites is similar when the lower end of the 95 % interval of its r is at least T = " + t +
         " (--similar-r), its cell holds comparisons from at least 2 years, and, where the PRX file is cumulative, "
         "its r stays at least T whichever one year is left out. The interval is Fisher's: z = atanh r, se = 1 / "
         "√(n − 3c) for n genotype and c location comparisons, tanh(z ± 1.96 se); a cell with n − 3c below 1 or r "
         "of ±1 has none. A pair is judged on its own cell, whether or not both sites are retained.";
}

namespace {

void append_pair_row(std::string& out, const sites::SimilarPair& p, bool correlations, const SiteNames& names) {
  open_tag(out, "tr", {{"data-pair", pair_attr(p.loc1, p.loc2)}});
  site_cells(out, names, p.loc1);
  site_cells(out, names, p.loc2);
  if (correlations) {
    text_cell(out, r_text(p.evidence.r));
    text_cell(out, interval_text(p.evidence.interval));
    number_cell(out, p.evidence.n);
    number_cell(out, p.evidence.y);
    text_cell(out, r_text(p.evidence.loo_min_r));
  } else {
    std::string sed;
    append_general(sed, p.sed, 4);
    text_cell(out, sed);
    number_cell(out, p.evidence.y);
  }
  number_cell(out, p.since);
  text_cell(out, p.retained ? "both" : "not both", false);
  end_row(out);
}

void append_similar_pairs(std::string& out, const DecisionInputs& in, const SiteNames& names) {
  element(out, "h3", {}, "Similar pairs");
  out += '\n';
  paragraph(out, similar_rule(in.settings, in.correlations), "note");
  if (!in.correlations && !in.settings.similar_sed) return;
  if (in.pair_count == 0) {
    paragraph(out, "No pair of the last block is similar.");
    return;
  }
  std::string count = std::to_string(in.pair_count) + (in.pair_count == 1 ? " pair" : " pairs") +
                      " of the last block " + (in.pair_count == 1 ? "is" : "are") + " similar, " +
                      std::to_string(in.retained_pair_count) + " of them between two retained sites";
  if (static_cast<std::int64_t>(in.pairs.size()) < in.pair_count)
    count += "; the " + std::to_string(in.pairs.size()) + " with the strongest evidence are listed (the CSV "
             "tables, --tables, hold them all)";
  count += ". “Similar since” is the first block of the run of blocks, up to the last, in which the pair is similar.";
  paragraph(out, count);
  open_tag(out, "table", {{"class", "similar"}});
  if (in.correlations)
    table_head(out, {{"Location", true}, {"Name", false}, {"Location", true}, {"Name", false}, {"r", true},
                     {"95 % interval", true}, {"Genotypes", true}, {"Years", true}, {"Least r, a year left out", true},
                     {"Similar since", true}, {"Retained", false}});
  else
    table_head(out, {{"Location", true}, {"Name", false}, {"Location", true}, {"Name", false}, {"SED", true},
                     {"Years", true}, {"Similar since", true}, {"Retained", false}});
  for (const sites::SimilarPair& p : in.pairs) append_pair_row(out, p, in.correlations, names);
  close_table(out);
}

// What a group's weakest evidence is, in words.
std::string weakest_words(const sites::GroupEvidence& e) {
  if (e.compared == 0) return "no pair of its sites was compared";
  std::string t = e.pairs == 1 ? std::string("its pair compared, over ")
                               : std::to_string(e.compared) + " of its " + std::to_string(e.pairs) + " pairs compared, over ";
  t += e.fewest_years == e.most_years ? std::to_string(e.most_years)
                                      : std::to_string(e.fewest_years) + " to " + std::to_string(e.most_years);
  t += e.most_years == 1 ? " year" : " years";
  if (e.one_year()) t += ": it rests on one year";
  else if (e.fewest_years <= 1) t += ": some of its pairs rest on one year";
  return t;
}

void append_group_row(std::string& out, std::size_t k, const sites::SiteGroup& g, bool correlations,
                      const SiteNames& names) {
  const sites::GroupEvidence& e = g.evidence;
  if (e.loc1 != 0)
    open_tag(out, "tr", {{"data-pair", pair_attr(e.loc1, e.loc2)}});
  else
    open_tag(out, "tr");
  number_cell(out, static_cast<long long>(k + 1));
  open_tag(out, "td");
  for (std::size_t s = 0; s < g.sites.size(); ++s) {
    if (s > 0) out += ", ";
    append_site(out, names, g.sites[s].location);
  }
  close_tag(out, "td");
  if (e.one_year())
    element(out, "td", {{"class", "warn"}}, weakest_words(e));
  else
    element(out, "td", {}, weakest_words(e));
  open_tag(out, "td");
  if (e.loc1 != 0) {
    append_site(out, names, e.loc1);
    out += " – ";
    append_site(out, names, e.loc2);
  }
  close_tag(out, "td");
  if (e.loc1 == 0) {
    element(out, "td", {{"colspan", 4}}, "");
  } else {
    std::string value;
    if (correlations)
      append_r(value, e.value);
    else
      append_general(value, e.value, 4);
    text_cell(out, value);
    text_cell(out, correlations ? interval_text(e.weakest.interval) : std::string("none"));
    number_cell(out, e.weakest.n);
    number_cell(out, e.weakest.y);
  }
  end_row(out);
}

void append_groups_evidence(std::string& out, const DecisionInputs& in, const SiteNames& names) {
  element(out, "h3", {}, "Groups of similar sites and their weakest evidence");
  out += '\n';
  std::string t;
  append_general(t, 1.0 - in.settings.similar_r, 6);
  paragraph(out,
            in.correlations
                ? "The retained sites of the last block clustered by average linkage on the distance 1 − r, the "
                  "distance between two groups the mean over their compared pairs; two groups without a compared "
                  "pair never merge, and merging stops at a distance above " +
                      t + " (1 − T). A group's weakest evidence is its compared pair with the lowest end of the "
                          "interval; the years are those behind its pairs."
                : "The retained sites of the last block clustered by average linkage on the SED. A group's weakest "
                  "evidence is its compared pair of the largest SED.",
            "note");
  if (in.groups.empty()) {
    paragraph(out, "No group of two or more sites in the last block.");
    return;
  }
  open_tag(out, "table", {{"class", "group-evidence"}});
  table_head(out, {{"Group", true}, {"Sites", false}, {"Evidence", false}, {"Weakest pair", false},
                   {in.correlations ? "r" : "SED", true}, {"95 % interval", true}, {"Genotypes", true},
                   {"Years", true}});
  for (std::size_t k = 0; k < in.groups.size(); ++k) append_group_row(out, k, in.groups[k], in.correlations, names);
  close_table(out);
}

void append_kept_network(std::string& out, const sites::Decision& d, const SiteNames& names) {
  element(out, "h3", {}, "The network proposed (--keep)");
  out += '\n';
  const std::size_t kept = d.kept->size();
  std::string text = std::to_string(kept) + (kept == 1 ? " site" : " sites") + " kept of " +
                     std::to_string(d.retained.size()) + " retained";
  if (!d.keep.empty())
    text += ": coverage " + cover_text(d.keep.front().coverage) + ", smallest cover " +
            cover_text(d.keep.front().smallest_cover) + ". Each site left out, with its nearest kept site:";
  else
    text += d.no_order.empty() ? ": every retained site is kept." : ".";
  paragraph(out, text);
  if (d.keep.empty()) return;
  open_tag(out, "table", {{"class", "keep"}});
  table_head(out, {{"Left out", true}, {"Name", false}, {"Nearest kept", true}, {"Name", false}, {"r", true},
                   {"95 % interval", true}, {"Genotypes", true}, {"Years", true}, {"Similar", false}});
  for (const sites::CoverRow& r : d.keep) {
    if (r.nearest != 0)
      open_tag(out, "tr", {{"data-pair", pair_attr(r.site, r.nearest)}});
    else
      open_tag(out, "tr");
    append_cover_cells(out, r, names);
    end_row(out);
  }
  close_table(out);
}

}  // namespace

void append_decision(std::string& out, const DecisionInputs& in, const SiteNames& names) {
  open_tag(out, "section", {{"id", "decision"}});
  out += '\n';
  element(out, "h2", {}, "Which sites to drop");
  out += '\n';
  if (in.decision == nullptr || in.last == nullptr || in.decision->block == 0) {
    paragraph(out, "The job has no year block: there is no evidence to decide on.");
    append_eliminated_meaning(out);
    close_tag(out, "section");
    out += '\n';
    return;
  }
  append_intro(out, in);
  append_drop_order(out, in, names);
  append_similar_pairs(out, in, names);
  append_groups_evidence(out, in, names);
  if (in.decision->kept) append_kept_network(out, *in.decision, names);
  close_tag(out, "section");
  out += '\n';
}

}  // namespace report
