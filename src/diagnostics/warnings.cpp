#include "diagnostics/warnings.hpp"

#include <algorithm>
#include <array>
#include <map>

#include "record/in_stream.hpp"
#include "record/numbers.hpp"
#include "record/record_error.hpp"
#include "record/text.hpp"

namespace diagnostics {

namespace {

using record::kNameLength;
using record::trim_blanks;

std::string quoted(std::string_view s) { return '"' + record::quote_text(s) + '"'; }

// Names longer than this many bytes show their start, cut at a letter.
constexpr std::size_t kNameShown = 60;

// A letter of the option record as a message shows it.
std::string letter_shown(char c) { return c == ' ' ? std::string("blank") : quoted(std::string_view(&c, 1)); }

// --- Option letters --------------------------------------------------------

struct OptionRule {
  std::string_view name;
  int column;
  std::string_view documented;  // the letters the echo label offers
  char decides;                 // the one letter that changes the job, or 0
  std::string_view if_lower;    // for the lower case of `decides`
  std::string_view otherwise;   // for any other undocumented letter
  char misleading = 0;          // a documented letter that does not do what it seems
  std::string_view if_misleading = {};
};

constexpr OptionRule kOptionRules[] = {
    {"WEIGHT", 6, "WU", 'W',
     "lower case is taken as not W, so the averages are unweighted (by the location comparisons); "
     "write W for weighted averages",
     "neither W nor U: taken as U, unweighted averages"},
    {"PRXTYP", 12, "RSC", 'R',
     "lower case is taken as not R, so correlations are not converted to SEDs; write R to convert them",
     "none of R, S or C: no conversion to SEDs", 'S',
     "no conversion to SEDs: only R converts correlations to SEDs, whatever the label "
     "\"SED (S) or COR (C)\" suggests"},
    {"SEDTYP", 18, "CS", 0, {},
     "neither C nor S; it decides nothing and is copied to the EMA and MAE files as it stands"},
    {"CORTYP", 24, "NZ", 'Z',
     "lower case is taken as not Z, so averaged z values are not transformed back to correlations; "
     "write Z to transform them",
     "neither N nor Z: taken as N, no back-transformation"},
};

std::optional<std::string> option_detail(const OptionRule& rule, char letter) {
  std::string_view why;
  if (rule.misleading != 0 && letter == rule.misleading) {
    why = rule.if_misleading;
  } else if (rule.documented.find(letter) != std::string_view::npos) {
    return std::nullopt;
  } else if (rule.decides != 0 && letter == rule.decides - 'A' + 'a') {
    why = rule.if_lower;
  } else {
    why = rule.otherwise;
  }
  std::string d(rule.name);
  d += " (column " + std::to_string(rule.column) + ") is " + letter_shown(letter) + ": ";
  d += why;
  return d;
}

// --- Names -----------------------------------------------------------------

std::string name_shown(std::string_view stored) {
  const std::string_view t = trim_blanks(stored);
  return t.empty() ? std::string("(blank)") : quoted_name(t);
}

// What a name longer than 8 bytes keeps, in the words of its letters, and
// the letter the cut falls inside, if it does.
std::string cut_detail(std::string_view whole) {
  const std::size_t letters = record::count_letters(whole);
  std::string d = " has " + std::to_string(letters) + " letters; only the first 8 ";
  d += letters == whole.size() ? "count: " : "bytes count: ";
  const std::size_t kept = record::whole_letters(whole, kNameLength);
  d += name_shown(whole.substr(0, kept));
  if (kept < kNameLength) {
    // The letter that begins at `kept` runs beyond the 8 bytes.
    const std::string_view rest = whole.substr(kept);
    const std::size_t all = std::max(record::utf8_length(rest), record::ill_formed_length(rest));
    const std::size_t in = kNameLength - kept;
    d += in * 2 == all ? std::string(" and half of ")
                       : " and " + std::to_string(in) + " of the " + std::to_string(all) + " bytes of ";
    d += quoted_name(whole.substr(kept, all));
  }
  return d;
}

// --- Values ----------------------------------------------------------------

// A value in a message: six significant digits, as a user reads a matrix,
// and the same text on every system ("inf", "-1.7e+308").
std::string value_shown(double v) {
  char text[32];
  return std::string(text, record::write_general(text, text + sizeof text, v, 6));
}

std::string cells_more(std::int64_t cells) {
  if (cells <= 1) return {};
  return ", and " + std::to_string(cells - 1) + (cells == 2 ? " more cell" : " more cells");
}

// --- Reporter --------------------------------------------------------------

std::string_view noun(WarningKind kind, bool one) {
  switch (kind) {
    case WarningKind::ByteOrderMark: return one ? "byte-order mark" : "byte-order marks";
    case WarningKind::DecimalComma: return one ? "row with a decimal comma" : "rows with a decimal comma";
    case WarningKind::CorrelationOutOfRange:
      return one ? "correlation outside [-1, 1]" : "correlations outside [-1, 1]";
    case WarningKind::NegativeSed: return one ? "SED below 0" : "SEDs below 0";
    case WarningKind::NotFinite: return one ? "value not finite" : "values not finite";
    case WarningKind::OptionLetter: return one ? "option letter likely misread" : "option letters likely misread";
    case WarningKind::NameCut: return one ? "name cut to 8 characters" : "names cut to 8 characters";
    case WarningKind::NameRepeated: return one ? "repeated name" : "repeated names";
    case WarningKind::NegativeCount:
      return one ? "negative count or marginal" : "negative counts or marginals";
    case WarningKind::LeftoverValues: return one ? "row with values left over" : "rows with values left over";
    case WarningKind::CellsLeftBehind: return one ? "reduced matrix" : "reduced matrices";
    case WarningKind::NamesFile: return one ? "names file" : "names files";
    case WarningKind::UnfilledValue: return one ? "value left out" : "values left out";
    case WarningKind::WrappedMarginal: return one ? "marginal beyond 32 bits" : "marginals beyond 32 bits";
    case WarningKind::NotCumulative: return one ? "block not cumulative" : "blocks not cumulative";
  }
  return one ? "case" : "cases";
}

}  // namespace

std::string_view item_word(NameTable t) {
  switch (t) {
    case NameTable::Years: return "year";
    case NameTable::Locations: return "location";
    case NameTable::Genotypes: return "genotype";
  }
  return "name";
}

std::string year_label(std::int32_t index, std::string_view name) {
  std::string label = "year " + std::to_string(index);
  const std::string_view shown = trim_blanks(name);
  if (!shown.empty()) label += " (" + record::shown_text(shown) + ')';
  return label;
}

std::string quoted_name(std::string_view text) {
  const bool cut = text.size() > kNameShown;
  const std::string_view shown = cut ? text.substr(0, record::whole_letters(text, kNameShown)) : text;
  return '"' + record::shown_text(shown) + (cut ? "...\"" : "\"");
}

Warning byte_order_mark() {
  return {WarningKind::ByteOrderMark, 0, {}, 1, "file starts with a UTF-8 byte-order mark; it is skipped"};
}

std::vector<Warning> option_warnings(const matrices::Options& letters, std::int64_t record) {
  const std::array<char, 4> in_order = {letters.weight, letters.prxtyp, letters.sedtyp, letters.cortyp};
  std::vector<Warning> found;
  for (std::size_t k = 0; k < in_order.size(); ++k) {
    const OptionRule& rule = kOptionRules[k];
    if (auto detail = option_detail(rule, in_order[k]))
      // Each option is bounded on its own: a record with two misread letters
      // says so of both, since each decides something else.
      found.push_back({WarningKind::OptionLetter, record, std::string(rule.name), 1, std::move(*detail)});
  }
  return found;
}

std::vector<Warning> name_warnings(NameTable table, std::span<const NameRecord> names) {
  const std::string_view item_name = item_word(table);
  std::vector<Warning> cut, repeated;
  // The stored name of each record, and the first entry that holds it.
  std::map<std::string, std::size_t> first_of;
  for (std::size_t k = 0; k < names.size(); ++k) {
    const std::string_view text = names[k].text;
    const std::string item = std::string(item_name) + ' ' + std::to_string(k + 1);
    std::string stored(text.substr(0, std::min(text.size(), kNameLength)));
    stored.resize(kNameLength, ' ');
    const std::string_view whole = trim_blanks(text);
    const bool was_cut = whole.size() > kNameLength;
    if (was_cut) cut.push_back({WarningKind::NameCut, names[k].record, {}, 1, item + ' ' + quoted_name(whole) + cut_detail(whole)});
    const auto [at, inserted] = first_of.emplace(stored, k);
    if (inserted) continue;
    const std::size_t j = at->second;
    const bool cut_either = was_cut || trim_blanks(names[j].text).size() > kNameLength;
    std::string d = item + ' ' + name_shown(stored) + " is the same as " + std::string(item_name) + ' ' +
                    std::to_string(j + 1);
    if (names[j].record > 0) d += " (record " + std::to_string(names[j].record) + ')';
    if (cut_either) d += " after the cut to 8 characters";
    d += "; the listings cannot tell them apart";
    repeated.push_back({WarningKind::NameRepeated, names[k].record, {}, 1, std::move(d)});
  }
  cut.insert(cut.end(), repeated.begin(), repeated.end());
  return cut;
}

std::optional<Warning> negative_counts(const CountRows& rows) {
  std::optional<Warning> found;
  std::int64_t cases = 0;
  const std::string_view words = matrices::matrix_words(rows.matrix);
  auto record_of = [&](std::size_t i) { return i < rows.row_records.size() ? rows.row_records[i] : 0; };
  std::size_t pos = 0;  // first cell of row i + 1
  for (std::size_t i = 0; i < rows.marginal.size(); ++i) {
    auto note = [&](std::string detail) {
      if (cases++ == 0) found = Warning{WarningKind::NegativeCount, record_of(i), std::string(words), 1, std::move(detail)};
    };
    const std::int32_t m = rows.marginal[i];
    if (m < 0) {
      note("negative marginal " + std::to_string(m) + " (" + std::string(matrices::marginal_name(rows.matrix)) +
           ") of location " + std::to_string(i + 1) + " in " + std::string(words) + "; counts are used as read");
    }
    for (std::size_t j = 0; j <= i && pos < rows.cells.size(); ++j, ++pos) {
      const std::int32_t c = rows.cells[pos];
      if (c >= 0) continue;
      note("negative count " + std::to_string(c) + " in cell (" + std::to_string(i + 1) + ',' + std::to_string(j + 1) +
           ") of " + std::string(words) + "; counts are used as read");
    }
  }
  if (found) found->cases = cases;
  return found;
}

std::optional<Warning> leftover_values(Matrix matrix, std::int32_t row, std::string_view left, std::int64_t record) {
  // Blanks and separators alone are no values, and a slash ends the read.
  while (!left.empty() && (record::separates_values(left.front()) || left.front() == '\r')) left.remove_prefix(1);
  left = trim_blanks(left);
  if (left.empty() || left.front() == '/') return std::nullopt;
  return Warning{WarningKind::LeftoverValues, record, {}, 1,
                 "values left over after row " + std::to_string(row) + " of " +
                     std::string(matrices::matrix_words(matrix)) + " was filled are ignored: " + quoted(left) +
                     "; each row begins on a new record, so a full square matrix gives its lower triangle"};
}

std::optional<Warning> leftover_values(const matrices::LeftOverRow& row) {
  return leftover_values(row.matrix, row.row, row.left, row.record);
}

Warning unfilled_values(const matrices::UnfilledCell& first, std::int64_t count, std::string_view year) {
  std::string d = std::string(year) + ": " + std::string(matrices::matrix_words(first.matrix)) + ", row " +
                  std::to_string(first.row) + ": ";
  if (first.column == 0) {
    d += "its marginal " + std::string(matrices::marginal_name(first.matrix));
  } else {
    d += "cell (" + std::to_string(first.row) + "," + std::to_string(first.column) + ")";
  }
  d += " has no value (" + quoted(first.text) + (first.text == "/" ? ", a slash" : ", a null value") +
       ") and counts as 0";
  if (count == 2) d += ", as does 1 more value of the block";
  if (count > 2) d += ", as do " + std::to_string(count - 1) + " more values of the block";
  d += "; write every value of a row";
  Warning w{WarningKind::UnfilledValue, first.record, {}, 1, std::move(d)};
  w.names_year = true;
  return w;
}

Warning wrapped_marginal(const screening::WrappedMarginal& first, std::span<const record::Name> locations,
                         std::int64_t record, std::int64_t count) {
  static constexpr const char* kMarginals[] = {"g_com", "l_com", "y_com"};
  const auto loc = static_cast<std::size_t>(first.location - 1);
  const auto kept = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(first.value)));
  std::string d = std::string("the marginal ") + kMarginals[first.which] + " of location " +
                  std::to_string(first.location) + " " +
                  quoted_name(loc < locations.size() ? record::trim_blanks(locations[loc]) : std::string_view()) +
                  " sums to " + std::to_string(first.value) +
                  ", beyond the 32-bit counts: the ELM listing and the MAE file hold it wrapped around (" +
                  std::to_string(kept) + "), the tables and the report its true value";
  if (count > 1) d += "; " + std::to_string(count - 1) + (count == 2 ? " more marginal does" : " more marginals do");
  return {WarningKind::WrappedMarginal, record, {}, 1, std::move(d)};
}

