#pragma once
// The location names as the page shows them: without their trailing blanks,
// an empty name as #N (N the location's number in the PRX file).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "record/values.hpp"

namespace report {

class SiteNames {
 public:
  // The names of locations 1 to `locations`; a location the table lacks has
  // an empty name.
  SiteNames(std::span<const record::Name> table, std::int32_t locations);

  std::int32_t size() const { return static_cast<std::int32_t>(names_.size()); }
  // The name of location `loc` (1 to size()) without its trailing blanks,
  // as read: the writers escape it.
  std::string_view trimmed(std::int32_t loc) const { return names_[static_cast<std::size_t>(loc - 1)]; }
  // The name as the page shows it: as trimmed, or #N when it is empty.
  std::string shown(std::int32_t loc) const;
  // The same as HTML text.
  void append_html(std::string& out, std::int32_t loc) const;
  // "name (N)" as HTML text, as the grid and the hover titles name a site.
  void append_html_numbered(std::string& out, std::int32_t loc) const;

 private:
  std::vector<std::string> names_;
};

}  // namespace report
