#include "tables_frames.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "sites/groups.hpp"

namespace proxscreen_r {

namespace {

// A data frame put together column by column.
class Frame {
 public:
  explicit Frame(R_xlen_t rows) : rows_(rows) {}
  void add(const char* name, SEXP column) {
    names_.push_back(name);
    columns_.push_back(column);
  }
  Rcpp::List done() const {
    Rcpp::List frame(columns_.size());
    for (std::size_t k = 0; k < columns_.size(); ++k) frame[static_cast<R_xlen_t>(k)] = columns_[k];
    frame.attr("names") = Rcpp::wrap(names_);
    frame.attr("class") = "data.frame";
    frame.attr("row.names") = Rcpp::IntegerVector::create(NA_INTEGER, static_cast<int>(-rows_));
    return frame;
  }

 private:
  R_xlen_t rows_;
  std::vector<std::string> names_;
  std::vector<Rcpp::RObject> columns_;
};

// Texts of the tables, each made once as R's text and shared by every row
// that shows it.
Rcpp::CharacterVector texts(const std::vector<std::string>& strings) {
  Rcpp::CharacterVector out(strings.size());
  for (std::size_t k = 0; k < strings.size(); ++k) out[static_cast<R_xlen_t>(k)] = Rcpp::String(strings[k], CE_UTF8);
  return out;
}

SEXP elt(const Rcpp::CharacterVector& v, R_xlen_t k) { return STRING_ELT(v, k); }

// A count of the tables as an integer, or NA; a column of counts beyond
// R's integers holds reals.
SEXP counts_column(const std::vector<std::int64_t>& values, const std::vector<bool>& missing) {
  bool fits = true;
  for (const std::int64_t v : values) fits = fits && v > std::numeric_limits<int>::min() && v <= INT32_MAX;
  if (fits) {
    Rcpp::IntegerVector out(values.size());
    for (std::size_t k = 0; k < values.size(); ++k) out[k] = missing[k] ? NA_INTEGER : static_cast<int>(values[k]);
    return out;
  }
  Rcpp::NumericVector out(values.size());
  for (std::size_t k = 0; k < values.size(); ++k) out[k] = missing[k] ? NA_REAL : static_cast<double>(values[k]);
  return out;
}

// What leads every row of a block: year, year_index and block.
struct BlockColumns {
  Rcpp::CharacterVector year;
  Rcpp::IntegerVector year_index, block;
  BlockColumns(R_xlen_t rows) : year(rows), year_index(rows), block(rows) {}
  void set(R_xlen_t row, const tables::CollectedBlock& b, SEXP year_text) {
    SET_STRING_ELT(year, row, year_text);
    year_index[row] = b.year;
    block[row] = b.block;
  }
  void add_to(Frame& f) const {
    f.add("year", year);
    f.add("year_index", year_index);
    f.add("block", block);
  }
};

Rcpp::CharacterVector year_texts(const tables::CollectedTables& t) {
  std::vector<std::string> years;
  for (const tables::CollectedBlock& b : t.blocks) years.push_back(b.year_name);
  return texts(years);
}

// The columns of the locations table from `elimination_order` to
// `y_com`, which the screening decides.
struct ScreeningColumns {
  Rcpp::CharacterVector status, reason;
  Rcpp::IntegerVector elimination_order, empty_cells, decided_g_com, decided_l_com, decided_y_com;
  std::vector<std::int64_t> g_com, l_com, y_com;
  explicit ScreeningColumns(R_xlen_t n)
      : status(n), reason(n), elimination_order(n), empty_cells(n), decided_g_com(n), decided_l_com(n),
        decided_y_com(n), g_com(n), l_com(n), y_com(n) {}

