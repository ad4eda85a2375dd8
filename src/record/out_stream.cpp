#include "record/out_stream.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "record/fields.hpp"

namespace record {

OutStream::OutStream(Role role, std::size_t buffer_size)
    : role_(role), buf_(new char[buffer_size]), cap_(buffer_size) {
  if (buffer_size < 2 * kMaxRecord) throw std::logic_error("output buffer too small");
}

OutStream::~OutStream() { close_quietly(); }

void OutStream::attach(int fd, std::string name, bool owned) {
  fd_ = fd;
  name_ = std::move(name);
  owned_ = owned;
  written_ = 0;
}

void OutStream::capture(std::string* sink) { sink_ = sink; }

void OutStream::write_failed(int err) {
  broken_ = true;
  throw RecordError(Fault::WriteFailed, role_, name_, 0, {}, std::strerror(err));
}

// A write cut short (a full disk, a file size limit) may have left part of
// a record in the file: the file is cut back to the end of its last whole
// record, so that everything in it is as the listing has it.
void OutStream::cut_to_whole_records(std::size_t sent) {
  if (!owned_) return;  // only the files this run created and emptied
  std::size_t whole = sent;
  while (whole > 0 && buf_[whole - 1] != '\n') --whole;
  if (whole == sent) return;
  const std::uint64_t keep = written_ - (sent - whole);
  if (::ftruncate(fd_, static_cast<off_t>(keep)) == 0) written_ = keep;
}

void OutStream::flush() {
  if (broken_) return;
  if (sink_ != nullptr) {
    sink_->append(buf_.get(), len_);
  } else if (fd_ >= 0) {
    const char* p = buf_.get();
    std::size_t left = len_;
    while (left > 0) {
      const ssize_t n = ::write(fd_, p, left);
      if (n < 0) {
        if (errno == EINTR) continue;
        const int err = errno;
        cut_to_whole_records(static_cast<std::size_t>(p - buf_.get()));
        write_failed(err);
      }
      p += n;
      left -= static_cast<std::size_t>(n);
      written_ += static_cast<std::uint64_t>(n);
    }
  }
  // Flushes come between records, never inside one.
  len_ = 0;
  rec_ = 0;
}

void OutStream::write_bytes(std::string_view bytes) {
  // Flushed only between calls, so that the file holds whole lines whenever
  // a later write fails; only text longer than the buffer goes in pieces.
  if (bytes.size() > cap_ - len_) flush();
  while (!bytes.empty()) {
    const std::size_t n = std::min(bytes.size(), cap_ - len_);
    std::memcpy(buf_.get() + len_, bytes.data(), n);
    len_ += n;
    rec_ = len_;
    bytes.remove_prefix(n);
    if (!bytes.empty()) flush();
  }
}

void OutStream::close() {
  flush();
  if (fd_ >= 0 && owned_) {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) write_failed(errno);
  }
  fd_ = -1;
  sink_ = nullptr;
}

void OutStream::close_quietly() noexcept {
  try {
    flush();
  } catch (...) {
  }
  if (fd_ >= 0 && owned_) ::close(fd_);
  fd_ = -1;
  sink_ = nullptr;
}

void OutStream::begin_record() {
  if (cap_ - len_ < kMaxRecord + 2) flush();
  rec_ = len_;
  col_ = 0;
  hwm_ = 0;
}

void OutStream::end_record(bool open) {
  len_ = rec_ + hwm_;
  if (!open) {
    buf_[len_++] = '\r';
    buf_[len_++] = '\n';
  }
  rec_ = len_;
  col_ = hwm_ = 0;
}

char* OutStream::field(int width) {
  const std::size_t w = static_cast<std::size_t>(width);
  if (col_ + w > kMaxRecord) throw std::logic_error("record longer than the line buffer");
  char* base = buf_.get() + rec_;
  // Columns skipped over before this field become blanks.
  if (col_ > hwm_) std::memset(base + hwm_, ' ', col_ - hwm_);
  char* out = base + col_;
  col_ += w;
  if (col_ > hwm_) hwm_ = col_;
  return out;
}

void OutStream::put(const char* text, std::size_t n) {
  std::memcpy(field(static_cast<int>(n)), text, n);
}

namespace {

// Walks the value list on behalf of the layout's data items.
struct Cursor {
  const Value* seg;
  const Value* end;
  std::size_t at = 0;  // element within *seg

