#include "prepare/columns.hpp"

#include "record/text.hpp"

namespace prepare {

namespace {

constexpr std::string_view kYearNames[] = {"year", "yr", "season"};
constexpr std::string_view kLocationNames[] = {"location", "loc", "site"};
constexpr std::string_view kGenotypeNames[] = {"genotype", "gen", "geno", "entry", "variety", "cultivar", "line"};
constexpr std::string_view kValueNames[] = {"yield", "value"};

constexpr std::string_view kWords[kColumns] = {"year", "location", "genotype", "value", "trial"};
constexpr std::string_view kOptions[kColumns] = {"--year", "--location", "--genotype", "--value", "--trial"};

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string_view without_blanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool same_name(std::string_view header_name, std::string_view sought) {
  header_name = without_blanks(header_name);
  sought = without_blanks(sought);
  if (header_name.size() != sought.size()) return false;
  for (std::size_t k = 0; k < sought.size(); ++k) {
    if (lower(header_name[k]) != lower(sought[k])) return false;
  }
  return true;
}

std::string quoted(std::string_view s) { return '"' + record::shown_text(s) + '"'; }

// The header's names as a message lists them.
std::string header_names(std::span<const std::string_view> header) {
  std::string list;
  for (std::size_t k = 0; k < header.size(); ++k) {
    if (k > 0) list += ", ";
    list += quoted(header[k]);
  }
  return list;
}

// The positions of the header names that match any of `sought`.
std::vector<std::size_t> matches(std::span<const std::string_view> header, std::span<const std::string_view> sought) {
  std::vector<std::size_t> found;
  for (std::size_t k = 0; k < header.size(); ++k) {
    for (const std::string_view s : sought) {
      if (same_name(header[k], s)) {
        found.push_back(k);
        break;
      }
    }
  }
  return found;
}

// What is wrong when `found` is not exactly one column for `column`.
std::string match_problem(Column column, bool named, std::span<const std::string_view> sought,
                          const std::vector<std::size_t>& found, std::span<const std::string_view> header) {
  std::string p;
  const std::string word(column_word(column));
  if (named) {
    p = found.empty() ? "no column of the table is named " + quoted(sought.front()) + " for the " + word
                      : "more than one column of the table is named " + quoted(sought.front()) + " for the " + word;
  } else {
    std::string names;
    for (std::size_t k = 0; k < sought.size(); ++k) names += (k > 0 ? ", " : "") + std::string(sought[k]);
    p = found.empty() ? "no column of the table is named for the " + word + " (" + names + ")"
                      : "more than one column of the table could be the " + word + " (" + names + ")";
  }
  p += "; the header's names are " + header_names(header) + "; name the " + word + "'s column with " +
       std::string(column_option(column)) + " COL";
  return p;
}

}  // namespace

std::string_view column_word(Column column) { return kWords[static_cast<std::size_t>(column)]; }
std::string_view column_option(Column column) { return kOptions[static_cast<std::size_t>(column)]; }

std::span<const std::string_view> accepted_names(Column column) {
  switch (column) {
    case Column::Year: return kYearNames;
    case Column::Location: return kLocationNames;
    case Column::Genotype: return kGenotypeNames;
    case Column::Value: return kValueNames;
    case Column::Trial: break;
  }
  return {};
}

ResolvedColumns resolve_columns(std::span<const std::string_view> header, const ColumnChoice& choice) {
  ResolvedColumns r;
  r.columns.header.assign(header.begin(), header.end());
  for (std::size_t c = 0; c < kColumns; ++c) {
    const auto column = static_cast<Column>(c);
    const bool named = choice[c].has_value();
    if (!named && column == Column::Trial) continue;
    const std::string_view given = named ? std::string_view(*choice[c]) : std::string_view{};
    const std::span<const std::string_view> sought = named ? std::span<const std::string_view>(&given, 1)
                                                           : accepted_names(column);
    const std::vector<std::size_t> found = matches(header, sought);
    if (found.size() != 1) {
      r.problem = match_problem(column, named, sought, found, header);
      return r;
    }
    for (std::size_t d = 0; d < c; ++d) {
      if (r.columns.at[d] != found.front()) continue;
      r.problem = "the column " + quoted(header[found.front()]) + " cannot be both the " +
                  std::string(column_word(static_cast<Column>(d))) + " and the " + std::string(column_word(column));
      return r;
    }
    r.columns.at[c] = found.front();
  }
  return r;
}

}  // namespace prepare