Warning decimal_comma(const matrices::CommaRow& row, std::string_view year) {
  const std::string_view text = row.text;
  const std::string first = record::quote_text(text.substr(0, row.comma));
  const std::string second = record::quote_text(text.substr(std::min(row.comma + 1, text.size())));
  std::string d = quoted(text);
  d += row.second_read ? " reads as the two values " + first + " and " + second
                       : " reads as the value " + first + ", and " + second + " is left over";
  d += ": a decimal comma? Numbers take a point (row " + std::to_string(row.row) + " of the proximities (PII), ";
  d += std::string(year) + ')';
  Warning w{WarningKind::DecimalComma, row.record, {}, 1, std::move(d)};
  w.names_year = true;
  return w;
}

std::vector<Warning> domain_warnings(const matrices::DomainFindings& found, const DomainCheck& check) {
  std::vector<Warning> warnings;
  const bool sed = check.domain == matrices::Domain::Sed;
  const matrices::Options& o = *check.options;
  // The reading the check took, when the letters leave it open.
  std::string reading;
  if (o.measure_open()) {
    reading = "; the option letters (PRXTYP " + letter_shown(o.prxtyp) + ", CORTYP " + letter_shown(o.cortyp) +
              ") leave open what the values are: they were checked as " + (sed ? "SEDs" : "correlations");
  }
  auto place = [&](const matrices::OutOfDomain& c) {
    auto location = [&](std::int32_t k) {
      const auto at = static_cast<std::size_t>(k - 1);
      std::string l = std::to_string(k);
      if (at < check.locations.size()) {
        l += ' ' + name_shown(std::string_view(check.locations[at].data(), check.locations[at].size()));
      }
      return l;
    };
    const std::string cell = " in cell (" + std::to_string(c.i) + ',' + std::to_string(c.j) + "), ";
    if (c.i == c.j) return cell + "location " + location(c.i) + " with itself";
    return cell + "between locations " + location(c.i) + " and " + location(c.j);
  };
  auto record_of = [&](const matrices::OutOfDomain& c) {
    const auto at = static_cast<std::size_t>(c.i - 1);
    return at < check.row_records.size() ? check.row_records[at] : 0;
  };
  if (const matrices::OutOfDomain& c = found.outside; c.cells > 0) {
    std::string d;
    if (sed) {
      d = "SED " + value_shown(c.value) + " below 0" + place(c) + cells_more(c.cells) + "; an SED is never negative";
      if (check.converted) {
        d += ": d = Pii + Pjj - 2 Pij is negative where Pij exceeds the mean of the two locations' own r";
      }
    } else {
      d = "correlation " + value_shown(c.value) + " outside [-1, 1]" + place(c) + cells_more(c.cells) +
          "; a correlation lies between -1 and 1";
      if (o.to_sed()) d += ", and the SEDs are converted from these values";
    }
    warnings.push_back({sed ? WarningKind::NegativeSed : WarningKind::CorrelationOutOfRange, record_of(c), {}, 1,
                        d + reading});
  }
  if (const matrices::OutOfDomain& c = found.not_finite; c.cells > 0) {
    warnings.push_back({WarningKind::NotFinite, record_of(c), {}, 1,
                        "value " + value_shown(c.value) + " is not a finite number" + place(c) + cells_more(c.cells) +
                            (sed ? " of the SEDs" : " of the correlations") + reading});
  }
  return warnings;
}

