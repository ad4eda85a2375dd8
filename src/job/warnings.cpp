#include "job/warnings.hpp"

#include <array>
#include <map>

#include "record/in_stream.hpp"
#include "record/record_error.hpp"
#include "record/text.hpp"

namespace job {

namespace {

using record::kNameLength;
using record::trim_blanks;

std::string quoted(std::string_view s) { return '"' + record::quote_text(s) + '"'; }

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

// option_warnings pairs these rows by index with weight, prxtyp, sedtyp and cortyp, so their order
// must stay the same. A `decides` of 0 turns the lower-case test off.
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

// The first test that holds picks the reason. For PRXTYP, S gives the misleading text, R and C
// give nothing, r gives the lower-case text, and s or a blank gives the text for other letters.
std::optional<std::string> option_detail(const OptionRule& rule, char letter) {
  std::string_view why;
  // Has to come before the documented letters: S is one of RSC, so the next test would pass it
  // without a word.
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

// The word for an entry of a table: "location" in "location 5".
std::string_view item_word(NameTable t) {
  switch (t) {
    case NameTable::Years: return "year";
    case NameTable::Locations: return "location";
    case NameTable::Genotypes: return "genotype";
  }
  return "name";
}

std::string name_shown(std::string_view stored) {
  const std::string_view t = trim_blanks(stored);
  return t.empty() ? std::string("(blank)") : quoted(t);
}

// --- Matrices --------------------------------------------------------------

std::string_view matrix_words(Matrix m) {
  switch (m) {
    case Matrix::PII: return "the proximities (PII)";
    case Matrix::EII: return "the genotype comparisons (EII)";
    case Matrix::ZII: return "the location comparisons (ZII)";
    case Matrix::KII: return "the year comparisons (KII)";
  }
  return "the matrix";
}

std::string_view marginal_name(Matrix m) {
  switch (m) {
    case Matrix::EII: return "g_com";
    case Matrix::ZII: return "l_com";
    case Matrix::KII: return "y_com";
    case Matrix::PII: break;
  }
  return "marginal";
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The first token of `line` holding a comma between two digits, when the
// line holds no point: the form of a decimal comma.
std::optional<std::string_view> decimal_comma(std::string_view line) {
  if (line.find('.') != std::string_view::npos) return std::nullopt;
  for (std::size_t k = 1; k + 1 < line.size(); ++k) {
    if (line[k] != ',' || !is_digit(line[k - 1]) || !is_digit(line[k + 1])) continue;
    std::size_t b = k, e = k + 1;
    while (b > 0 && (is_digit(line[b - 1]) || line[b - 1] == '-' || line[b - 1] == '+')) --b;
    while (e < line.size() && is_digit(line[e])) ++e;
    return line.substr(b, e - b);
  }
  return std::nullopt;
}

// --- Reporter --------------------------------------------------------------

std::string_view noun(WarningKind kind, bool one) {
  switch (kind) {
    case WarningKind::OptionLetter: return one ? "option letter likely misread" : "option letters likely misread";
    case WarningKind::NameCut: return one ? "name cut to 8 characters" : "names cut to 8 characters";
    case WarningKind::NameRepeated: return one ? "repeated name" : "repeated names";
    case WarningKind::NegativeCount:
      return one ? "negative count or marginal" : "negative counts or marginals";
    case WarningKind::LeftoverValues: return one ? "row with values left over" : "rows with values left over";
    case WarningKind::CellsLeftBehind: return one ? "reduced matrix" : "reduced matrices";
  }
  return one ? "case" : "cases";
}

}  // namespace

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
    if (was_cut) {
      cut.push_back({WarningKind::NameCut, names[k].record, {}, 1,
                     item + ' ' + quoted(whole) + " has " + std::to_string(whole.size()) +
                         " characters; it is cut to " + name_shown(stored)});
    }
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
  const std::string_view words = matrix_words(rows.matrix);
  auto record_of = [&](std::size_t i) { return i < rows.row_records.size() ? rows.row_records[i] : 0; };
  std::size_t pos = 0;  // first cell of row i + 1
  for (std::size_t i = 0; i < rows.marginal.size(); ++i) {
    auto note = [&](std::string detail) {
      if (cases++ == 0) found = Warning{WarningKind::NegativeCount, record_of(i), std::string(words), 1, std::move(detail)};
    };
    const std::int32_t m = rows.marginal[i];
    if (m < 0) {
      note("negative marginal " + std::to_string(m) + " (" + std::string(marginal_name(rows.matrix)) +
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

std::optional<Warning> leftover_values(Matrix matrix, std::int32_t row, std::string_view line, std::size_t rest,
                                       std::int64_t record) {
  std::string_view left = rest < line.size() ? line.substr(rest) : std::string_view{};
  // Blanks and separators alone are no values, and a slash ends the read.
  while (!left.empty() && (record::separates_values(left.front()) || left.front() == '\r')) left.remove_prefix(1);
  left = trim_blanks(left);
  if (left.empty() || left.front() == '/') return std::nullopt;

  std::string d = "values left over after row " + std::to_string(row) + " of " + std::string(matrix_words(matrix)) +
                  " was filled are ignored: " + quoted(left);
  const auto comma = matrix == Matrix::PII ? decimal_comma(line) : std::nullopt;
  if (comma) {
    d += "; a comma separates values, so " + quoted(*comma) + " reads as two: write a decimal point";
  } else {
    d += "; each row begins on a new record, so a full square matrix gives its lower triangle";
  }
  return Warning{WarningKind::LeftoverValues, record, {}, 1, std::move(d)};
}

std::optional<Warning> leftover_values(const matrices::LeftOverRow& row) {
  // The record as far as it matters: the value that filled the row, then
  // what was left, with the comma between them when there was one.
  std::string line = row.last_value;
  line += row.after_comma ? ',' : ' ';
  const std::size_t rest = line.size();
  line += row.left;
  return leftover_values(row.matrix, row.row, line, rest, row.record);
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
  std::fwrite(l.data(), 1, l.size(), out_);
  ++lines_;
}

void WarningReporter::report(std::string_view file, const Warning& warning) {
  for (Counted& c : counted_) {
    if (c.kind == warning.kind && c.file == file && c.group == warning.group) {
      c.further += warning.cases;
      return;
    }
  }
  counted_.push_back({std::string(file), warning.kind, warning.group, year_, warning.cases - 1});
  write_line(record::message_line(file, warning.record, "warning", year_.empty() ? warning.detail : year_ + ": " + warning.detail));
}

void WarningReporter::begin_year(std::int32_t index, std::string_view name) {
  flush();
  year_ = "year " + std::to_string(index);
  const std::string_view shown = trim_blanks(name);
  if (!shown.empty()) year_ += " (" + record::quote_text(shown) + ')';
}

void WarningReporter::end_year() {
  flush();
  year_.clear();
}

void WarningReporter::flush() {
  for (const Counted& c : counted_) {
    // The single case of such a counter was already written in full, so it needs no closing line.
    if (c.further <= 0) continue;
    std::string d = std::to_string(c.further) + " more " + std::string(noun(c.kind, c.further == 1));
    if (!c.group.empty()) d += " in " + c.group;
    if (!c.year.empty()) d += (c.group.empty() ? " in " : " of ") + c.year;
    write_line(record::message_line(c.file, 0, "warning", d));
  }
  counted_.clear();
}

}  // namespace job
