#pragma once
// Rows of a CSV file put together in place and handed to its stream in
// pieces of whole lines, so that memory stays the same whatever the number
// of rows and a failed write leaves whole lines only.
//
// The pairs table writes a row per cell of every block, most of it short
// pieces made once (the block, each location's fields, each value's text):
// a piece of at most kSlack bytes is copied by one fixed-size move
// (put_short) where a call to copy its exact length would cost more, which
// needs kSlack readable bytes past the piece's end (every such text is
// followed by others or by padding) and kSlack bytes of room past the row.

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

#include "record/out_stream.hpp"

namespace tables {

inline constexpr std::size_t kSlack = 32;

class Lines {
 public:
  // What gathers before it is handed on. The tables' streams hold a piece
  // and a line, so that each piece of the pairs and locations tables reaches
  // the file whole; a matrix row may be longer and then goes in pieces.
  static constexpr std::size_t kPiece = 64 * 1024;
  static constexpr std::size_t kLongestTableLine = 1024;

  void attach(record::OutStream& out) { out_ = &out; }

  // Room for a line of at most `most` bytes, and kSlack more; hands the
  // piece on first when it is full.
  char* begin_line(std::size_t most) {
    if (len_ >= kPiece || cap_ - len_ < most + kSlack) make_room(most + kSlack);
    return buf_.get() + len_;
  }
  // The line written up to `end`, its line end included.
  void end_line(const char* end) { len_ = static_cast<std::size_t>(end - buf_.get()); }
  // A whole line made elsewhere.
  void put_line(std::string_view line) {
    char* p = begin_line(line.size());
    std::memcpy(p, line.data(), line.size());
    end_line(p + line.size());
  }
  // Whole lines made elsewhere, handed on (after what has gathered) in
  // pieces that each end a line.
  void put_lines(std::string_view lines);

  // Hands on what has gathered.
  void flush() {
    if (len_ > 0) out_->write_bytes(std::string_view(buf_.get(), len_));
    len_ = 0;
  }

 private:
  void make_room(std::size_t need);

  record::OutStream* out_ = nullptr;
  std::unique_ptr<char[]> buf_;
  std::size_t len_ = 0, cap_ = 0;
};

// Lines made apart from any stream (a piece of a table made on a thread
// of its own), growing as they come.
class LinePiece {
 public:
  char* begin_line(std::size_t most) {
    if (cap_ - len_ < most + kSlack) grow(most + kSlack);
    return buf_.get() + len_;
  }
  void end_line(const char* end) { len_ = static_cast<std::size_t>(end - buf_.get()); }
  void clear() { len_ = 0; }
  // Room for `bytes` in all, taken at once and no more.
  void reserve(std::size_t bytes);
  std::string_view text() const { return {buf_.get(), len_}; }

 private:
  void grow(std::size_t need);

  std::unique_ptr<char[]> buf_;
  std::size_t len_ = 0, cap_ = 0;
};

inline char* put(char* p, std::string_view s) {
  std::memcpy(p, s.data(), s.size());
  return p + s.size();
}

// A piece with kSlack readable bytes past its end, copied by one move.
inline char* put_short(char* p, std::string_view s) {
  if (s.size() > kSlack) return put(p, s);
  std::memcpy(p, s.data(), kSlack);
  return p + s.size();
}

}  // namespace tables
