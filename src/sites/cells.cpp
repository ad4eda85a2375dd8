#include "sites/cells.hpp"

namespace sites {

void retained_locations(const job::Snapshot& year, std::vector<std::int32_t>& out) {
  out.clear();
  for (std::size_t i = 0; i < year.status.size(); ++i)
    if (year.status[i] > 0) out.push_back(static_cast<std::int32_t>(i + 1));
}

}  // namespace sites
