#include "report/site_names.hpp"

#include <algorithm>

#include "record/text.hpp"
#include "report/page_text.hpp"

namespace report {

SiteNames::SiteNames(std::span<const record::Name> table, std::int32_t locations) {
  names_.reserve(static_cast<std::size_t>(std::max<std::int32_t>(locations, 0)));
  for (std::int32_t i = 0; i < locations; ++i) {
    const auto k = static_cast<std::size_t>(i);
    names_.emplace_back(k < table.size() ? record::trim_blanks(table[k]) : std::string_view());
  }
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