  Cursor(const Value* first, const Value* last) : seg(first), end(last) { skip_empty(); }
  void skip_empty() {
    while (seg != end && seg->count == at) {
      ++seg;
      at = 0;
    }
  }
  bool empty() const { return seg == end; }
  std::size_t left_in_seg() const { return seg->count - at; }
  void advance(std::size_t n) {
    at += n;
    skip_empty();
  }
};

[[noreturn]] void mismatch(const Layout& layout) {
  throw std::logic_error("value of the wrong kind for layout " + std::string(layout.notation()));
}

}  // namespace

void OutStream::write(const Layout& layout, std::initializer_list<Value> values) {
  Cursor cur(values.begin(), values.end());
  const auto& items = layout.items();
  struct Frame {
    std::size_t begin;
    std::int32_t left;
  };
  Frame stack[16];
  int depth = 0;
  std::size_t pc = 0;
  bool consumed = false;  // a value taken since the last reversion

  begin_record();
  for (;;) {
    if (pc == items.size()) {
      if (cur.empty()) break;
      if (!consumed) throw std::logic_error("layout without data items: " + std::string(layout.notation()));
      end_record(false);
      begin_record();
      pc = layout.reversion();
      depth = 0;
      consumed = false;
      continue;
    }
    const Item& it = items[pc];
    switch (it.op) {
      case Item::Op::GroupBegin:
        if (it.width == 0) {
          pc = static_cast<std::size_t>(it.link) + 1;
        } else {
          if (depth == 16) throw std::logic_error("groups nested too deep");
          stack[depth++] = {pc, it.width};
          ++pc;
        }
        continue;
      case Item::Op::GroupEnd:
        if (--stack[depth - 1].left > 0) {
          pc = stack[depth - 1].begin + 1;
        } else {
          --depth;
          ++pc;
        }
        continue;
      case Item::Op::Literal: {
        const std::string_view lit = layout.literal(it);
        put(lit.data(), lit.size());
        ++pc;
        continue;
      }
      case Item::Op::Slash:
        end_record(false);
        begin_record();
        ++pc;
        continue;
      case Item::Op::Dollar:
        ++pc;
        continue;
      case Item::Op::Skip:
        if (cur.empty()) goto done;
        col_ += static_cast<std::size_t>(it.width);
        ++pc;
        continue;
      case Item::Op::Tab:
        if (cur.empty()) goto done;
        col_ = static_cast<std::size_t>(it.width) - 1;
        ++pc;
        continue;
      case Item::Op::Int:
      case Item::Op::Exp:
      case Item::Op::Text:
        break;
    }
    // A data item, repeated it.repeat times; rows are formatted in a tight
    // loop straight from their arrays.
    {
      std::int32_t rep = it.repeat;
      while (rep > 0) {
        if (cur.empty()) goto done;
        const Value& v = *cur.seg;
        std::size_t n = 1;
        switch (it.op) {
          case Item::Op::Int:
            if (v.kind == Value::Kind::Int) {
              format_int(field(it.width), it.width, v.i);
            } else if (v.kind == Value::Kind::Ints) {
              n = std::min<std::size_t>(static_cast<std::size_t>(rep), cur.left_in_seg());
              const std::int32_t* p = v.ints + cur.at;
              char* out = field(it.width * static_cast<int>(n));
              for (std::size_t k = 0; k < n; ++k, out += it.width) format_int(out, it.width, p[k]);
            } else {
              mismatch(layout);
            }
            break;
          case Item::Op::Exp:
            if (v.kind == Value::Kind::Real) {
              format_exp(field(it.width), it.width, it.digits, v.r);
            } else if (v.kind == Value::Kind::Reals) {
              n = std::min<std::size_t>(static_cast<std::size_t>(rep), cur.left_in_seg());
              const double* p = v.reals + cur.at;
              char* out = field(it.width * static_cast<int>(n));
              for (std::size_t k = 0; k < n; ++k, out += it.width) format_exp(out, it.width, it.digits, p[k]);
            } else {
              mismatch(layout);
            }
            break;
          default: {  // Text
            const char* text;
            std::size_t len = v.text_len;
            if (v.kind == Value::Kind::Text) {
              text = v.text;
            } else if (v.kind == Value::Kind::Names) {
              text = v.names[cur.at].data();
            } else {
              mismatch(layout);
            }
            if (it.width == 0) {
              put(text, len);
            } else {
              const std::size_t w = static_cast<std::size_t>(it.width);
              char* out = field(it.width);
              if (len >= w) {
                std::memcpy(out, text, w);
              } else {
                std::memset(out, ' ', w - len);
                std::memcpy(out + (w - len), text, len);
              }
            }
            break;
          }
        }
        rep -= static_cast<std::int32_t>(n);
        cur.advance(n);
        consumed = true;
      }
      ++pc;
    }
  }
done:
  end_record(layout.ends_open());
  if (flush_each_) flush();
}

}  // namespace record
