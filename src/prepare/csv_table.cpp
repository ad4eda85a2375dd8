#include "prepare/csv_table.hpp"

#include <algorithm>
#include <cstring>

#include "record/numbers.hpp"
#include "record/record_error.hpp"
#include "system/system.hpp"

namespace prepare {

namespace {

using record::Fault;
using record::RecordError;
using record::Role;

// A block holds many rows of any table; one row longer than that grows it.
constexpr std::size_t kBlock = std::size_t{1} << 20;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

std::size_t TextSource::read(char* data, std::size_t size) {
  const std::size_t n = std::min(size, rest_.size());
  std::memcpy(data, rest_.data(), n);
  rest_.remove_prefix(n);
  return n;
}

FileSource::FileSource(std::string path) : path_(std::move(path)), fd_(-1) {
  if (path_.empty()) throw RecordError(Fault::CannotOpen, Role::Table, path_, 0, {}, "blank file name");
  const sys::Opened f = sys::open_input(path_);
  if (f.fd < 0) throw RecordError(Fault::CannotOpen, Role::Table, path_, 0, {}, sys::error_text(f.error));
  fd_ = f.fd;
}

FileSource::~FileSource() {
  if (fd_ >= 0) sys::close(fd_);
}

std::size_t FileSource::read(char* data, std::size_t size) {
  const sys::Moved m = sys::read(fd_, data, size);
  if (m.error != 0 && m.count == 0) throw RecordError(Fault::ReadFailed, Role::Table, path_, 0, {}, sys::error_text(m.error));
  return m.count;
}

CsvDialect find_dialect(std::string_view header_line) {
  CsvDialect d;
  if (header_line.find('\t') != std::string_view::npos) {
    d.delimiter = '\t';
  } else if (header_line.find(';') != std::string_view::npos) {
    d.delimiter = ';';
  }
  d.decimal_comma = d.delimiter != ',';
  return d;
}

CsvReader::CsvReader(ByteSource& source, std::string_view file) : source_(source), file_(file) {
  block_.resize(kBlock);
  refill(0);
  // The first line decides the delimiter, so the block must hold all of it.
  while (std::memchr(block_.data(), '\n', end_) == nullptr && refill(0)) {
  }
  std::string_view head(block_.data(), end_);
  if (head.starts_with(kByteOrderMark)) {
    pos_ = kByteOrderMark.size();
    head.remove_prefix(kByteOrderMark.size());
  }
  dialect_ = find_dialect(head.substr(0, head.find('\n')));
}

bool CsvReader::refill(std::size_t keep) {
  if (at_end_) return false;
  // What is kept moves to the front; the block doubles when it is all kept.
  std::memmove(block_.data(), block_.data() + keep, end_ - keep);
  end_ -= keep;
  pos_ -= std::min(pos_, keep);
  if (end_ == block_.size()) block_.resize(2 * block_.size());
  const std::size_t n = source_.read(block_.data() + end_, block_.size() - end_);
  end_ += n;
  if (n == 0) at_end_ = true;
  return n > 0;
}

bool CsvReader::next(CsvRow& row) {
  for (;;) {
    const Scan scan = scan_row();
    if (scan == Scan::End) return false;
    if (scan == Scan::EmptyLine) continue;
    if (scan == Scan::NeedMore) {
      refill(pos_);
      continue;
    }
    row.fields.clear();
    for (const Span& s : spans_) {
      const char* base = s.copied ? copied_.data() : block_.data();
      row.fields.emplace_back(base + s.from, s.size);
    }
    row.line = row_line_;
    return true;
  }
}

// Scans the row at pos_. On Row its fields are in spans_ and pos_ and line_
// stand after it; on NeedMore nothing has moved, and the row is scanned
// again from its start once the block holds more.
CsvReader::Scan CsvReader::scan_row() {
  spans_.clear();
  copied_.clear();
  std::size_t at = pos_;
  if (at == end_) return at_end_ ? Scan::End : Scan::NeedMore;
  if (block_[at] == '\n' || block_[at] == '\r') {
    const bool crlf = block_[at] == '\r' && at + 1 < end_ && block_[at + 1] == '\n';
    if (block_[at] == '\n' || crlf) {
      pos_ = at + (crlf ? 2 : 1);
      ++line_;
      return Scan::EmptyLine;
    }
    if (at + 1 == end_ && !at_end_) return Scan::NeedMore;
  }
  std::int64_t lines = 0;  // line ends inside quoted fields
  for (;;) {
    const bool quoted = block_[at] == '"';
    if (quoted ? !quoted_field(at, lines) : !plain_field(at)) return Scan::NeedMore;
    if (at == end_) {
      if (!at_end_) return Scan::NeedMore;
      break;
    }
    const char c = block_[at];
    if (c == dialect_.delimiter) {
      ++at;
      if (at == end_) {
        if (!at_end_) return Scan::NeedMore;
        spans_.push_back({false, at, 0});
        break;
      }
      continue;
    }
    if (c == '\n') {
      ++at;
      ++lines;
      break;
    }
    if (c == '\r' && at + 1 < end_ && block_[at + 1] == '\n') {
      at += 2;
      ++lines;
      break;
    }
    if (c == '\r' && at + 1 == end_) {
      if (!at_end_) return Scan::NeedMore;
      at += 1;  // a table whose last line ends in a CR alone
      break;
    }
    // Only a quoted field stops before anything else.
    std::size_t stop = at;
    while (stop < end_ && block_[stop] != dialect_.delimiter && block_[stop] != '\n') ++stop;
    if (stop == end_ && !at_end_) return Scan::NeedMore;  // the message shows the whole of it
    throw RecordError(Fault::Unreadable, Role::Table, file_, line_ + lines,
                      std::string_view(block_.data() + at, stop - at),
                      "text after the closing quote of a quoted field; a quote inside a quoted field is written twice");
  }
  pos_ = at;
  row_line_ = line_;
  line_ += lines;
  return Scan::Row;
}

bool CsvReader::plain_field(std::size_t& at) {
  const char* const first = block_.data() + at;
  const char* const last = block_.data() + end_;
  const char delimiter = dialect_.delimiter;
  const char* p = first;
  while (p != last && *p != delimiter && *p != '\n') ++p;
  if (p == last && !at_end_) return false;
  std::size_t size = static_cast<std::size_t>(p - first);
  // A CR before the LF, or at the very end of the table, ends the line, not
  // the field.
  if ((p == last || *p == '\n') && size > 0 && p[-1] == '\r') --size;
  spans_.push_back({false, at, size});
  at += static_cast<std::size_t>(p - first);
  return true;
}

bool CsvReader::quoted_field(std::size_t& at, std::int64_t& lines) {
  const std::size_t from = at + 1;
  std::size_t q = from;
  bool doubled = false;
  for (;;) {
    const void* found = std::memchr(block_.data() + q, '"', end_ - q);
    if (found == nullptr) {
      if (!at_end_) return false;
      throw RecordError(Fault::EndOfFile, Role::Table, file_, line_ + lines, {},
                        "the quoted field that begins on line " + std::to_string(line_ + lines) +
                            " is not closed: the table ends inside it");
    }
    const std::size_t k = static_cast<std::size_t>(static_cast<const char*>(found) - block_.data());
    if (k + 1 == end_ && !at_end_) return false;
    if (k + 1 < end_ && block_[k + 1] == '"') {
      doubled = true;
      q = k + 2;
      continue;
    }
    q = k;
    break;
  }
  const std::string_view text(block_.data() + from, q - from);
  if (!doubled) {
    spans_.push_back({false, from, q - from});
  } else {
    const std::size_t start = copied_.size();
    for (std::size_t k = 0; k < text.size(); ++k) {
      copied_ += text[k];
      if (text[k] == '"') ++k;
    }
    spans_.push_back({true, start, copied_.size() - start});
  }
  lines += std::count(text.begin(), text.end(), '\n');
  at = q + 1;
  return true;
}

ValueText read_value(std::string_view text, const CsvDialect& dialect, double& out) {
  if (text.empty() || text == "NA" || text == "NaN" || text == ".") return ValueText::Missing;
  std::size_t i = 0;
  const std::size_t n = text.size();
  auto digits = [&] {
    const std::size_t start = i;
    while (i < n && text[i] >= '0' && text[i] <= '9') ++i;
    return i - start;
  };
  if (text[i] == '+' || text[i] == '-') ++i;
  std::size_t count = digits();
  std::size_t comma = std::string_view::npos;
  if (i < n && (text[i] == '.' || (text[i] == ',' && dialect.decimal_comma))) {
    if (text[i] == ',') comma = i;
    ++i;
    count += digits();
  }
  if (count == 0) return ValueText::NotANumber;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() == 0) return ValueText::NotANumber;
  }
  if (i != n) return ValueText::NotANumber;
  std::string with_point;
  std::string_view number = text;
  if (comma != std::string_view::npos) {
    with_point.assign(text);
    with_point[comma] = '.';
    number = with_point;
  }
  switch (record::parse_real(number, out)) {
    case record::Conversion::Ok: return ValueText::Number;
    case record::Conversion::OutOfRange: return ValueText::OutOfRange;
    case record::Conversion::Unreadable: break;
  }
  return ValueText::NotANumber;
}

void append_csv_field(std::string& out, std::string_view text) {
  const bool quote = text.find_first_of(",\"\r\n") != std::string_view::npos ||
                     (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.back() == ' ' ||
                                        text.back() == '\t'));
  if (!quote) {
    out += text;
    return;
  }
  out += '"';
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

}  // namespace prepare
