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

// A value that a comma between two digits split in two, as a decimal comma
// does: "5,419161" reads as the values 5 and 419161.
struct SplitValue {
  std::string_view text;       // as written: the digits before the comma, the comma, the digits after it
  std::size_t comma = 0;       // where the comma stands in `text`
  std::int64_t record = 0;     // the record it stands in
  bool second_read = false;    // the digits after the comma were read as the next value; else left over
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
  // standard input), and stands before its first record. A file (not the
  // console) that begins with a UTF-8 byte-order mark is read from after the
  // mark: its records and columns are those of the file without it.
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

  // True when the file began with a UTF-8 byte-order mark, which was
  // skipped; known once the first read has begun.
  bool byte_order_mark() const { return mark_; }

  // The first value of the last free-form read that was read into a real
  // and ended at a comma directly followed by a digit, when the value was
  // written as digits alone: the form of a decimal comma. Empty text when
  // there was none.
  SplitValue decimal_comma() const {
    return {std::string_view(comma_text_, comma_len_), comma_at_, comma_line_ + 1, comma_second_read_};
  }
  // How many variables of the last free-form read a value or a null value
  // had reached when the file ended; for messages about what was cut off.
  std::size_t reached_at_end() const { return reached_at_end_; }

  // Number of the record the stream stands in (1 for the first).
  std::int64_t record() const { return line_ + 1; }
  // The null value ("," or "r*") or the slash that left the last variable of
  // the last free-form read as it was; empty when a value filled it.
  std::string_view last_null() const { return std::string_view(null_text_, null_len_); }
  // The first variable of the last free-form read that a null value or a
  // slash left as it was: its place among the variables of the read (from
  // 0), the record the null value or slash stood in, and how many variables
  // of the read were so left; count 0 when every variable took a value.
  struct Unfilled {
    std::size_t first = 0;
    std::int64_t record = 0;
    std::size_t count = 0;
    std::string_view text;  // the null value or slash, as written
  };
  Unfilled unfilled() const { return {unfilled_first_, unfilled_line_ + 1, unfilled_count_, last_unfilled_text()}; }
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
  // Notes the token, a value just read into a real and followed by a comma,
  // when it and what follows the comma have the form of a decimal comma.
  void note_decimal_comma(const Token& token, bool second_read);
  // Passes over a byte-order mark at the start of a file.
  void skip_mark();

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
  // Variables of the read the last null value or slash left, from `at` on;
  // the first such note of a read is the one kept.
  void note_unfilled(std::size_t at, std::size_t count, std::string_view text);
  std::string_view last_unfilled_text() const { return std::string_view(unfilled_text_, unfilled_len_); }
  char null_text_[24] = {};
  char unfilled_text_[24] = {};
  std::size_t unfilled_len_ = 0, unfilled_first_ = 0, unfilled_count_ = 0;
  std::int64_t unfilled_line_ = 0;
  char value_text_[24] = {};
  std::size_t value_len_ = 0;
  std::size_t null_len_ = 0;
  char left_text_[60] = {};
  std::size_t left_len_ = 0;
  bool mark_checked_ = false;
  bool mark_ = false;
  char comma_text_[48] = {};
  std::size_t comma_len_ = 0;
  std::size_t comma_at_ = 0;
  std::int64_t comma_line_ = 0;
  bool comma_second_read_ = false;
  std::size_t reached_at_end_ = 0;
  std::size_t record_length_ = 0;
  char record_text_[kTextColumns] = {};
  std::size_t record_text_len_ = 0;
};

}  // namespace record