  void set(R_xlen_t row, const tables::LocationRow& l, const Rcpp::CharacterVector& reasons) {
    static const Rcpp::CharacterVector kStatus =
        Rcpp::CharacterVector::create("no_comparisons", "eliminated", "retained");
    SET_STRING_ELT(status, row, elt(kStatus, l.status > 0 ? 2 : l.status + 1));
    const bool taken = l.elimination_order > 0;
    const bool decided = taken && l.decided_known;
    elimination_order[row] = taken ? l.elimination_order : NA_INTEGER;
    empty_cells[row] = taken ? l.empty_cells : NA_INTEGER;
    decided_g_com[row] = decided ? l.decided_g_com : NA_INTEGER;
    decided_l_com[row] = decided ? l.decided_l_com : NA_INTEGER;
    decided_y_com[row] = decided ? l.decided_y_com : NA_INTEGER;
    SET_STRING_ELT(reason, row, l.reason < 0 ? NA_STRING : elt(reasons, l.reason));
    const auto k = static_cast<std::size_t>(row);
    g_com[k] = l.g_com;
    l_com[k] = l.l_com;
    y_com[k] = l.y_com;
  }
  void add_to(Frame& f) const {
    const std::vector<bool> none(g_com.size(), false);
    f.add("status", status);
    f.add("elimination_order", elimination_order);
    f.add("empty_cells", empty_cells);
    f.add("decided_g_com", decided_g_com);
    f.add("decided_l_com", decided_l_com);
    f.add("decided_y_com", decided_y_com);
    f.add("reason", reason);
    f.add("g_com", counts_column(g_com, none));
    f.add("l_com", counts_column(l_com, none));
    f.add("y_com", counts_column(y_com, none));
  }
};

// The columns after y_com: the location's own cell, its partners, its
// label and its group.
struct RelationColumns {
  Rcpp::IntegerVector years_tested, partners, nearest, group;
  Rcpp::NumericVector own_r, mean_value, min_value, max_value;
  Rcpp::CharacterVector nearest_name, label;
  explicit RelationColumns(R_xlen_t n)
      : years_tested(n), partners(n), nearest(n), group(n), own_r(n), mean_value(n), min_value(n), max_value(n),
        nearest_name(n), label(n) {}

