#pragma once
// An output stream of records: a fixed buffer in which each record is built
// in place and ended with CR LF; it is handed to the operating system only
// when the buffer is full, at the end of a console statement, or on close.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "record/layout.hpp"
#include "record/record_error.hpp"
#include "record/values.hpp"

namespace record {

class OutStream {
 public:
  // The longest record a layout may build, in columns.
  static constexpr std::size_t kMaxRecord = 1024;

  // An unbound stream whose buffer grows, as records pass through it, to
  // `buffer_size` bytes (at least two records): a short file never takes
  // more than it writes. Throws std::logic_error on a smaller size.
  OutStream(Role role, std::size_t buffer_size);
  // Hands on what complete records there are and closes, ignoring failures.
  ~OutStream();
  OutStream(const OutStream&) = delete;
  OutStream& operator=(const OutStream&) = delete;

  // Binds the stream to an open descriptor, which it then owns (or not, for
  // standard output); `name` is the file's name in messages.
  void attach(int fd, std::string name, bool owned);
  // Keeps the records in memory, appended to `sink`, instead: for tests.
  void capture(std::string* sink);
  // Keeps nothing from here on: the records are built and dropped (the
  // console of a quiet run).
  void discard() { discard_ = true; }

  // With `on`, every write is handed on at once: the console does so, so that
  // a prompt shows before its answer is read.
  void set_flush_each_statement(bool on) { flush_each_ = on; }

  // One formatted write: the values through the layout, starting a new record
  // and ending the last one with CR LF (none after a closing $). Throws
  // std::logic_error when a value does not fit its item's kind.
  void write(const Layout& layout, std::initializer_list<Value> values = {});

  // Text that is not built through a layout (CSV rows, HTML): the bytes as
  // they are, whole lines ended by the caller with LF. A failed write keeps
  // every whole line, as it keeps every whole record.
  void write_bytes(std::string_view bytes);

  // Hands the complete records on to the file; a failure is a fatal write
  // error (RecordError, Fault::WriteFailed). After an interrupt it throws
  // record::Interrupted instead, writing nothing.
  void flush();
  // Flushes and closes; a failure is a fatal write error.
  void close();
  // After a fatal error elsewhere or an interrupt: hands on what complete
  // records there are and closes, ignoring any further failure.
  void close_quietly() noexcept;

  // True once attach() has bound the stream to a file: the file was
  // created or emptied.
  bool attached() const { return attached_; }
  // The role of the file in the job.
  Role role() const { return role_; }
  // The file's name as given to attach.
  const std::string& name() const { return name_; }

 private:
  class ValueCursor;

  // The stages of a formatted write: the walk of the layout, one data item,
  // and one routine per kind of value. Each routine returns how many values
  // it took, 0 when the value is not of its kind.
  void write_items(const Layout& layout, ValueCursor& vals);
  bool write_data(const Layout& layout, const Item& item, ValueCursor& vals);
  std::size_t write_numbers(const Item& item, const ValueCursor& vals, std::int32_t rep);
  template <class T, class Format>
  std::size_t write_run(const Item& item, const T* first, std::size_t n, Format format);
  std::size_t write_text(const Item& item, const ValueCursor& vals);

  void begin_record();
  void end_record(bool open);
  char* field(int width);  // the next `width` columns at the current column
  void put(const char* text, std::size_t n);
  // Writes the complete records held in the buffer to the file (or the
  // captured text), as flush() does, whether or not an interrupt came.
  void write_buffered();
  [[noreturn]] void write_failed(int err);
  void cut_to_whole_records(std::size_t sent);

  Role role_;
  std::string name_;
  int fd_ = -1;
  bool owned_ = false;
  bool flush_each_ = false;
  bool broken_ = false;
  bool discard_ = false;
  bool attached_ = false;
  std::string* sink_ = nullptr;
  // Doubles the buffer, up to cap_, keeping what it holds; false when it is
  // already as large as it grows.
  bool grow();

  std::unique_ptr<char[]> buf_;
  std::size_t cap_;   // the most the buffer grows to
  std::size_t size_;  // the buffer as it stands
  std::uint64_t written_ = 0;  // bytes handed to the file so far
  std::size_t len_ = 0;  // complete records waiting in the buffer
  std::size_t rec_ = 0;  // start of the record being built
  std::size_t col_ = 0;  // current column, from 0
  std::size_t hwm_ = 0;  // length of the record so far
};

}  // namespace record
