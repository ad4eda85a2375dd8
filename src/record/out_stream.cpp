#include "record/out_stream.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "record/fields.hpp"
#include "record/buffer.hpp"
#include "record/interrupted.hpp"
#include "system/system.hpp"

namespace record {

OutStream::OutStream(Role role, std::size_t buffer_size)
    : role_(role), cap_(buffer_size), size_(std::min(buffer_size, kFirstBuffer)) {
  if (buffer_size < 2 * kMaxRecord) throw std::logic_error("output buffer too small");
  buf_.reset(new char[size_]);
}

bool OutStream::grow() { return grow_buffer(buf_, size_, cap_, len_); }

OutStream::~OutStream() { close_quietly(); }

void OutStream::attach(int fd, std::string name, bool owned) {
  fd_ = fd;
  name_ = std::move(name);
  owned_ = owned;
  written_ = 0;
  attached_ = true;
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
  if (sys::truncate(fd_, keep) == 0) written_ = keep;
}

void OutStream::flush() {
  // The outputs are written all along: an interrupt stops the job at its
  // next write.
  if (fd_ >= 0 && !broken_ && !discard_) stop_if_interrupted();
  write_buffered();
}

void OutStream::write_buffered() {
  // A broken stream, or one that keeps nothing, drops its records: a run
  // may go on writing to it (the next job of several) without the buffer
  // ever filling.
  if (broken_ || discard_) {
    len_ = 0;
    rec_ = 0;
    return;
  }
  if (sink_ != nullptr) {
    sink_->append(buf_.get(), len_);
  } else if (fd_ >= 0) {
    const sys::Moved m = sys::write(fd_, buf_.get(), len_);
    written_ += m.count;
    if (m.error != 0) {
      cut_to_whole_records(m.count);
      // A write that waited (a pipe nobody reads) and was cut short by an
      // interrupt: nothing more is written there, where it would wait again.
      if (m.error == EINTR && sys::interrupt_signal() != 0) broken_ = true;
      stop_if_interrupted();
      write_failed(m.error);
    }
  }
  // Flushes come between records, never inside one.
  len_ = 0;
  rec_ = 0;
}

void OutStream::write_bytes(std::string_view bytes) {
  // Flushed only between calls, so that the file holds whole lines whenever
  // a later write fails; only text longer than the buffer goes in pieces.
  while (bytes.size() > size_ - len_ && grow()) {
  }
  if (bytes.size() > size_ - len_) flush();
  while (!bytes.empty()) {
    const std::size_t n = std::min(bytes.size(), size_ - len_);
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
    const int err = sys::close(fd);
    if (err != 0) write_failed(err);
  }
  fd_ = -1;
  sink_ = nullptr;
}

void OutStream::close_quietly() noexcept {
  // After an interrupt too, as after any fatal error, the records the job
  // made reach the file.
  try {
    write_buffered();
  } catch (...) {
  }
  if (fd_ >= 0 && owned_) sys::close(fd_);
  fd_ = -1;
  sink_ = nullptr;
}

void OutStream::begin_record() {
  if (size_ - len_ < kMaxRecord + 2 && !grow()) flush();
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

// Walks the value list on behalf of the layout's data items: a scalar is one
// element, a row as many as it holds, and empty rows are passed over.
class OutStream::ValueCursor {
 public:
  ValueCursor(const Value* first, const Value* last) : seg_(first), end_(last) { skip_empty(); }
  bool empty() const { return seg_ == end_; }
  const Value& value() const { return *seg_; }
  std::size_t at() const { return at_; }
  std::size_t left() const { return seg_->count - at_; }
  void advance(std::size_t n) {
    at_ += n;
    skip_empty();
  }

 private:
  void skip_empty() {
    while (seg_ != end_ && seg_->count == at_) {
      ++seg_;
      at_ = 0;
    }
  }
  const Value* seg_;
  const Value* end_;
  std::size_t at_ = 0;  // element within *seg_
};

namespace {

[[noreturn]] void mismatch(const Layout& layout) {
  throw std::logic_error("value of the wrong kind for layout " + std::string(layout.notation()));
}

}  // namespace

void OutStream::write(const Layout& layout, std::initializer_list<Value> values) {
  ValueCursor vals(values.begin(), values.end());
  begin_record();
  write_items(layout, vals);
  end_record(layout.ends_open());
  if (flush_each_) flush();
}

// Literals and slashes are written as long as the layout goes on; positioning
// and data items end the write once the values have run out.
inline void OutStream::write_items(const Layout& layout, ValueCursor& vals) {
  LayoutCursor cursor(layout);
  bool consumed = false;  // a value taken since the last reversion
  for (;;) {
    const Item* it = cursor.next();
    if (it == nullptr) {
      if (vals.empty()) return;
      if (!consumed) throw std::logic_error("layout without data items: " + std::string(layout.notation()));
      end_record(false);
      begin_record();
      cursor.revert();
      consumed = false;
      continue;
    }
    switch (it->op) {
      case Item::Op::Literal: {
        const std::string_view lit = layout.literal(*it);
        put(lit.data(), lit.size());
        break;
      }
      case Item::Op::Slash:
        end_record(false);
        begin_record();
        break;
      case Item::Op::Skip:
        if (vals.empty()) return;
        col_ += static_cast<std::size_t>(it->width);
        break;
      case Item::Op::Tab:
        if (vals.empty()) return;
        col_ = static_cast<std::size_t>(it->width) - 1;
        break;
      case Item::Op::Int:
      case Item::Op::Exp:
      case Item::Op::Text:
        if (!write_data(layout, *it, vals)) return;
        consumed = true;
        break;
      case Item::Op::Dollar:  // only keeps the record open, at the end
      case Item::Op::GroupBegin:
      case Item::Op::GroupEnd:
        break;
    }
  }
}

inline bool OutStream::write_data(const Layout& layout, const Item& item, ValueCursor& vals) {
  std::int32_t rep = item.repeat;
  while (rep > 0) {
    if (vals.empty()) return false;
    std::size_t n = 0;
    if (item.op == Item::Op::Text)
      n = write_text(item, vals);
    else
      n = write_numbers(item, vals, rep);
    if (n == 0) mismatch(layout);
    rep -= static_cast<std::int32_t>(n);
    vals.advance(n);
  }
  return true;
}

// A row is formatted in a tight loop straight from its array, as many
// elements as the item's repeats and the row both allow; a scalar is a row
// of one.
template <class T, class Format>
inline std::size_t OutStream::write_run(const Item& item, const T* first, std::size_t n, Format format) {
  char* out = field(item.width * static_cast<int>(n));
  for (std::size_t k = 0; k < n; ++k, out += item.width) format(out, first[k]);
  return n;
}

inline std::size_t OutStream::write_numbers(const Item& item, const ValueCursor& vals, std::int32_t rep) {
  const Value& v = vals.value();
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(rep), vals.left());
  if (item.op == Item::Op::Int) {
    const auto format = [&item](char* out, std::int64_t x) { format_int(out, item.width, x); };
    if (v.kind == Value::Kind::Int) return write_run(item, &v.i, 1, format);
    if (v.kind == Value::Kind::Ints) return write_run(item, v.ints + vals.at(), n, format);
    return 0;
  }
  const auto format = [&item](char* out, double x) { format_exp(out, item.width, item.digits, x); };
  if (v.kind == Value::Kind::Real) return write_run(item, &v.r, 1, format);
  if (v.kind == Value::Kind::Reals) return write_run(item, v.reals + vals.at(), n, format);
  return 0;
}

// An is right-justified: a longer text keeps its first n characters, a
// shorter one has blanks before it; A is as long as the text.
inline std::size_t OutStream::write_text(const Item& item, const ValueCursor& vals) {
  const Value& v = vals.value();
  const char* text;
  if (v.kind == Value::Kind::Text) {
    text = v.text;
  } else if (v.kind == Value::Kind::Names) {
    text = v.names[vals.at()].data();
  } else {
    return 0;
  }
  const std::size_t len = v.text_len;
  if (item.width == 0) {
    put(text, len);
    return 1;
  }
  const std::size_t w = static_cast<std::size_t>(item.width);
  char* out = field(item.width);
  if (len >= w) {
    std::memcpy(out, text, w);
  } else {
    std::memset(out, ' ', w - len);
    std::memcpy(out + (w - len), text, len);
  }
  return 1;
}

}  // namespace record
