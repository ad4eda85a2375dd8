#include "prepare/trials.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <numeric>
#include <string_view>
#include <unordered_map>

#include "record/record_error.hpp"
#include "record/text.hpp"

namespace prepare {

namespace {

using record::Fault;
using record::RecordError;
using record::Role;

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// The names of one table (years, locations, trials or genotypes) by first
// appearance. Long tables repeat a name row after row, and list the
// genotypes of each trial in the same order as the last: the last name
// found is tried first, then the one that followed it last time.
class NameIndex {
 public:
  explicit NameIndex(std::vector<std::string>& names) : names_(names) {}

  // The name's number, and whether it is new.
  std::uint32_t find_or_add(std::string_view text, bool& added) {
    added = false;
    if (last_ < names_.size() && names_[last_] == text) return last_;
    const std::uint32_t next = last_ < follows_.size() ? follows_[last_] : kNone;
    if (next != kNone && names_[next] == text) return found(next);
    const auto it = index_.find(text);
    if (it != index_.end()) return found(it->second);
    added = true;
    const auto n = static_cast<std::uint32_t>(names_.size());
    names_.emplace_back(text);
    index_.emplace(names_.back(), n);
    follows_.push_back(kNone);
    return found(n);
  }

 private:
  static constexpr std::uint32_t kNone = static_cast<std::uint32_t>(-1);

  std::uint32_t found(std::uint32_t n) {
    if (last_ < follows_.size()) follows_[last_] = n;
    return last_ = n;
  }

  std::vector<std::string>& names_;
  std::unordered_map<std::string, std::uint32_t, TextHash, std::equal_to<>> index_;
  std::vector<std::uint32_t> follows_;  // the name found after each, last time
  std::uint32_t last_ = kNone;
};

bool valid_utf8(std::string_view text) {
  while (!text.empty()) {
    if (static_cast<unsigned char>(text.front()) < 0x80) {
      text.remove_prefix(1);
      continue;
    }
    const std::size_t n = record::utf8_length(text);
    if (n == 0) return false;
    text.remove_prefix(n);
  }
  return true;
}

std::string column_named(const Columns& columns, std::size_t field) {
  return "column \"" + record::shown_text(columns.header[field]) + '"';
}

// The table's facts a row is read with.
struct RowContext {
  const Columns& columns;
  const CsvDialect& dialect;
  const std::string& file;
};

[[noreturn]] void fail(const RowContext& c, std::int64_t line, Fault fault, std::string_view text,
                       const std::string& detail) {
  throw RecordError(fault, Role::Table, c.file, line, text, detail);
}

// A row with as many fields as the header, or more that are all empty.
void check_length(const RowContext& c, const CsvRow& row) {
  const std::size_t want = c.columns.header.size();
  if (row.fields.size() < want) {
    fail(c, row.line, Fault::MissingField, {},
         column_named(c.columns, row.fields.size()) + " is missing: the row has " + std::to_string(row.fields.size()) +
             " fields and the header " + std::to_string(want));
  }
  for (std::size_t k = want; k < row.fields.size(); ++k) {
    if (row.fields[k].empty()) continue;
    fail(c, row.line, Fault::Unreadable, row.fields[k],
         "field " + std::to_string(k + 1) + " of a row whose header has " + std::to_string(want) +
             "; a field that holds the delimiter is quoted");
  }
}

// A year, location, trial or genotype: any text that is not empty.
std::string_view name_field(const RowContext& c, const CsvRow& row, Column column) {
  const std::size_t at = c.columns[column];
  const std::string_view text = row.fields[at];
  if (text.empty()) {
    fail(c, row.line, Fault::MissingField, {},
         column_named(c.columns, at) + " is empty; every row names its " + std::string(column_word(column)));
  }
  return text;
}

void check_new_name(const RowContext& c, const CsvRow& row, Column column, std::string_view text) {
  if (valid_utf8(text)) return;
  fail(c, row.line, Fault::Unreadable, text,
       column_named(c.columns, c.columns[column]) + ": not UTF-8 text; save the table as UTF-8");
}

// The value of a row, or false when it is missing.
bool value_field(const RowContext& c, const CsvRow& row, double& value) {
  const std::size_t at = c.columns[Column::Value];
  const std::string_view text = row.fields[at];
  switch (read_value(text, c.dialect, value)) {
    case ValueText::Number: return true;
    case ValueText::Missing: return false;
    case ValueText::OutOfRange:
      fail(c, row.line, Fault::OutOfRange, text, column_named(c.columns, at) + ": beyond the range of a 64-bit real");
    case ValueText::NotANumber: break;
  }
  const std::string form = c.dialect.decimal_comma ? "with a point or a decimal comma, such as -5.42, 5,42, .5 or 1e3"
                                                   : "with a point, such as -5.42, .5 or 1e3";
  fail(c, row.line, Fault::Unreadable, text,
       column_named(c.columns, at) + ": a value is a number " + form + ", or empty, NA, NaN or . where it is missing");
}

// The trials of a table by (year, location, trial text) in the order they
// first appear.
class TrialIndex {
 public:
  explicit TrialIndex(std::vector<Trial>& trials) : trials_(trials) {}
  std::uint32_t find_or_add(std::uint32_t year, std::uint32_t location, std::uint32_t trial) {
    const Key key{year, location, trial};
    if (!trials_.empty() && key == last_key_) return last_;
    last_key_ = key;
    const auto [it, added] = index_.emplace(key, static_cast<std::uint32_t>(trials_.size()));
    if (added) trials_.push_back({year, location});
    return last_ = it->second;
  }

