#pragma once
// Which columns of a table hold the year, the location, the genotype, the
// value and, when asked for, the trial: named on the command line, or found
// among the header's names by the names analysts commonly give them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace prepare {

// The columns a job is prepared from. The trial comes last: it is the only
// one that may be left out.
enum class Column : std::uint8_t { Year, Location, Genotype, Value, Trial };
inline constexpr std::size_t kColumns = 5;

// The column's word in messages and its option ("location", "--location").
std::string_view column_word(Column column);
std::string_view column_option(Column column);

// The header names a column is found by when no option names it (matched
// without regard to case); none for the trial, which is only ever named.
std::span<const std::string_view> accepted_names(Column column);

// The columns as the command line names them; none given: found by the
// accepted names (the trial: no trial column).
using ColumnChoice = std::array<std::optional<std::string>, kColumns>;

// The position of each column in the header (npos: no trial column), and
// the header's names as the table writes them, for messages.
struct Columns {
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);
  std::array<std::size_t, kColumns> at{npos, npos, npos, npos, npos};
  std::vector<std::string> header;
  std::size_t operator[](Column c) const { return at[static_cast<std::size_t>(c)]; }
  bool has(Column c) const { return at[static_cast<std::size_t>(c)] != npos; }
  const std::string& name(Column c) const { return header[at[static_cast<std::size_t>(c)]]; }
};

// The columns, or what is wrong with the choice: one line naming the
// column, the header's names and the option that settles it.
struct ResolvedColumns {
  Columns columns;
  std::string problem;
  bool ok() const { return problem.empty(); }
};

// Finds the columns in the header's fields. A header name matches when it
// equals the name sought without regard to ASCII case, blanks around it
// left out. No match, more than one, or one column chosen for two purposes
// is a problem.
ResolvedColumns resolve_columns(std::span<const std::string_view> header, const ColumnChoice& choice);

}  // namespace prepare
