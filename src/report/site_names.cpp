#include "report/site_names.hpp"

#include <algorithm>

#include "record/text.hpp"
#include "report/page_text.hpp"

namespace report {

SiteNames::SiteNames(std::span<const record::Name> table, std::span<const std::string> full, std::int32_t locations) {
  const auto L = static_cast<std::size_t>(std::max<std::int32_t>(locations, 0));
  const bool use_full = full.size() == L && L > 0;
  names_.reserve(L);
  for (std::size_t k = 0; k < L; ++k) {
    if (use_full)
      names_.emplace_back(record::trim_blanks(full[k]));
    else
      names_.emplace_back(k < table.size() ? record::trim_blanks(table[k]) : std::string_view());
  }
  for (std::int32_t loc = 1; loc <= size(); ++loc) longest_ = std::max(longest_, record::count_letters(shown(loc)));
}

std::string SiteNames::shown(std::int32_t loc) const {
  const std::string_view name = trimmed(loc);
  if (!name.empty()) return std::string(name);
  std::string out(1, '#');
  append_int(out, loc);
  return out;
}

void SiteNames::append_html(std::string& out, std::int32_t loc) const {
  const std::string_view name = trimmed(loc);
  if (!name.empty())
    append_escaped(out, name);
  else
    append_escaped(out, shown(loc));
}

void SiteNames::append_html_numbered(std::string& out, std::int32_t loc) const {
  append_html(out, loc);
  out += " (";
  append_int(out, loc);
  out += ')';
}

}  // namespace report
