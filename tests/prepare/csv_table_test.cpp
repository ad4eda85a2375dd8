// The CSV reader of the trial tables, on tables as spreadsheets and
// databases export them: each table read whole, and read again from a
// source that hands over a byte or two at a time, so that every row and
// field also meets the end of the reader's block; the values of a value
// cell; and the faults of the quoting, with their messages.

#include "prepare/csv_table.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "record/record_error.hpp"

namespace {

using prepare::CsvDialect;
using prepare::CsvReader;
using prepare::CsvRow;
using prepare::ValueText;

// A source that hands over at most `step` bytes a read.
class Trickle : public prepare::ByteSource {
 public:
  Trickle(std::string_view text, std::size_t step) : rest_(text), step_(step) {}
  std::size_t read(char* data, std::size_t size) override {
    const std::size_t n = std::min({size, step_, rest_.size()});
    std::copy_n(rest_.data(), n, data);
    rest_.remove_prefix(n);
    return n;
  }

 private:
  std::string_view rest_;
  std::size_t step_;
};

struct Read {
  char delimiter;
  std::vector<std::vector<std::string>> rows;
  std::vector<std::int64_t> lines;
};

Read read_all(prepare::ByteSource& source) {
  CsvReader reader(source, "t.csv");
  Read r{reader.dialect().delimiter, {}, {}};
  CsvRow row;
  while (reader.next(row)) {
    r.rows.emplace_back(row.fields.begin(), row.fields.end());
    r.lines.push_back(row.line);
  }
  return r;
}

using Rows = std::vector<std::vector<std::string>>;

TEST(PrepareCsv, RowsAndTheirLines) {
  struct Case {
    const char* what;
    std::string text;
    char delimiter;
    Rows rows;
    std::vector<std::int64_t> lines;
  };
  const Case cases[] = {
      {"plain", "year,loc\n2013,Davis\n", ',', {{"year", "loc"}, {"2013", "Davis"}}, {1, 2}},
      {"no line end at the end", "a,b\n1,2", ',', {{"a", "b"}, {"1", "2"}}, {1, 2}},
      {"CR LF", "a,b\r\n1,2\r\n", ',', {{"a", "b"}, {"1", "2"}}, {1, 2}},
      {"CR LF, the last line's ended by its CR alone", "a,b\r\n1,2\r", ',', {{"a", "b"}, {"1", "2"}}, {1, 2}},
      {"the same after a quoted field", "a,b\r\n1,\"2\"\r", ',', {{"a", "b"}, {"1", "2"}}, {1, 2}},
      {"empty lines, one at the end", "a,b\n\n1,2\n\r\n", ',', {{"a", "b"}, {"1", "2"}}, {1, 3}},
      {"empty fields and a trailing delimiter", "a,b,c\n,,\n1,,3,\n", ',',
       {{"a", "b", "c"}, {"", "", ""}, {"1", "", "3", ""}}, {1, 2, 3}},
      {"a quoted delimiter and a doubled quote", "a,b\n\"Davis, CA\",\"5\"\"3\"\n", ',',
       {{"a", "b"}, {"Davis, CA", "5\"3"}}, {1, 2}},
      {"an empty quoted field", "a,b\n\"\",x\n", ',', {{"a", "b"}, {"", "x"}}, {1, 2}},
      {"line ends inside quotes count as lines", "a,b\n\"one\ntwo\",x\n\"3\r\n4\",y\nz,w\n", ',',
       {{"a", "b"}, {"one\ntwo", "x"}, {"3\r\n4", "y"}, {"z", "w"}}, {1, 2, 4, 6}},
      {"a quoted field before CR LF", "a,b\r\n1,\"2\"\r\n", ',', {{"a", "b"}, {"1", "2"}}, {1, 2}},
      {"a quote inside a plain field is a letter", "a,b\n5'3\",x\"y\n", ',', {{"a", "b"}, {"5'3\"", "x\"y"}}, {1, 2}},
      {"semicolons with decimal commas", "year;loc;yield\n2013;Davis;5,42\n", ';',
       {{"year", "loc", "yield"}, {"2013", "Davis", "5,42"}}, {1, 2}},
      {"tabs, commas and semicolons in fields", "year\tloc\n2013\tDavis, CA; north\n", '\t',
       {{"year", "loc"}, {"2013", "Davis, CA; north"}}, {1, 2}},
      {"a byte-order mark", "\xEF\xBB\xBFgen;yield\n1;2\n", ';', {{"gen", "yield"}, {"1", "2"}}, {1, 2}},
      {"the dialect is the header line's", "a,b\n1;2,3\n", ',', {{"a", "b"}, {"1;2", "3"}}, {1, 2}},
      {"a tab beats a semicolon in the header", "a;b\tc\n1;2\t3\n", '\t', {{"a;b", "c"}, {"1;2", "3"}}, {1, 2}},
      {"UTF-8 names", "loc\nZ\xC3\xBCrich\n", ',', {{"loc"}, {"Z\xC3\xBCrich"}}, {1, 2}},
  };
  for (const Case& c : cases) {
    for (const std::size_t step : {std::size_t{1} << 30, std::size_t{1}, std::size_t{2}, std::size_t{3}}) {
      Trickle source(c.text, step);
      const Read r = read_all(source);
      EXPECT_EQ(r.delimiter, c.delimiter) << c.what << ", " << step << " bytes a read";
      EXPECT_EQ(r.rows, c.rows) << c.what << ", " << step << " bytes a read";
      EXPECT_EQ(r.lines, c.lines) << c.what << ", " << step << " bytes a read";
    }
  }
}

// A row longer than the reader's block, read through it whole.
TEST(PrepareCsv, RowLongerThanTheBlock) {
  const std::string name(3 << 20, 'x');
  const std::string text = "loc,gen\n\"" + name + "\",g\n" + name + ",h\n";
  prepare::TextSource source(text);
  const Read r = read_all(source);
  ASSERT_EQ(r.rows.size(), 3u);
  EXPECT_EQ(r.rows[1], (std::vector<std::string>{name, "g"}));
  EXPECT_EQ(r.rows[2], (std::vector<std::string>{name, "h"}));
  EXPECT_EQ(r.lines, (std::vector<std::int64_t>{1, 2, 3}));
}

TEST(PrepareCsv, QuotingFaults) {
  struct Case {
    std::string text;
    record::Fault fault;
    std::string message;
  };
  const Case cases[] = {
      {"a,b\n1,2\n\"open,3\n4,5\n", record::Fault::EndOfFile,
       "proxscreen: t.csv:3: end of file: table file (the quoted field that begins on line 3 is not closed: the "
       "table ends inside it)"},
      {"a,b\n\"one\ntwo\",\"three\n", record::Fault::EndOfFile,
       "proxscreen: t.csv:3: end of file: table file (the quoted field that begins on line 3 is not closed: the "
       "table ends inside it)"},
      {"a,b\n\"Davis\" CA,2\n", record::Fault::Unreadable,
       "proxscreen: t.csv:2: unreadable value: table file: \" CA\" (text after the closing quote of a quoted "
       "field; a quote inside a quoted field is written twice)"},
  };
  for (const Case& c : cases) {
    for (const std::size_t step : {std::size_t{1} << 30, std::size_t{1}}) {
      Trickle source(c.text, step);
      try {
        read_all(source);
        ADD_FAILURE() << "no fault for " << testing::PrintToString(c.text);
      } catch (const record::RecordError& e) {
        EXPECT_EQ(e.fault(), c.fault);
        EXPECT_EQ(std::string(e.what()), c.message);
      }
    }
  }
}

TEST(PrepareCsv, ValueCells) {
  struct Case {
    const char* text;
    bool decimal_comma;
    ValueText kind;
    double value;
  };
  const Case cases[] = {
      {"5.42", false, ValueText::Number, 5.42},
      {"-5.42", false, ValueText::Number, -5.42},
      {"+7", false, ValueText::Number, 7.0},
      {".5", false, ValueText::Number, 0.5},
      {"5.", false, ValueText::Number, 5.0},
      {"1e3", false, ValueText::Number, 1000.0},
      {"2E-4", false, ValueText::Number, 0.0002},
      {"-1.5e+2", false, ValueText::Number, -150.0},
      {"0.1", false, ValueText::Number, 0.1},
      {"1e-400", false, ValueText::Number, 0.0},
      {"5,42", true, ValueText::Number, 5.42},
      {"-0,5e1", true, ValueText::Number, -5.0},
      {"5.42", true, ValueText::Number, 5.42},
      {"", false, ValueText::Missing, 0},
      {"NA", false, ValueText::Missing, 0},
      {"NaN", true, ValueText::Missing, 0},
      {".", false, ValueText::Missing, 0},
      {"5,42", false, ValueText::NotANumber, 0},
      {"1.234,5", true, ValueText::NotANumber, 0},
      {"1,234.5", true, ValueText::NotANumber, 0},
      {"na", false, ValueText::NotANumber, 0},
      {"nan", false, ValueText::NotANumber, 0},
      {"inf", false, ValueText::NotANumber, 0},
      {" 5", false, ValueText::NotANumber, 0},
      {"5 ", false, ValueText::NotANumber, 0},
      {"e3", false, ValueText::NotANumber, 0},
      {"1e", false, ValueText::NotANumber, 0},
      {"1d3", false, ValueText::NotANumber, 0},
      {"0x10", false, ValueText::NotANumber, 0},
      {"--5", false, ValueText::NotANumber, 0},
      {"-", false, ValueText::NotANumber, 0},
      {"1e999", false, ValueText::OutOfRange, 0},
  };
  for (const Case& c : cases) {
    const CsvDialect dialect{c.decimal_comma ? ';' : ',', c.decimal_comma};
    double v = -1;
    EXPECT_EQ(prepare::read_value(c.text, dialect, v), c.kind) << c.text;
    if (c.kind == ValueText::Number) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

TEST(PrepareCsv, FieldsWrittenForEveryReader) {
  struct Case {
    const char* text;
    const char* field;
  };
  const Case cases[] = {
      {"Davis", "Davis"},
      {"Davis, CA", "\"Davis, CA\""},
      {"5\"3", "\"5\"\"3\""},
      {"one\ntwo", "\"one\ntwo\""},
      {" lead", "\" lead\""},
      {"trail ", "\"trail \""},
      {"semi;colon", "semi;colon"},
      {"", ""},
  };
  for (const Case& c : cases) {
    std::string out;
    prepare::append_csv_field(out, c.text);
    EXPECT_EQ(out, c.field) << c.text;
    // What the field writes reads back as the text.
    const std::string table = "x\n" + out + "\n";  // the source reads it in place
    prepare::TextSource source(table);
    const Read r = read_all(source);
    if (*c.text != '\0') {
      EXPECT_EQ(r.rows.at(1).at(0), c.text);
    }
  }
}

}  // namespace
