#include "outputs/value_texts.hpp"

#include "matrices/triangle.hpp"
#include "record/numbers.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace outputs {

namespace {

// The shortest text, or the words R and pandas read for the values that are
// not finite.
char* write_value(char* out, double value) {
  if (std::isfinite(value)) return record::write_shortest(out, value);
  const char* word = std::isnan(value) ? "NaN" : value > 0 ? "Inf" : "-Inf";
  const std::size_t n = std::strlen(word);
  std::memcpy(out, word, n);
  return out + n;
}

}  // namespace

namespace {

// The most bytes the texts of cells 0 to c - 1 take, with their commas.
std::size_t most_before(std::size_t c) { return c * (record::kMaxNumberText + 1); }

}  // namespace

void ValueTexts::make(const job::Snapshot& y, std::int32_t locations) {
  begin(locations, 1);
  make_part(y, 0);
}

void ValueTexts::begin(std::int32_t locations, std::size_t parts) {
  const auto L = static_cast<std::size_t>(locations < 0 ? 0 : locations);
  row_at_.assign(L, 0);
  cell_at_.assign(L * (L + 1) / 2, 0);
  // Room for the longest text of every cell, its comma and the padding
  // after each part; only the pages the texts fill are ever touched.
  parts = std::max<std::size_t>(parts, 1);
  const std::size_t most = most_before(L * (L + 1) / 2) + parts * kPadding;
  if (capacity_ < most) {
    text_.reset(new char[most]);
    capacity_ = most;
  }
  // Rows of about as many cells in each part.
  part_rows_.assign(1, 1);
  const std::size_t cells = L * (L - (L > 0 ? 1 : 0)) / 2;
  std::size_t done = 0;
  for (std::size_t i = 1; i <= L; ++i) {
    done += i - 1;
    if (part_rows_.size() < parts && done * parts >= part_rows_.size() * cells && i < L) part_rows_.push_back(i + 1);
  }
  part_rows_.push_back(L + 1);
}

void ValueTexts::make_part(const job::Snapshot& y, std::size_t part) {
  if (part + 1 >= part_rows_.size()) return;
  const std::size_t first = part_rows_[part], end = part_rows_[part + 1];
  char* const base = text_.get();
  char* p = base + most_before(matrices::row_start(static_cast<std::int64_t>(first))) + part * kPadding;
  std::size_t c = matrices::row_start(static_cast<std::int64_t>(first));
  for (std::size_t i = first; i < end; ++i) {
    char* const row = p;
    row_at_[i - 1] = static_cast<std::size_t>(row - base);
    for (std::size_t j = 1; j < i; ++j, ++c) {
      cell_at_[c] = static_cast<std::uint32_t>(p - row);
      p = y.year_counts[c] == 0 ? std::memcpy(p, "NA", 2), p + 2 : write_value(p, y.values[c]);
      *p++ = ',';
    }
    cell_at_[c++] = static_cast<std::uint32_t>(p - row);
  }
  std::memset(p, 0, kPadding);
}

std::string_view ValueTexts::run(std::int32_t i, std::int32_t first, std::int32_t last) const {
  const std::size_t row = row_at_[static_cast<std::size_t>(i - 1)];
  const std::size_t a = cell_at_[matrices::cell(i, first)], b = cell_at_[matrices::cell(i, last) + 1];
  return std::string_view(text_.get() + row + a, b - a);
}

}  // namespace outputs
