#pragma once
// The kept set of a what-if as a keep file gives it: one location a line, by
// its number or its name. Blanks, tabs and a carriage return around a line
// are not part of it, and an empty line names nothing. A line of digits names
// the location of that number when it is retained in the last block;
// otherwise the line is a name, compared with the locations' names without
// their trailing blanks (and with their full names, where the job has them),
// and names the one retained location of that name.
// A line that names no retained location of the last block is an error that
// names the line.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "record/values.hpp"

namespace sites {

struct KeepList {
  std::vector<std::int32_t> locations;  // ascending, each once
  // Empty when every line was resolved; else what is wrong with line `line`
  // (from 1; 0 when no line names a location), for the message that ends
  // the job.
  std::string error;
  std::size_t line = 0;
  bool ok() const { return error.empty(); }
};

// The lines resolved against the job's location names (by location number
// - 1) and the last block's retained locations (ascending). Where the job
// has the locations' full names (`full_names`, by location number - 1, or
// empty), a line may give a location's full name as well as its name of the
// NAQ file.
KeepList resolve_keep_list(std::span<const std::string_view> lines, std::span<const record::Name> names,
                           std::span<const std::int32_t> retained, std::span<const std::string> full_names = {});

}  // namespace sites
