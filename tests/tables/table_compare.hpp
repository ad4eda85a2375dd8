#pragma once
// A CSV table compared with the one expected, field by field, for the table
// tests: exactly, except the columns of the evidence that are worked out
// with exponentials and roots.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace tables_test {

// The fields of a CSV line, quotes removed.
inline std::vector<std::string> csv_fields(std::string_view line) {
  std::vector<std::string> out(1);
  bool quoted = false;
  for (std::size_t k = 0; k < line.size(); ++k) {
    const char c = line[k];
    if (quoted && c == '"' && k + 1 < line.size() && line[k + 1] == '"') {
      out.back() += '"';
      ++k;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      out.emplace_back();
    } else {
      out.back() += c;
    }
  }
  return out;
}

// A table against the one expected, field by field: exactly, except the
// columns of the evidence worked out with exponentials and roots (an
// interval's ends, a year's own r, the r with one year left out), which are
// the numbers expected to 1e-12: those were worked out apart from the
// program (Python's math.tanh(math.atanh(r) -+ 1.96 / sqrt(n - 3c))), in
// another order of operations.
inline void expect_table(const std::string& got, const std::string& want) {
  const std::vector<std::string_view> near_columns{"r_low", "r_high", "year_r", "loo_min_r", "coverage",
                                                   "smallest_cover"};
  auto lines_of = [](std::string_view t) {
    std::vector<std::string_view> lines;
    while (!t.empty()) {
      const std::size_t end = t.find('\n');
      lines.push_back(t.substr(0, end));
      t.remove_prefix(end == std::string_view::npos ? t.size() : end + 1);
    }
    return lines;
  };
  const std::vector<std::string_view> got_lines = lines_of(got), want_lines = lines_of(want);
  ASSERT_EQ(got_lines.size(), want_lines.size()) << got;
  ASSERT_FALSE(want_lines.empty());
  EXPECT_EQ(got_lines[0], want_lines[0]);
  const std::vector<std::string> header = csv_fields(want_lines[0]);
  for (std::size_t l = 1; l < got_lines.size(); ++l) {
    const std::vector<std::string> g = csv_fields(got_lines[l]), w = csv_fields(want_lines[l]);
    ASSERT_EQ(g.size(), w.size()) << "line " << l << ": " << got_lines[l];
    for (std::size_t f = 0; f < g.size(); ++f) {
      const bool near = std::find(near_columns.begin(), near_columns.end(), header[f]) != near_columns.end();
      if (near && g[f] != "NA" && w[f] != "NA") {
        EXPECT_NEAR(std::stod(g[f]), std::stod(w[f]), 1e-12) << "line " << l << " " << header[f];
      } else {
        EXPECT_EQ(g[f], w[f]) << "line " << l << " " << header[f] << ": " << got_lines[l];
      }
    }
  }
}

}  // namespace tables_test
