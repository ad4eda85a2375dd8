#include "tables/lines.hpp"

#include <algorithm>
#include <cstring>

namespace tables {

void Lines::make_room(std::size_t need) {
  flush();
  if (cap_ >= need && cap_ >= kPiece + kLongestTableLine + kSlack) return;
  cap_ = std::max(need, kPiece + kLongestTableLine + kSlack);
  buf_.reset(new char[cap_]);
}

void Lines::put_lines(std::string_view lines) {
  flush();
  while (!lines.empty()) {
    // Up to the last line end within a piece; a line longer than that goes
    // whole.
    std::size_t take = lines.size();
    if (take > kPiece) {
      const std::size_t end = lines.rfind('\n', kPiece - 1);
      take = end == std::string_view::npos ? lines.find('\n') + 1 : end + 1;
      if (take == 0) take = lines.size();
    }
    out_->write_bytes(lines.substr(0, take));
    lines.remove_prefix(take);
  }
}

void LinePiece::grow(std::size_t need) {
  const std::size_t cap = std::max(need + len_, 2 * cap_);
  std::unique_ptr<char[]> bigger(new char[cap]);
  if (len_ > 0) std::memcpy(bigger.get(), buf_.get(), len_);
  buf_ = std::move(bigger);
  cap_ = cap;
}

void LinePiece::reserve(std::size_t bytes) {
  if (cap_ >= bytes) return;
  std::unique_ptr<char[]> room(new char[bytes]);
  if (len_ > 0) std::memcpy(room.get(), buf_.get(), len_);
  buf_ = std::move(room);
  cap_ = bytes;
}

}  // namespace tables