 private:
  struct Key {
    std::uint32_t year, location, trial;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const {
      const std::uint64_t a = (std::uint64_t{k.year} << 32) ^ k.location;
      return std::hash<std::uint64_t>{}(a * 0x9E3779B97F4A7C15u ^ k.trial);
    }
  };
  std::vector<Trial>& trials_;
  std::unordered_map<Key, std::uint32_t, KeyHash> index_;
  Key last_key_{};
  std::uint32_t last_ = 0;
};

// Every name table of the table being read.
struct Indexes {
  NameIndex years, locations, genotypes, trial_texts;
  TrialIndex trials;
};

std::uint32_t number_of(const RowContext& c, const CsvRow& row, Column column, NameIndex& index) {
  const std::string_view text = name_field(c, row, column);
  bool added = false;
  const std::uint32_t n = index.find_or_add(text, added);
  if (added) check_new_name(c, row, column, text);
  return n;
}

void read_row(const RowContext& c, const CsvRow& row, Indexes& ix, TrialTable& table) {
  check_length(c, row);
  ++table.rows;
  const std::uint32_t year = number_of(c, row, Column::Year, ix.years);
  const std::uint32_t location = number_of(c, row, Column::Location, ix.locations);
  const std::uint32_t trial_text = c.columns.has(Column::Trial) ? number_of(c, row, Column::Trial, ix.trial_texts) : 0;
  const std::uint32_t genotype = number_of(c, row, Column::Genotype, ix.genotypes);
  const std::uint32_t trial = ix.trials.find_or_add(year, location, trial_text);
  double value = 0;
  if (value_field(c, row, value)) {
    if (year >= table.observations.size()) table.observations.resize(year + 1);
    table.observations[year].push_back({trial, genotype, value});
  } else {
    ++table.missing;
  }
}

// Digits with an optional sign.
bool is_integer(std::string_view s) {
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) s.remove_prefix(1);
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// a < b for two integers as text, of any length.
bool integer_less(std::string_view a, std::string_view b) {
  auto split = [](std::string_view s, bool& negative) {
    negative = s.front() == '-';
    if (s.front() == '+' || s.front() == '-') s.remove_prefix(1);
    s.remove_prefix(std::min(s.find_first_not_of('0'), s.size()));
    return s;
  };
  bool na = false, nb = false;
  const std::string_view ma = split(a, na), mb = split(b, nb);
  if (ma.empty() && mb.empty()) return false;  // +0, -0 and 0 are one value
  if (ma.empty()) return !nb;  // 0 < b for b above 0
  if (mb.empty()) return na;   // a < 0
  if (na != nb) return na;
  const bool magnitude_less = ma.size() != mb.size() ? ma.size() < mb.size() : ma < mb;
  const bool magnitude_more = ma.size() != mb.size() ? ma.size() > mb.size() : ma > mb;
  return na ? magnitude_more : magnitude_less;
}

// Puts the years in the job's order and numbers the trials' years by it.
void order_years(TrialTable& table) {
  const std::vector<std::uint32_t> order = year_order(table.years);
  std::vector<std::uint32_t> position(order.size());
  std::vector<std::string> years(order.size());
  for (std::size_t k = 0; k < order.size(); ++k) {
    position[order[k]] = static_cast<std::uint32_t>(k);
    years[k] = std::move(table.years[order[k]]);
  }
  table.years = std::move(years);
  for (Trial& t : table.trials) t.year = position[t.year];
  // A year whose rows all lack a value has none.
  table.observations.resize(order.size());
  std::vector<std::deque<Observation>> by_year(order.size());
  for (std::size_t k = 0; k < order.size(); ++k) by_year[k] = std::move(table.observations[order[k]]);
  table.observations = std::move(by_year);
}

}  // namespace

TrialTable read_trials(CsvReader& reader, const Columns& columns) {
  TrialTable table;
  std::vector<std::string> trial_texts;
  Indexes ix{NameIndex(table.years), NameIndex(table.locations), NameIndex(table.genotypes), NameIndex(trial_texts),
             TrialIndex(table.trials)};
  const RowContext context{columns, reader.dialect(), reader.file()};
  CsvRow row;
  std::int64_t last_line = 1;
  while (reader.next(row)) {
    read_row(context, row, ix, table);
    last_line = row.line;
  }
  if (table.rows == 0) {
    throw RecordError(Fault::EndOfFile, Role::Table, reader.file(), last_line + 1, {},
                      "the table has its header and no rows; a job is prepared from one row for each plot or "
                      "genotype mean");
  }
  order_years(table);
  return table;
}

namespace {

// The number of a name of row `row` of a table of columns.
std::uint32_t column_number(const ColumnTable& t, std::int64_t row, Column column, std::string_view text,
                            NameIndex& index) {
  const std::string shown = "column \"" + record::shown_text(t.headers[static_cast<std::size_t>(column)]) + '"';
  if (text.empty()) {
    throw RecordError(Fault::MissingField, Role::Table, t.name, row, {},
                      shown + " is empty; every row names its " + std::string(column_word(column)));
  }
  bool added = false;
  const std::uint32_t n = index.find_or_add(text, added);
  if (added && !valid_utf8(text)) {
    throw RecordError(Fault::Unreadable, Role::Table, t.name, row, text, shown + ": not UTF-8 text");
  }
  return n;
}

void check_columns(const ColumnTable& t) {
  const std::size_t n = t.value.size();
  const bool trial_fits = t.trial.empty() || t.trial.size() == n;
  if (t.year.size() != n || t.location.size() != n || t.genotype.size() != n || !trial_fits) {
    throw std::logic_error("the columns of a table differ in length");
  }
}

}  // namespace

TrialTable read_trials(const ColumnTable& t) {
  check_columns(t);
  TrialTable table;
  std::vector<std::string> trial_texts;
  Indexes ix{NameIndex(table.years), NameIndex(table.locations), NameIndex(table.genotypes), NameIndex(trial_texts),
             TrialIndex(table.trials)};
  for (std::size_t k = 0; k < t.value.size(); ++k) {
    const auto row = static_cast<std::int64_t>(k + 1);
    ++table.rows;
    const std::uint32_t year = column_number(t, row, Column::Year, t.year[k], ix.years);
    const std::uint32_t location = column_number(t, row, Column::Location, t.location[k], ix.locations);
    const std::uint32_t trial_text =
        t.trial.empty() ? 0 : column_number(t, row, Column::Trial, t.trial[k], ix.trial_texts);
    const std::uint32_t genotype = column_number(t, row, Column::Genotype, t.genotype[k], ix.genotypes);
    const std::uint32_t trial = ix.trials.find_or_add(year, location, trial_text);
    const double value = t.value[k];
    if (std::isnan(value)) {
      ++table.missing;
      continue;
    }
    if (!std::isfinite(value)) {
      throw RecordError(Fault::OutOfRange, Role::Table, t.name, row, value < 0 ? "-Inf" : "Inf",
                        "column \"" + record::shown_text(t.headers[static_cast<std::size_t>(Column::Value)]) +
                            "\": a value is a finite number, or NA where it is missing");
    }
    if (year >= table.observations.size()) table.observations.resize(year + 1);
    table.observations[year].push_back({trial, genotype, value});
  }
  if (table.rows == 0) {
    throw RecordError(Fault::EndOfFile, Role::Table, t.name, 0, {},
                      "the table has no rows; a job is prepared from one row for each plot or genotype mean");
  }
  order_years(table);
  return table;
}

std::vector<std::uint32_t> year_order(std::span<const std::string> years) {
  std::vector<std::uint32_t> order(years.size());
  std::iota(order.begin(), order.end(), 0u);
  if (std::all_of(years.begin(), years.end(), [](const std::string& y) { return is_integer(y); })) {
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return integer_less(years[a], years[b]); });
  }
  return order;
}

