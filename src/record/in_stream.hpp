#pragma once
// An input stream of records: read strictly in sequence through a buffer of
// fixed size, whatever the length of the file or of its records. Records end
// at LF; a CR just before the LF is not part of the record; a last record
// without LF is still a record.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "record/layout.hpp"
#include "record/record_error.hpp"
#include "record/values.hpp"

namespace record {

// What separates free-form values: blanks (a blank or a tab), or a comma with
// or without blanks around it. The end of a record separates too, and a slash
// ends the read.
constexpr bool is_blank(char c) { return c == ' ' || c == '\t'; }
constexpr bool separates_values(char c) { return is_blank(c) || c == ','; }

// A variable of a free-form read: a run of integers or of reals.
struct Target {
  enum class Kind : std::uint8_t { Int, Real };
  Kind kind;
  std::size_t count;
  union {
    std::int32_t* ints;
    double* reals;
  };
  Target(std::int32_t& v) : kind(Kind::Int), count(1), ints(&v) {}
  Target(std::span<std::int32_t> v) : kind(Kind::Int), count(v.size()), ints(v.data()) {}
  Target(double& v) : kind(Kind::Real), count(1), reals(&v) {}
  Target(std::span<double> v) : kind(Kind::Real), count(v.size()), reals(v.data()) {}
};

class InStream {
 public:
  // An unbound stream whose buffer grows to `buffer_size` bytes while the
  // file fills it, and which bounds the length of a single free-form value:
  // a short file never takes more than it holds.
  explicit InStream(Role role, std::size_t buffer_size = 1 << 18);
  // Closes the descriptor if the stream owns it.
  ~InStream();
  InStream(const InStream&) = delete;
  InStream& operator=(const InStream&) = delete;

  // Binds the stream to an open descriptor, which it then owns (or not, for
  // standard input), and stands before its first record.
  void attach(int fd, std::string name, bool owned);
  // Reads from memory instead of a descriptor: for tests. `text` must outlive
  // the reads.
  void attach_text(std::string_view text, std::string name);

  // Formatted read of text fields (A, An, nX, Tn, groups) from the next
  // record; a fatal end of file when there is none. Throws std::logic_error
  // for an item that only writes.
  void read(const Layout& layout, std::initializer_list<std::span<char>> vars);

  // Free-form read of the targets from the next record onwards. Returns false
  // only when `end_aware` and the file ends before any value was taken;
  // every other end of file is fatal, and so is a value that does not convert.
  bool read_free(std::initializer_list<Target> targets, bool end_aware = false);

  // Number of the record the stream stands in (1 for the first).
  std::int64_t record() const { return line_ + 1; }
  // The null value ("," or "r*") or the slash that left the last variable of
  // the last free-form read as it was; empty when a value filled it.
  std::string_view last_null() const { return std::string_view(null_text_, null_len_); }
  // The value that took the last variable of the last free-form read, as
  // written (its first 24 characters).
  std::string_view last_value() const { return std::string_view(value_text_, value_len_); }
  // Number of the record that held the last value of the last free-form read
  // (or the null value or slash it ended on).
  std::int64_t value_record() const { return value_line_ + 1; }
  // True when the record that held the last value of the last free-form read
  // went on with more than blanks and commas: values the read left unread.
  // Whatever follows a slash there is not counted, nor a read that ended on
  // a slash.
  bool left_over() const { return left_len_ > 0; }
  // What was left unread, from its first character up to the end of that
  // record (its first 60 characters, trailing blanks dropped); empty when
  // nothing was.
  std::string_view left_over_text() const { return std::string_view(left_text_, left_len_); }
  // True when a comma stood between the last value of the last free-form
  // read and what was left over after it: with a value such as 2,0 the
  // comma was meant as a decimal comma.
  bool left_over_after_comma() const { return left_len_ > 0 && left_after_comma_; }
  // Length of the record the last formatted read took its fields from (the
  // last one, when a long list went on over several), CR LF not counted,
  // however many of its columns the layout reached.
  std::size_t record_length() const { return record_length_; }
  // The text of that record, its first 256 columns (enough for any typed
  // file name), CR LF not counted.
  std::string_view record_text() const { return std::string_view(record_text_, record_text_len_); }
  // The role of the file in the job.
  Role role() const { return role_; }
  // The file's name as given to attach.
  const std::string& name() const { return name_; }
  // Closes the descriptor if the stream owns it.
  void close() noexcept;

 private:
  // The stages of a free-form read.
  struct Token;
  class TargetCursor;
  enum class Met : std::uint8_t;
  // Passes the separators up to what comes next: a token, a null value, a
  // slash or the end of the file.
  Met next_token(bool& after_value);
  // Takes the token at the current position, refilling the buffer as needed.
  Token scan_token();
  // Takes the r* of an r*v or r* token: r, or 1 when there is none.
  std::int64_t repeat_count(Token& token);
  // Gives the token's value to `repeat` variables from `tg` on.
  void assign(const Token& token, std::int64_t repeat, TargetCursor& tg);
  // Skips to the next record, noting any values left over on this one.
  void skip_rest_of_record();
  void note_left_over();

  // The columns of a record a formatted read can reach.
  static constexpr std::size_t kTextColumns = 256;
  // Takes the next record into `line`, its first kTextColumns columns;
  // returns how many it holds.
  std::size_t load_record(char* line);
  bool fill(std::size_t keep_from);  // refill, keeping buf_[keep_from, end_)
  bool more() { return pos_ < end_ || fill(pos_); }
  void skip_record();
  [[noreturn]] void fail(Fault fault, std::string_view text, std::string_view detail = {});

  Role role_;
  std::string name_;
  int fd_ = -1;
  bool owned_ = false;
  std::string_view text_;  // memory source
  std::size_t text_pos_ = 0;
  bool eof_ = false;
  // Doubles the buffer, up to cap_, keeping buf_[0, end_); false when it is
  // already as large as it grows.
  bool grow();

  std::unique_ptr<char[]> buf_;
  std::size_t cap_;   // the most the buffer grows to
  std::size_t size_;  // the buffer as it stands
  bool filled_ = false;  // the last read filled the room it was given
  std::size_t pos_ = 0, end_ = 0;
  static constexpr std::size_t kMaxRecordLength = std::size_t{256} << 20;
  std::size_t unbroken_ = 0;  // bytes read since the last line feed met
  std::int64_t line_ = 0;  // line feeds consumed
  std::int64_t value_line_ = 0;
  char null_text_[24] = {};
  char value_text_[24] = {};
  std::size_t value_len_ = 0;
  std::size_t null_len_ = 0;
  char left_text_[60] = {};
  std::size_t left_len_ = 0;
  bool left_after_comma_ = false;
  std::size_t record_length_ = 0;
  char record_text_[kTextColumns] = {};
  std::size_t record_text_len_ = 0;
};

}  // namespace record
