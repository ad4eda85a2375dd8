#include "tables/location_fields.hpp"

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

}  // namespace

void LocationFields::make(std::span<const record::Name> names, std::int32_t count) {
  check_size(names.size(), static_cast<std::size_t>(count), "location-name table");
  const std::span<const record::Name> locations = names.first(static_cast<std::size_t>(count));
  text_.clear();
  field_at_.assign(1, 0);
  name_at_.clear();
  plain_.clear();
  char number[kMaxNumber];
  for (std::size_t k = 1; k <= locations.size(); ++k) {
    text_.append(number, append_int(number, static_cast<std::int64_t>(k)));
    text_ += ',';
    name_at_.push_back(text_.size());
    text_ += csv_name(name_text(locations[k - 1]));
    text_ += ',';
    field_at_.push_back(text_.size());
    std::string plain;
    record::append_valid_utf8(plain, record::trim_blanks(locations[k - 1]));
    plain_.push_back(std::move(plain));
  }
  text_.append(kSlack, '\0');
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
