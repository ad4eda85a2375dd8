#include "tables/lines.hpp"

#include <algorithm>

namespace tables {

void Lines::make_room(std::size_t need) {
  flush();
  if (cap_ >= need && cap_ >= kPiece + kLongestTableLine + kSlack) return;
  cap_ = std::max(need, kPiece + kLongestTableLine + kSlack);
  buf_.reset(new char[cap_]);
}

}  // namespace tables