YearMeansBuilder::YearMeansBuilder(const TrialTable& table)
    : table_(table), row_of_trial_(table.trials.size()), column_of_genotype_(table.genotypes.size()) {
  const std::size_t years = table.years.size();
  std::vector<std::uint32_t> next;
  trial_start_.assign(years + 1, 0);
  for (const Trial& t : table.trials) ++trial_start_[t.year + 1];
  std::partial_sum(trial_start_.begin(), trial_start_.end(), trial_start_.begin());
  trials_of_year_.resize(table.trials.size());
  next.assign(trial_start_.begin(), trial_start_.end() - 1);
  for (std::size_t t = 0; t < table.trials.size(); ++t) {
    trials_of_year_[next[table.trials[t].year]++] = static_cast<std::uint32_t>(t);
  }
  for (std::size_t y = 0; y < years; ++y) {
    const auto first = trials_of_year_.begin() + trial_start_[y];
    const auto last = trials_of_year_.begin() + trial_start_[y + 1];
    std::stable_sort(first, last, [&](std::uint32_t a, std::uint32_t b) {
      return table.trials[a].location < table.trials[b].location;
    });
    for (auto it = first; it != last; ++it) row_of_trial_[*it] = static_cast<std::uint32_t>(it - first);
  }
}

void YearMeansBuilder::build(std::uint32_t year, YearMeans& out) {
  const std::deque<Observation>& obs = table_.observations[year];
  const std::span<const std::uint32_t> trials(trials_of_year_.data() + trial_start_[year],
                                              trial_start_[year + 1] - trial_start_[year]);
  // The year's genotypes, numbered in the order of the table's numbers.
  constexpr std::uint32_t kNone = static_cast<std::uint32_t>(-1);
  std::fill(column_of_genotype_.begin(), column_of_genotype_.end(), kNone);
  for (const Observation& o : obs) column_of_genotype_[o.genotype] = 0;
  std::uint32_t columns = 0;
  for (std::uint32_t& c : column_of_genotype_) {
    if (c != kNone) c = columns++;
  }
  out.trials = trials.size();
  out.genotypes = columns;
  out.words = (columns + 63) / 64;
  out.location.resize(out.trials);
  for (std::size_t r = 0; r < out.trials; ++r) out.location[r] = table_.trials[trials[r]].location;
  out.means.assign(out.trials * out.genotypes, 0.0);
  replicates_.assign(out.trials * out.genotypes, 0);
  // Sums in table order, then each divided by its count.
  for (const Observation& o : obs) {
    const std::size_t cell = row_of_trial_[o.trial] * out.genotypes + column_of_genotype_[o.genotype];
    out.means[cell] += o.value;
    ++replicates_[cell];
  }
  out.present.assign(out.trials * out.words, 0);
  out.counts.assign(out.trials, 0);
  for (std::size_t r = 0; r < out.trials; ++r) {
    for (std::size_t g = 0; g < out.genotypes; ++g) {
      const std::uint32_t n = replicates_[r * out.genotypes + g];
      if (n == 0) continue;
      if (n > 1) out.means[r * out.genotypes + g] /= n;
      out.present[r * out.words + g / 64] |= std::uint64_t{1} << (g % 64);
      ++out.counts[r];
    }
  }
}

}  // namespace prepare
