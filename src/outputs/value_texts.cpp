#include "outputs/value_texts.hpp"

#include "matrices/triangle.hpp"
#include "record/numbers.hpp"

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

void ValueTexts::make(const job::Snapshot& y, std::int32_t locations) {
  const auto L = static_cast<std::size_t>(locations < 0 ? 0 : locations);
  row_at_.assign(L, 0);
  cell_at_.assign(L * (L + 1) / 2, 0);
  // Room for the longest text of every cell, its comma and the padding;
  // only the pages the texts fill are ever touched.
  const std::size_t most = L * (L + 1) / 2 * (record::kMaxNumberText + 1) + kPadding;
  if (capacity_ < most) {
    text_.reset(new char[most]);
    capacity_ = most;
  }
  char* const base = text_.get();
  char* p = base;
  std::size_t c = 0;
  for (std::size_t i = 1; i <= L; ++i) {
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