Warning names_file_warning(std::string_view why) {
  return {WarningKind::NamesFile, 0, {}, 1,
          std::string(why) + "; the tables and the report show the names of the NAQ file instead"};
}

Warning not_cumulative(const CumulationFall& f) {
  const char* const matrix = f.matrix == 'E'   ? "genotype comparisons (EII)"
                             : f.matrix == 'Z' ? "location comparisons (ZII)"
                                               : "year comparisons (KII)";
  std::string detail = year_label(f.year, f.year_name) + ", block " + std::to_string(f.block) + ": the " + matrix +
                       " of cell (" + std::to_string(f.i) + "," + std::to_string(f.j) + "), between locations " +
                       std::to_string(f.i) + " " + quoted_name(f.name_i) + " and " + std::to_string(f.j) + " " +
                       quoted_name(f.name_j) + ", are " + std::to_string(f.after) + " where the block before had " +
                       std::to_string(f.before) +
                       ": the blocks are not cumulative from here on, so each block counts as its own year; "
                       "from this block the tables and the report have no year's own r (year_r) and no r with one "
                       "year left out (loo_min_r), and a pair is similar on its interval and years alone";
  Warning w{WarningKind::NotCumulative, 0, {}, 1, std::move(detail)};
  w.names_year = true;
  return w;
}

