#pragma once
// The table of trial results as analysts export it from a spreadsheet or a
// database: CSV with a header row, its delimiter found in the header line,
// fields quoted as RFC 4180 quotes them, UTF-8 with or without a byte-order
// mark, lines ended by LF or CR LF. Values take a point, or a decimal comma
// where the delimiter leaves the comma free.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace prepare {

// Where the bytes of a table come from: a file, or text in memory.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to `size` bytes into `data`; 0 at the end. A failure is a fatal
  // error naming the table.
  virtual std::size_t read(char* data, std::size_t size) = 0;
};

// A table held in memory (the web page's, and the tests').
class TextSource : public ByteSource {
 public:
  explicit TextSource(std::string_view text) : rest_(text) {}
  std::size_t read(char* data, std::size_t size) override;

 private:
  std::string_view rest_;
};

// A table file, open while the source lives; a file that cannot be opened
// is a fatal error naming it as the table.
class FileSource : public ByteSource {
 public:
  explicit FileSource(std::string path);
  ~FileSource() override;
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;
  std::size_t read(char* data, std::size_t size) override;

 private:
  std::string path_;
  int fd_;
};

// How a table writes its fields.
struct CsvDialect {
  char delimiter = ',';
  // A value may be written 5,42 (a semicolon or tab table, as spreadsheets
  // in many countries save it).
  bool decimal_comma = false;
};

// The dialect of a table from its header line: a tab, else a semicolon,
// else a comma.
CsvDialect find_dialect(std::string_view header_line);

// One row of the table: its fields, and the line it begins on (the header
// is line 1). The fields stay valid until the next row is read.
struct CsvRow {
  std::vector<std::string_view> fields;
  std::int64_t line = 0;
};

// Reads the rows of a table one at a time, holding no more of it than the
// row being read and a block of bytes around it.
class CsvReader {
 public:
  // `file` names the table in messages. A byte-order mark is skipped; the
  // dialect is found in the first line.
  CsvReader(ByteSource& source, std::string_view file);

  const CsvDialect& dialect() const { return dialect_; }
  const std::string& file() const { return file_; }

  // The next row into `row`; false at the end of the table. Empty lines
  // hold no row and are passed over. A quoted field that is not closed, or
  // that goes on after its closing quote, is a fatal error (RecordError).
  bool next(CsvRow& row);

 private:
  // Where a field's text lies: in the block, or in the row's own copy for
  // a quoted field with doubled quotes.
  struct Span {
    bool copied;
    std::size_t from, size;
  };
  enum class Scan : std::uint8_t { Row, EmptyLine, NeedMore, End };

  Scan scan_row();
  // Each scans one field at `at`; false when the block ends before the
  // field does and the table goes on.
  bool quoted_field(std::size_t& at, std::int64_t& lines);
  bool plain_field(std::size_t& at);
  // Reads more of the table after what the block holds from `keep` on;
  // false at its end.
  bool refill(std::size_t keep);

  ByteSource& source_;
  std::string file_;
  std::string block_;        // bytes read and not yet taken, from 0 to end_
  std::size_t end_ = 0;
  std::size_t pos_ = 0;      // the start of the next row in the block
  bool at_end_ = false;      // the source has no more bytes
  std::int64_t line_ = 1;    // the line at pos_
  std::int64_t row_line_ = 0;  // the line the row last scanned begins on
  std::vector<Span> spans_;  // the fields of the row being scanned
  std::string copied_;       // their text where quotes were doubled
  CsvDialect dialect_;
};

// What the text of a value cell holds.
enum class ValueText : std::uint8_t {
  Number,
  Missing,     // empty, NA, NaN or .
  NotANumber,  // anything else
  OutOfRange,  // a number beyond the range of a 64-bit real
};

// Reads a value cell: an optional sign, digits with an optional fraction
// (-5.42, .5, 5.), an optional exponent (1e3, 2E-4); a decimal comma in
// place of the point where the dialect allows it. `out` is set for a Number.
ValueText read_value(std::string_view text, const CsvDialect& dialect, double& out);

// Appends `text` as one CSV field, quoted (its quotes doubled) when it holds
// a comma, a quote or a line end, or begins or ends with a blank, so that
// every reader gets it back exactly.
void append_csv_field(std::string& out, std::string_view text);

}  // namespace prepare
