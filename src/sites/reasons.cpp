#include "sites/reasons.hpp"

#include "record/text.hpp"

namespace sites {

namespace {

// The limits stand here as plain text, 132000 among them, so a change to the screening must be
// carried into these sentences by hand.
constexpr std::string_view kRule[] = {
    "Each year block is screened on its own, from the counts of that block.",
    "A location whose year-comparison marginal (y_com) in the PRX file is 0 has no comparisons in that block; every "
    "other location is retained to begin with.",
    "Then one location is taken a pass. In the first pass the marginals are those of the PRX file; after an "
    "elimination they are each location's sums of its cells with all other locations (its own cell left out), the "
    "cells of the locations already taken being cleared: n_genotypes and n_years of pairs.csv summed over the "
    "location's cells with the locations not yet eliminated.",
    "The candidates of a pass are the locations whose y_com is not 0 and at most the number of locations plus one, "
    "and whose genotype-comparison marginal (g_com) is at most 132000.",
    "The candidates are visited in the order of their numbers, and one is held at a time: a candidate takes the place "
    "of the one held when its y_com is at most the held one's and its g_com is at most the held one's as well (the "
    "first candidate is held).",
    "So the location held at the end is not always the one with the fewest year comparisons: a candidate with fewer "
    "year comparisons but more genotype comparisons than the location held when it is reached is passed over. When "
    "the location held has the fewest year comparisons, it has the fewest genotype comparisons among those that "
    "share them, and of equals it is the highest-numbered.",
    "The location held is eliminated when its y_com is below the number of retained locations less one, that is, "
    "when it has fewer year comparisons than there are other retained locations (so it has an empty cell with at "
    "least one of them). Otherwise, or when there is no candidate, the screening of the block ends.",
    "An eliminated location's row and column are cleared, the marginals are summed again, and the next pass begins.",
};

constexpr std::string_view kStatuses[] = {
    "retained: the location stays in the block's reduced matrix (EMA file, status 1).",
    "eliminated: the empty-cell screening took it (status 0); elimination_order says in which pass, decided_* hold "
    "the marginals that pass chose it on, and reason says why in words.",
    "no_comparisons: its y_com in the PRX file is 0, so it was never retained in that block (status -1).",
};

void append_int(std::string& out, std::int64_t v) { out += std::to_string(v); }

// The name of location `loc` in a table by location number - 1, without
// trailing blanks; empty where the table has none.
template <class Name>
std::string_view name_of(std::int32_t loc, std::span<const Name> names) {
  const auto k = static_cast<std::size_t>(loc - 1);
  return loc >= 1 && k < names.size() ? record::trim_blanks(names[k]) : std::string_view();
}

// "Moree (3)", or "location 3" for a blank name.
template <class Name>
void append_site(std::string& out, std::int32_t loc, std::span<const Name> names) {
  const std::string_view name = name_of(loc, names);
  if (name.empty()) {
    out += "location ";
    append_int(out, loc);
    return;
  }
  record::append_valid_utf8(out, name);
  out += " (";
  append_int(out, loc);
  out += ')';
}

void append_others(std::string& out, std::int32_t n) {
  append_int(out, n);
  out += n == 1 ? " other" : " others";
}

template <class Name>
void reason_of(std::string& out, const screening::Elimination& e, std::span<const Name> names) {
  if (e.y_com == e.fewest_y_com || e.passed_for == 0) {
    out += "fewest year comparisons (";
    append_int(out, e.y_com);
    out += ") among the candidates";
    if (e.fewest_count > 1 && e.same_counts == e.fewest_count) {
      out += ", and the same genotype comparisons (";
      append_int(out, e.g_com);
      out += ") as ";
      append_others(out, e.same_counts - 1);
      out += ", of which it is the highest-numbered";
    } else if (e.fewest_count > 1) {
      out += ", shared with ";
      append_others(out, e.fewest_count - 1);
      out += "; of those the fewest genotype comparisons (";
      append_int(out, e.g_com);
      out += ')';
      if (e.same_counts > 1) {
        out += ", the same as ";
        append_others(out, e.same_counts - 1);
        out += ", of which it is the highest-numbered";
      }
    }
    out += e.fewest_count > 1 ? "; " : ", ";
    if (e.fewest_count > 1) {
      append_int(out, e.y_com);
      out += " is ";
    }
  } else {
    out += "not the fewest year comparisons among the candidates: ";
    append_site(out, e.fewest_first, names);
    out += " had fewer (";
    append_int(out, e.fewest_y_com);
    out += ") but was passed over, its genotype comparisons being more than the ";
    append_int(out, e.passed_for_g_com);
    out += " of ";
    append_site(out, e.passed_for, names);
    out += ", held when it was reached";
    if (e.same_counts > 1) {
      out += "; of ";
      append_int(out, e.same_counts);
      out += " with the same counts it is the highest-numbered";
    }
    out += "; taken with ";
    append_int(out, e.y_com);
    out += " year comparisons, ";
  }
  if (e.was_retained) {
    out += "fewer than the ";
    append_int(out, static_cast<std::int64_t>(e.retained) - 1);
    out += " other locations then retained";
  } else {
    out += "fewer than the retained count less one (";
    append_int(out, static_cast<std::int64_t>(e.retained) - 1);
    out += "); read without year comparisons, it gained some when the marginals were summed after an earlier "
           "elimination";
  }
}

}  // namespace

void append_reason(std::string& out, const screening::Elimination& e, std::span<const record::Name> names) {
  reason_of(out, e, names);
}

void append_reason(std::string& out, const screening::Elimination& e, std::span<const std::string_view> names) {
  reason_of(out, e, names);
}

std::span<const std::string_view> elimination_rule() { return kRule; }

std::span<const std::string_view> status_meanings() { return kStatuses; }

}  // namespace sites
