#include "record/in_stream.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "record/buffer.hpp"
#include "record/interrupted.hpp"
#include "system/system.hpp"

namespace record {

InStream::InStream(Role role, std::size_t buffer_size)
    : role_(role), cap_(buffer_size), size_(std::min(buffer_size, kFirstBuffer)) {
  buf_.reset(new char[size_]);
}

bool InStream::grow() { return grow_buffer(buf_, size_, cap_, end_); }

InStream::~InStream() { close(); }

void InStream::attach(int fd, std::string name, bool owned) {
  fd_ = fd;
  name_ = std::move(name);
  owned_ = owned;
  eof_ = false;
  filled_ = false;
  pos_ = end_ = 0;
  line_ = 0;
  unbroken_ = 0;
  mark_checked_ = mark_ = false;
}

void InStream::attach_text(std::string_view text, std::string name) {
  text_ = text;
  text_pos_ = 0;
  name_ = std::move(name);
  fd_ = -1;
  eof_ = false;
  filled_ = false;
  pos_ = end_ = 0;
  line_ = 0;
  unbroken_ = 0;
  mark_checked_ = mark_ = false;
}

void InStream::skip_mark() {
  mark_checked_ = true;
  // A Windows editor saving UTF-8 puts the mark first; typed answers on the
  // console are taken as typed.
  if (role_ == Role::Console) return;
  constexpr std::string_view kMark = "\xEF\xBB\xBF";
  while (end_ - pos_ < kMark.size() && fill(pos_)) {
  }
  if (end_ - pos_ >= kMark.size() && std::string_view(buf_.get() + pos_, kMark.size()) == kMark) {
    pos_ += kMark.size();
    mark_ = true;
  }
}

void InStream::close() noexcept {
  if (fd_ >= 0 && owned_) sys::close(fd_);
  fd_ = -1;
}

void InStream::fail(Fault fault, std::string_view text, std::string_view detail) {
  throw RecordError(fault, role_, name_, record(), text, detail);
}

bool InStream::fill(std::size_t keep_from) {
  // What is kept moves to the front whether or not more comes, so that a
  // caller may always count from the front afterwards: a look ahead (a
  // decimal comma, a byte-order mark) may have met the end of the file
  // while bytes were still waiting in the buffer.
  const std::size_t keep = end_ - keep_from;
  if (keep_from > 0 && keep > 0) std::memmove(buf_.get(), buf_.get() + keep_from, keep);
  pos_ -= keep_from;
  end_ = keep;
  if (eof_) return false;
  // A file that filled the buffer at the last read gets a larger one; a
  // single field that fills the largest is more than a value can be.
  if ((end_ == size_ || filled_) && !grow() && end_ == size_) return false;
  const std::size_t room = size_ - end_;
  std::size_t got = 0;
  if (fd_ >= 0) {
    // A job reads its PRX file all along, and the dialogue waits in a read:
    // an interrupt stops either at its next read.
    stop_if_interrupted();
    const sys::Moved m = sys::read(fd_, buf_.get() + end_, room);
    stop_if_interrupted();
    if (m.error != 0) fail(Fault::ReadFailed, {}, std::strerror(m.error));
    got = m.count;
  } else {
    got = std::min(room, text_.size() - text_pos_);
    std::memcpy(buf_.get() + end_, text_.data() + text_pos_, got);
    text_pos_ += got;
  }
  filled_ = got == room;
  if (got == 0) {
    eof_ = true;
    return false;
  }
  // A record that never ends (an endless device, a stream without line
  // feeds) is cut off long after any real record would have ended.
  if (std::memchr(buf_.get() + end_, '\n', got) == nullptr) {
    unbroken_ += got;
    if (unbroken_ > kMaxRecordLength) fail(Fault::Unreadable, {}, "record longer than 256 MiB");
  } else {
    unbroken_ = 0;
  }
  end_ += got;
  return true;
}

void InStream::skip_record() {
  for (;;) {
    if (pos_ == end_ && !fill(pos_)) {  // the last record, without LF
      ++line_;
      return;
    }
    const void* lf = std::memchr(buf_.get() + pos_, '\n', end_ - pos_);
    if (lf != nullptr) {
      pos_ = static_cast<std::size_t>(static_cast<const char*>(lf) - buf_.get()) + 1;
      ++line_;
      return;
    }
    pos_ = end_;
  }
}

std::size_t InStream::load_record(char* line) {
  if (!more()) fail(Fault::EndOfFile, {});
  std::size_t total = 0;
  char last = 0;
  for (;;) {
    if (pos_ == end_ && !fill(pos_)) {  // the last record, without LF
      ++line_;
      break;
    }
    const char* const from = buf_.get() + pos_;
    const char* const lf = static_cast<const char*>(std::memchr(from, '\n', end_ - pos_));
    const std::size_t n = lf != nullptr ? static_cast<std::size_t>(lf - from) : end_ - pos_;
    if (total < kTextColumns) std::memcpy(line + total, from, std::min(n, kTextColumns - total));
    if (n > 0) last = from[n - 1];
    total += n;
    pos_ += n;
    if (lf != nullptr) {
      ++pos_;
      // Only a CR just before the LF is not part of the record.
      if (total > 0 && last == '\r') --total;
      ++line_;
      break;
    }
  }
  record_length_ = total;
  return total < kTextColumns ? total : kTextColumns;
}

void InStream::read(const Layout& layout, std::initializer_list<std::span<char>> vars) {
  if (!mark_checked_) skip_mark();
  char* const line = record_text_;
  std::size_t len = record_text_len_ = load_record(line);
  const std::span<char>* var = vars.begin();
  const std::span<char>* const var_end = vars.end();
  LayoutCursor cursor(layout);
  std::size_t col = 0;
  bool consumed = false;  // a field taken since the last reversion
  while (var != var_end) {
    const Item* it = cursor.next();
    if (it == nullptr) {
      if (!consumed) throw std::logic_error("input layout without data items");
      len = record_text_len_ = load_record(line);
      cursor.revert();
      col = 0;
      consumed = false;
      continue;
    }
    switch (it->op) {
      case Item::Op::Skip:
        col += static_cast<std::size_t>(it->width);
        break;
      case Item::Op::Tab:
        col = static_cast<std::size_t>(it->width) - 1;
        break;
      case Item::Op::Text:
        for (std::int32_t r = 0; r < it->repeat && var != var_end; ++r, ++var) {
          const std::size_t m = var->size();
          const std::size_t n = it->width == 0 ? m : static_cast<std::size_t>(it->width);
          // n columns from col; blanks beyond the record. When n > m the
          // rightmost m of them are kept, when n < m blanks follow.
          const std::size_t from = n > m ? col + (n - m) : col;
          const std::size_t take = n > m ? m : n;
          for (std::size_t k = 0; k < m; ++k) {
            const std::size_t c = from + k;
            (*var)[k] = (k < take && c < len) ? line[c] : ' ';
          }
          col += n;
          consumed = true;
        }
        break;
      default:
        throw std::logic_error("output item in an input layout");
    }
  }
}

}  // namespace record
