#include "tables/location_fields.hpp"

#include <algorithm>
#include <iterator>
#include <stdexcept>

#include "record/text.hpp"
#include "tables/csv.hpp"
#include "tables/lines.hpp"

namespace tables {

namespace {

std::string_view name_text(const record::Name& n) { return {n.data(), n.size()}; }

void check_size(std::size_t have, std::size_t need, const char* what) {
  if (have < need) throw std::logic_error(std::string("screened year with too short a ") + what);
}

// Texts that R or pandas read as a missing value by default: a matrix label
// that reads so would lose its row, so it takes the location's number.
constexpr std::string_view kMissingWords[] = {
    "NA", "N/A", "n/a", "NaN", "nan", "-NaN", "-nan", "NULL", "null", "None", "<NA>", "#N/A", "#NA",
    "1.#IND", "1.#QNAN", "-1.#IND", "-1.#QNAN", "#N/A N/A",
};

bool reads_as_missing(const std::string& label) {
  return std::find(std::begin(kMissingWords), std::end(kMissingWords), label) != std::end(kMissingWords);
}

// A name's longest field: a full name of this many bytes, each of which may
// become four as \xNN, is more than any names.csv gives.
constexpr std::int64_t kNameBytes = 256;

}  // namespace

void LocationFields::make(std::span<const record::Name> names, std::int32_t count,
                          std::span<const std::string> full_names) {
  check_size(names.size(), static_cast<std::size_t>(count), "location-name table");
  const auto L = static_cast<std::size_t>(count);
  const bool full = full_names.size() >= L && L > 0;
  text_.clear();
  field_at_.assign(1, 0);
  name_at_.clear();
  plain_.clear();
  char number[kMaxNumber];
  for (std::size_t k = 1; k <= L; ++k) {
    std::string valid;
    record::append_valid_utf8(valid, record::trim_blanks(full ? std::string_view(full_names[k - 1])
                                                              : name_text(names[k - 1])));
    std::string plain = record::cell_text(valid);
    text_.append(number, append_int(number, static_cast<std::int64_t>(k)));
    text_ += ',';
    name_at_.push_back(text_.size());
    append_csv_text(text_, plain);
    text_ += ',';
    field_at_.push_back(text_.size());
    plain_.push_back(std::move(plain));
  }
  text_.append(kSlack, '\0');
}

std::int64_t LocationFields::memory_bytes(std::int64_t locations) {
  // The text, both offsets, and a string of each name.
  const std::int64_t per_location = 2 * (kMaxNumber + 2 * kNameBytes + 3) + 2 * 8 + 32 + 2 * kNameBytes;
  return locations * per_location + static_cast<std::int64_t>(kSlack);
}

void matrix_labels(const LocationFields& fields, std::span<const std::int32_t> retained,
                   std::vector<std::string>& labels) {
  const std::size_t n = retained.size();
  labels.resize(n);
  for (std::size_t a = 0; a < n; ++a) {
    const std::int32_t loc = retained[a];
    std::string& l = labels[a];
    l = fields.plain(loc);
    if (l.empty()) {
      l = std::to_string(loc);
    } else if (reads_as_missing(l)) {
      l += " (" + std::to_string(loc) + ")";
    }
  }
  // A label another retained location shares takes the number; once more
  // when a label so made meets a name (a name cannot meet a label that took
  // two numbers of its own, so the rounds end well before the last).
  std::vector<std::size_t> by_label(n), shared;
  for (int round = 0; round < 4; ++round) {
    for (std::size_t a = 0; a < n; ++a) by_label[a] = a;
    std::stable_sort(by_label.begin(), by_label.end(),
                     [&](std::size_t x, std::size_t z) { return labels[x] < labels[z]; });
    shared.clear();
    for (std::size_t k = 0; k + 1 < n; ++k) {
      if (labels[by_label[k]] != labels[by_label[k + 1]]) continue;
      shared.push_back(by_label[k]);
      shared.push_back(by_label[k + 1]);
    }
    if (shared.empty()) break;
    std::sort(shared.begin(), shared.end());
    shared.erase(std::unique(shared.begin(), shared.end()), shared.end());
    for (const std::size_t a : shared) labels[a] += " (" + std::to_string(retained[a]) + ")";
  }
}

std::string block_prefix(const job::Snapshot& year) {
  char number[kMaxNumber];
  std::string prefix = csv_name(name_text(year.year_name));
  prefix += ',';
  prefix.append(number, append_int(number, year.year));
  prefix += ',';
  prefix.append(number, append_int(number, year.block));
  prefix += ',';
  return prefix;
}

void check_snapshot(const job::Snapshot& y, std::int32_t locations) {
  const auto L = static_cast<std::size_t>(locations);
  const std::size_t cells = L * (L + 1) / 2;
  check_size(y.values.size(), cells, "proximity triangle");
  check_size(y.genotype_counts.size(), cells, "genotype-comparison triangle");
  check_size(y.location_counts.size(), cells, "location-comparison triangle");
  check_size(y.year_counts.size(), cells, "year-comparison triangle");
  check_size(y.status.size(), L, "status vector");
  check_size(y.g_com.size(), L, "genotype marginal");
  check_size(y.l_com.size(), L, "location marginal");
  check_size(y.y_com.size(), L, "year marginal");
}

}  // namespace tables
