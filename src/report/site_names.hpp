#pragma once
// The location names as the page shows them: each location's full name
// where the job was prepared from a table and its names.csv stands beside
// it, else the NAQ file's name; without trailing blanks, an empty name as #N
// (N the location's number in the PRX file).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "record/values.hpp"

namespace report {

class SiteNames {
 public:
  // The names of locations 1 to `locations`: `full` where it holds one name
  // a location, else the name table's; a location the table lacks has an
  // empty name. Both tables must outlive the names.
  SiteNames(std::span<const record::Name> table, std::span<const std::string> full, std::int32_t locations);
  SiteNames(std::span<const record::Name> table, std::int32_t locations) : SiteNames(table, {}, locations) {}

  std::int32_t size() const { return static_cast<std::int32_t>(names_.size()); }
  // The name of location `loc` (1 to size()) without its trailing blanks,
  // as read: the writers escape it.
  std::string_view trimmed(std::int32_t loc) const { return names_[static_cast<std::size_t>(loc - 1)]; }
  // Every name as trimmed, by location number - 1.
  std::span<const std::string_view> all() const { return names_; }
  // The name as the page shows it: as trimmed, or #N when it is empty.
  std::string shown(std::int32_t loc) const;
  // The same as HTML text.
  void append_html(std::string& out, std::int32_t loc) const;
  // "name (N)" as HTML text, as the grid and the hover titles name a site.
  void append_html_numbered(std::string& out, std::int32_t loc) const;
  // The most letters of a name as shown, for figures that make room for
  // their labels.
  std::size_t longest() const { return longest_; }

 private:
  // Views of the job's name tables, which stay valid until the job ends.
  std::vector<std::string_view> names_;
  std::size_t longest_ = 0;
};

}  // namespace report