Warning reduction_warning(std::int64_t record, const writers::CellsLeftBehind& left) {
  return {WarningKind::CellsLeftBehind, record, {}, 1,
          std::to_string(left.empty_between_retained) + " empty cells between retained locations, " +
              std::to_string(left.filled_of_dropped) +
              " non-empty cells of dropped locations; the reduced matrices keep whole locations"};
}

void WarningReporter::write_line(const std::string& line) {
  std::string l = line;
  l += '\n';
  if (std::fwrite(l.data(), 1, l.size(), out_) != l.size() || std::fflush(out_) != 0) lost_ = true;
  written_.push_back(line);
}

void WarningReporter::report(std::string_view file, const Warning& warning) {
  for (Counted& c : counted_) {
    if (c.kind == warning.kind && c.file == file && c.group == warning.group) {
      c.further += warning.cases;
      return;
    }
  }
  counted_.push_back({std::string(file), warning.kind, warning.group, year_, warning.cases - 1});
  const bool year_first = !year_.empty() && !warning.names_year;
  write_line(record::message_line(file, warning.record, "warning", year_first ? year_ + ": " + warning.detail : warning.detail));
}

void WarningReporter::begin_year(std::int32_t index, std::string_view name) {
  flush();
  year_ = year_label(index, name);
}

void WarningReporter::end_year() {
  flush();
  year_.clear();
}

void WarningReporter::flush() {
  for (const Counted& c : counted_) {
    if (c.further <= 0) continue;
    std::string d = std::to_string(c.further) + " more " + std::string(noun(c.kind, c.further == 1));
    if (!c.group.empty()) d += " in " + c.group;
    if (!c.year.empty()) d += (c.group.empty() ? " in " : " of ") + c.year;
    write_line(record::message_line(c.file, 0, "warning", d));
  }
  counted_.clear();
}

}  // namespace diagnostics