  void set(R_xlen_t row, const tables::LocationRow& l, const Rcpp::CharacterVector& names,
           const Rcpp::CharacterVector& labels) {
    years_tested[row] = l.years_tested;
    own_r[row] = l.years_tested == 0 ? NA_REAL : l.own_r;
    const tables::Partners& p = l.partners;
    partners[row] = p.count;
    mean_value[row] = p.count == 0 ? NA_REAL : p.mean();
    const bool near = p.nearest > 0;
    min_value[row] = near ? p.min : NA_REAL;
    max_value[row] = near ? p.max : NA_REAL;
    nearest[row] = near ? p.nearest : NA_INTEGER;
    SET_STRING_ELT(nearest_name, row, near ? elt(names, p.nearest - 1) : NA_STRING);
    SET_STRING_ELT(label, row, l.label < 0 ? NA_STRING : elt(labels, l.label));
    group[row] = l.group > 0 ? l.group : NA_INTEGER;
  }
  void add_to(Frame& f) const {
    f.add("years_tested", years_tested);
    f.add("own_r", own_r);
    f.add("partners", partners);
    f.add("mean_value", mean_value);
    f.add("min_value", min_value);
    f.add("max_value", max_value);
    f.add("nearest", nearest);
    f.add("nearest_name", nearest_name);
    f.add("label", label);
    f.add("group", group);
  }
};

Rcpp::List locations_frame(const tables::CollectedTables& t, const Rcpp::CharacterVector& names,
                           const Rcpp::CharacterVector& years) {
  const std::int32_t L = t.dims.maxl;
  const auto n = static_cast<R_xlen_t>(t.blocks.size()) * L;
  BlockColumns lead(n);
  Rcpp::IntegerVector loc(n);
  Rcpp::CharacterVector loc_name(n);
  ScreeningColumns screening(n);
  RelationColumns relations(n);
  const Rcpp::CharacterVector reasons = texts(t.reasons);
  R_xlen_t row = 0;
  for (std::size_t b = 0; b < t.blocks.size(); ++b) {
    const tables::CollectedBlock& block = t.blocks[b];
    const Rcpp::CharacterVector labels = texts(block.labels);
    for (std::int32_t k = 1; k <= L; ++k, ++row) {
      const tables::LocationRow& l = block.locations[static_cast<std::size_t>(k - 1)];
      lead.set(row, block, elt(years, static_cast<R_xlen_t>(b)));
      loc[row] = k;
      SET_STRING_ELT(loc_name, row, elt(names, k - 1));
      screening.set(row, l, reasons);
      relations.set(row, l, names, labels);
    }
  }
  Frame f(n);
  lead.add_to(f);
  f.add("loc", loc);
  f.add("loc_name", loc_name);
  screening.add_to(f);
  relations.add_to(f);
  return f.done();
}

// The rows of the drop order (`steps`) or of the network proposed.
Rcpp::List cover_frame(const tables::CollectedTables& t, const Rcpp::CharacterVector& names,
                       const std::vector<sites::CoverRow>& rows, bool steps) {
  const auto n = static_cast<R_xlen_t>(rows.size());
  BlockColumns lead(n);
  Rcpp::IntegerVector step(n), loc(n), nearest(n), n_genotypes(n), n_years(n), similar(n), sites_kept(n);
  Rcpp::CharacterVector loc_name(n), nearest_name(n);
  Rcpp::NumericVector r(n), r_low(n), r_high(n), coverage(n), smallest_cover(n);
  const Rcpp::CharacterVector last_year = texts({t.blocks.empty() ? std::string() : t.blocks.back().year_name});
  for (R_xlen_t k = 0; k < n; ++k) {
    const sites::CoverRow& c = rows[static_cast<std::size_t>(k)];
    lead.set(k, t.blocks.back(), elt(last_year, 0));
    step[k] = c.step;
    loc[k] = c.site;
    SET_STRING_ELT(loc_name, k, elt(names, c.site - 1));
    const bool near = c.nearest > 0;
    nearest[k] = near ? c.nearest : NA_INTEGER;
    SET_STRING_ELT(nearest_name, k, near ? elt(names, c.nearest - 1) : NA_STRING);
    r[k] = near ? na_for_nan(c.evidence.r) : NA_REAL;
    r_low[k] = near ? na_for_nan(c.evidence.interval.low) : NA_REAL;
    r_high[k] = near ? na_for_nan(c.evidence.interval.high) : NA_REAL;
    n_genotypes[k] = near ? c.evidence.n : NA_INTEGER;
    n_years[k] = near ? c.evidence.y : NA_INTEGER;
    similar[k] = c.similar ? 1 : 0;
    coverage[k] = na_for_nan(c.coverage);
    smallest_cover[k] = na_for_nan(c.smallest_cover);
    sites_kept[k] = tables::sites_kept(*t.decision, c, steps);
  }
  Frame f(n);
  lead.add_to(f);
  if (steps) f.add("step", step);
  f.add("loc", loc);
  f.add("loc_name", loc_name);
  f.add("nearest", nearest);
  f.add("nearest_name", nearest_name);
  f.add("r", r);
  f.add("r_low", r_low);
  f.add("r_high", r_high);
  f.add("n_genotypes", n_genotypes);
  f.add("n_years", n_years);
  f.add("similar", similar);
  f.add("coverage", coverage);
  f.add("smallest_cover", smallest_cover);
  f.add("sites_kept", sites_kept);
  return f.done();
}

// How a group stands on its weakest evidence, on every site's row.
struct GroupColumns {
  Rcpp::IntegerVector pairs, compared, fewest_years, most_years, weakest_loc1, weakest_loc2;
  Rcpp::LogicalVector one_year;
  Rcpp::NumericVector weakest_value, weakest_r_low, weakest_r_high;
  Rcpp::IntegerVector same, within, split, absent;
  explicit GroupColumns(R_xlen_t n)
      : pairs(n), compared(n), fewest_years(n), most_years(n), weakest_loc1(n), weakest_loc2(n), one_year(n),
        weakest_value(n), weakest_r_low(n), weakest_r_high(n), same(n), within(n), split(n), absent(n) {}
  void set(R_xlen_t row, const sites::SiteGroup& g) {
    const sites::GroupEvidence& e = g.evidence;
    const bool weakest = e.loc1 > 0;
    pairs[row] = e.pairs;
    compared[row] = e.compared;
    fewest_years[row] = e.compared > 0 ? e.fewest_years : NA_INTEGER;
    most_years[row] = e.compared > 0 ? e.most_years : NA_INTEGER;
    one_year[row] = e.one_year();
    weakest_loc1[row] = weakest ? e.loc1 : NA_INTEGER;
    weakest_loc2[row] = weakest ? e.loc2 : NA_INTEGER;
    weakest_value[row] = weakest ? na_for_nan(e.value) : NA_REAL;
    weakest_r_low[row] = weakest ? na_for_nan(e.weakest.interval.low) : NA_REAL;
    weakest_r_high[row] = weakest ? na_for_nan(e.weakest.interval.high) : NA_REAL;
    same[row] = g.count(sites::Standing::Same);
    within[row] = g.count(sites::Standing::Within);
    split[row] = g.count(sites::Standing::Split);
    absent[row] = g.count(sites::Standing::Absent);
  }
  void add_to(Frame& f) const {
    f.add("group_pairs", pairs);
    f.add("compared", compared);
    f.add("fewest_years", fewest_years);
    f.add("most_years", most_years);
    f.add("one_year", one_year);
    f.add("weakest_loc1", weakest_loc1);
    f.add("weakest_loc2", weakest_loc2);
    f.add("weakest_value", weakest_value);
    f.add("weakest_r_low", weakest_r_low);
    f.add("weakest_r_high", weakest_r_high);
    f.add("blocks_same", same);
    f.add("blocks_within", within);
    f.add("blocks_split", split);
    f.add("blocks_absent", absent);
  }
};

// A row for each site of each group of the last block, with its nearest
// neighbour there and its group's evidence and history.
Rcpp::List groups_frame(const tables::CollectedTables& t, const Rcpp::CharacterVector& names) {
  R_xlen_t n = 0;
  for (const sites::SiteGroup& g : t.groups) n += static_cast<R_xlen_t>(g.sites.size());
  Rcpp::IntegerVector group(n), loc(n), nearest(n), near_genotypes(n), near_years(n);
  Rcpp::CharacterVector loc_name(n), nearest_name(n);
  Rcpp::NumericVector nearest_value(n);
  GroupColumns evidence(n);
  R_xlen_t row = 0;
  for (std::size_t g = 0; g < t.groups.size(); ++g) {
    for (const sites::GroupSite& s : t.groups[g].sites) {
      group[row] = static_cast<int>(g + 1);
      loc[row] = s.location;
      SET_STRING_ELT(loc_name, row, elt(names, s.location - 1));
      const bool near = s.nearest.location > 0;
      nearest[row] = near ? s.nearest.location : NA_INTEGER;
      SET_STRING_ELT(nearest_name, row, near ? elt(names, s.nearest.location - 1) : NA_STRING);
      nearest_value[row] = near ? s.nearest.value : NA_REAL;
      near_genotypes[row] = near ? s.nearest.n_genotypes : NA_INTEGER;
      near_years[row] = near ? s.nearest.n_years : NA_INTEGER;
      evidence.set(row++, t.groups[g]);
    }
  }
  Frame f(n);
  f.add("group", group);
  f.add("loc", loc);
  f.add("loc_name", loc_name);
  f.add("nearest", nearest);
  f.add("nearest_name", nearest_name);
  f.add("nearest_value", nearest_value);
  f.add("nearest_n_genotypes", near_genotypes);
  f.add("nearest_n_years", near_years);
  evidence.add_to(f);
  return f.done();
}

// A row for each block: its place, year, and what its screening and the
// evidence left.
Rcpp::List blocks_frame(const tables::CollectedTables& t, const Rcpp::CharacterVector& years) {
  const auto n = static_cast<R_xlen_t>(t.blocks.size());
  BlockColumns lead(n);
  Rcpp::IntegerVector retained(n), eliminated(n), no_comparisons(n), similar(n), groups(n);
  const std::size_t cells = static_cast<std::size_t>(t.dims.maxl) * static_cast<std::size_t>(t.dims.maxl - 1) / 2;
  for (R_xlen_t b = 0; b < n; ++b) {
    const tables::CollectedBlock& block = t.blocks[static_cast<std::size_t>(b)];
    lead.set(b, block, elt(years, b));
    int kept = 0, taken = 0, none = 0, most = 0;
    for (const tables::LocationRow& l : block.locations) {
      kept += l.status > 0 ? 1 : 0;
      taken += l.status == 0 ? 1 : 0;
      none += l.status < 0 ? 1 : 0;
      most = std::max(most, l.group);
    }
    int pairs = 0;
    for (std::size_t c = static_cast<std::size_t>(b) * cells; c < static_cast<std::size_t>(b + 1) * cells; ++c)
      pairs += t.pairs.similar[c] == 1 ? 1 : 0;
    retained[b] = kept;
    eliminated[b] = taken;
    no_comparisons[b] = none;
    similar[b] = pairs;
    groups[b] = most;
  }
  Frame f(n);
  lead.add_to(f);
  f.add("retained", retained);
  f.add("eliminated", eliminated);
  f.add("no_comparisons", no_comparisons);
  f.add("similar_pairs", similar);
  f.add("groups", groups);
  return f.done();
}

// Each block's retained locations and the leaf order of their clustering
// (positions into them, from 1).
Rcpp::List leaf_orders(const tables::CollectedTables& t) {
  Rcpp::List out(t.blocks.size());
  for (std::size_t b = 0; b < t.blocks.size(); ++b) {
    Rcpp::IntegerVector leaves(t.blocks[b].leaves.size());
    for (std::size_t k = 0; k < t.blocks[b].leaves.size(); ++k) leaves[k] = t.blocks[b].leaves[k] + 1;
    out[static_cast<R_xlen_t>(b)] = leaves;
  }
  return out;
}

}  // namespace

Rcpp::List tables_list(const tables::CollectedTables& t, const Rcpp::RObject& pairs) {
  const Rcpp::CharacterVector names = texts(t.names);
  const Rcpp::CharacterVector years = year_texts(t);
  Rcpp::List out;
  out["title"] = Rcpp::String(t.title, CE_UTF8);
  out["measure"] = t.sed ? "sed" : "r";
  out["correlations"] = t.correlations;
  out["judged"] = t.judged;
  out["dims"] = Rcpp::IntegerVector::create(Rcpp::Named("years") = t.dims.maxy,
                                            Rcpp::Named("locations") = t.dims.maxl,
                                            Rcpp::Named("genotypes") = t.dims.maxg);
  out["names"] = names;
  out["blocks"] = blocks_frame(t, years);
  out["pairs"] = pairs;
  out["locations"] = locations_frame(t, names, years);
  out["leaves"] = leaf_orders(t);
  const bool decided = t.decision.has_value() && !t.blocks.empty();
  out["drop_order"] = cover_frame(t, names, decided ? t.decision->order : std::vector<sites::CoverRow>{}, true);
  out["no_drop_order"] = decided ? Rcpp::String(t.decision->no_order, CE_UTF8) : Rcpp::String("the job has no blocks");
  if (decided && t.decision->kept) {
    out["keep"] = cover_frame(t, names, t.decision->keep, false);
    out["kept"] = Rcpp::wrap(*t.decision->kept);
  }
  out["groups"] = groups_frame(t, names);
  return out;
}

}  // namespace proxscreen_r
