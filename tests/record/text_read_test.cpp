// Formatted reads of text fields: A, An, nX, Tn and groups, one record per
// pass of the layout.

#include <fcntl.h>
#include <gtest/gtest.h>

#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "record/in_stream.hpp"
#include "record/layout.hpp"
#include "record/record_error.hpp"

namespace {

using record::Fault;
using record::InStream;
using record::Layout;
using record::RecordError;
using record::Role;

std::span<char> sp(std::string& s) { return std::span<char>(s.data(), s.size()); }

// Variables start as '#' so that every column a read leaves alone shows.
void read_into(InStream& in, const Layout& layout, std::vector<std::string>& v) {
  switch (v.size()) {
    case 1: in.read(layout, {sp(v[0])}); break;
    case 2: in.read(layout, {sp(v[0]), sp(v[1])}); break;
    case 3: in.read(layout, {sp(v[0]), sp(v[1]), sp(v[2])}); break;
    case 4: in.read(layout, {sp(v[0]), sp(v[1]), sp(v[2]), sp(v[3])}); break;
    case 5: in.read(layout, {sp(v[0]), sp(v[1]), sp(v[2]), sp(v[3]), sp(v[4])}); break;
    default: throw std::logic_error("read_into: up to five variables");
  }
}

std::vector<std::string> vars(std::initializer_list<std::size_t> lengths) {
  std::vector<std::string> v;
  for (const std::size_t n : lengths) v.emplace_back(n, '#');
  return v;
}

TEST(TextRead, FieldsFromOneRecord) {
  struct Case {
    const char* text;
    const char* layout;
    std::vector<std::size_t> lengths;
    std::vector<std::string> expected;
  };
  const std::string forty_two_blanks(42, ' ');
  const Case cases[] = {
      // A takes as many columns as the variable has characters.
      {"ABC\n", "A", {8}, {"ABC     "}},
      {"ABCDEFGHIJ\n", "A", {8}, {"ABCDEFGH"}},
      {"\n", "A", {8}, {"        "}},
      {"job1.prx\n", "A", {50}, {"job1.prx" + forty_two_blanks}},
      {"123456789012345678901234567890123456789012345678901234567890\n",
       "A",
       {50},
       {"12345678901234567890123456789012345678901234567890"}},
      {"  lead\n", "A", {8}, {"  lead  "}},
      // An with n < m: the n columns, then blanks.
      {"ABCDEFGH\n", "A4", {8}, {"ABCD    "}},
      // An with n > m: the rightmost m of the n columns.
      {"ABCDEFGHIJ\n", "A10", {8}, {"CDEFGHIJ"}},
      {"ABC\n", "A10", {8}, {"C       "}},
      {"ABCDEFGHIJKL\n", "A10", {8}, {"CDEFGHIJ"}},
      {"ABCDEFGH\n", "A8", {8}, {"ABCDEFGH"}},
      // Positioning.
      //12345678901234
      {"abcdef\n", "2X, A3", {3}, {"cde"}},
      {"abcdef\n", "T4, A2, T1, A2", {2, 2}, {"de", "ab"}},
      {"NAME1   xxNAME2\n", "A8, 2X, A8", {8, 8}, {"NAME1   ", "NAME2   "}},
      {"short\n", "T20, A3", {3}, {"   "}},
      // Columns beyond a short record are blanks.
      //12345678901234567890123
      {"     a\n", "4(5X, A1)", {1, 1, 1, 1}, {"a", " ", " ", " "}},
      {"     a     b     c     d\n", "4(5X, A1)", {1, 1, 1, 1}, {"a", "b", "c", "d"}},
      {"\n", "4(5X, A1)", {1, 1, 1, 1}, {" ", " ", " ", " "}},
      {"     a    \n", "4(5X, A1)", {1, 1, 1, 1}, {"a", " ", " ", " "}},
      // More items than variables: the read stops with the variables.
      {"abcdefgh\n", "8A1", {1, 1, 1, 1}, {"a", "b", "c", "d"}},
      // A CR before the LF is not part of the record.
      {"AB\r\n", "A", {8}, {"AB      "}},
      {"ABCD\r\n", "A4", {8}, {"ABCD    "}},
      // Any other CR is.
      {"AB\rCD\n", "A", {8}, {"AB\rCD   "}},
      {"A\r\r\n", "A", {8}, {"A\r      "}},
      {"\rX\n", "A", {3}, {"\rX "}},
      {"AB\r", "A", {8}, {"AB\r     "}},
      // The last record without LF.
      {"LAST", "A", {8}, {"LAST    "}},
  };
  for (const Case& c : cases) {
    InStream in(Role::NAQ, 1 << 12);
    in.attach_text(c.text, "names.naq");
    std::vector<std::string> v;
    for (const std::size_t n : c.lengths) v.emplace_back(n, '#');
    read_into(in, Layout(c.layout), v);
    EXPECT_EQ(v, c.expected) << c.layout << " on \"" << record::quote_text(c.text) << "\"";
    EXPECT_EQ(in.record(), 2) << c.layout << " on \"" << record::quote_text(c.text) << "\"";
  }
}

TEST(TextRead, EachPassOfTheLayoutTakesOneRecord) {
  struct Case {
    const char* layout;
    const char* text;
    std::vector<std::size_t> lengths;
    std::vector<std::string> expected;
    int next_record;
  };
  const Case cases[] = {
      {"A8", "ONE\nTWO\nTHREE\n", {8, 8}, {"ONE     ", "TWO     "}, 3},
      {"2A3", "aaabbb\ncccddd\neee\n", {3, 3, 3, 3, 3}, {"aaa", "bbb", "ccc", "ddd", "eee"}, 4},
      // Reversion to the last top-level group, with a new record each time.
      {"A2, (A1)", "abcd\nef\ngh\n", {2, 1, 1, 1}, {"ab", "c", "e", "g"}, 4},
      {"A2, 2(A1)", "abcd\nef\ngh\n", {2, 1, 1, 1, 1}, {"ab", "c", "d", "e", "f"}, 3},
  };
  for (const Case& c : cases) {
    InStream in(Role::NAQ, 1 << 12);
    in.attach_text(c.text, "names.naq");
    std::vector<std::string> v;
    for (const std::size_t n : c.lengths) v.emplace_back(n, '#');
    read_into(in, Layout(c.layout), v);
    EXPECT_EQ(v, c.expected) << c.layout;
    EXPECT_EQ(in.record(), c.next_record) << c.layout;
  }
}

TEST(TextRead, SuccessiveReadsAndTheEndOfFile) {
  struct Case {
    const char* text;
    std::vector<std::string> records;  // what successive A8 reads give
  };
  const Case cases[] = {
      {"AB\nCD\nEF\n", {"AB      ", "CD      ", "EF      "}},
      {"AB\r\nCD\r\nEF\r\n", {"AB      ", "CD      ", "EF      "}},
      {"AB\r\nCD\nEF\r\n", {"AB      ", "CD      ", "EF      "}},
      {"AB\nCD\nEF", {"AB      ", "CD      ", "EF      "}},
      {"AB\r\nCD\r\nEF", {"AB      ", "CD      ", "EF      "}},
      // The rest of a record after the field is skipped.
      {"ABCDEFGHIJ\nKLMNOPQRST\n", {"ABCDEFGH", "KLMNOPQR"}},
      {"\n\n", {"        ", "        "}},
      {"", {}},
  };
  const Layout a8("A8");
  for (const Case& c : cases) {
    InStream in(Role::NAQ, 1 << 12);
    in.attach_text(c.text, "names.naq");
    for (std::size_t k = 0; k < c.records.size(); ++k) {
      std::string v(8, '#');
      in.read(a8, {sp(v)});
      EXPECT_EQ(v, c.records[k]) << "record " << k + 1 << " of \"" << record::quote_text(c.text) << "\"";
    }
    std::string v(8, '#');
    try {
      in.read(a8, {sp(v)});
      ADD_FAILURE() << "no end of file after \"" << record::quote_text(c.text) << "\"";
    } catch (const RecordError& e) {
      EXPECT_EQ(e.fault(), Fault::EndOfFile);
      EXPECT_EQ(e.role(), Role::NAQ);
      // The end is met where the record after the last one would be.
      EXPECT_EQ(e.record(), static_cast<std::int64_t>(c.records.size()) + 1) << record::quote_text(c.text);
      const std::string what = e.what();
      EXPECT_NE(what.find("end of file"), std::string::npos) << what;
      EXPECT_NE(what.find("NAQ"), std::string::npos) << what;
      EXPECT_NE(what.find("names.naq"), std::string::npos) << what;
    }
    EXPECT_EQ(v, std::string(8, '#'));
  }
}

TEST(TextRead, EndOfFileInTheMiddleOfAReadIsFatal) {
  // A layout pass needs a second record that is not there.
  InStream in(Role::NAQ, 1 << 12);
  in.attach_text("ONE\n", "names.naq");
  auto v = vars({8, 8});
  try {
    read_into(in, Layout("A8"), v);
    ADD_FAILURE() << "no end of file";
  } catch (const RecordError& e) {
    EXPECT_EQ(e.fault(), Fault::EndOfFile);
  }
  EXPECT_EQ(v[0], "ONE     ");
}

TEST(TextRead, RecordsLongerThanTheBuffer) {
  // A 16-byte buffer refills many times within each record.
  const std::string r1 = "First record of sixty characters, well past the buffer size.";
  const std::string r2 = "Second: short";
  const std::string r3(300, 'x');
  const std::string text = r1 + "\r\n" + r2 + "\n" + r3 + "\r\nlast";
  InStream in(Role::NAQ, 16);
  in.attach_text(text, "names.naq");
  const Layout a("A");
  std::string v(50, '#');
  in.read(a, {sp(v)});
  EXPECT_EQ(v, r1.substr(0, 50));
  in.read(a, {sp(v)});
  EXPECT_EQ(v, r2 + std::string(50 - r2.size(), ' '));
  in.read(a, {sp(v)});
  EXPECT_EQ(v, std::string(50, 'x'));
  std::string w(8, '#');
  in.read(Layout("A8"), {sp(w)});
  EXPECT_EQ(w, "last    ");
  EXPECT_EQ(in.record(), 5);
}

TEST(TextRead, ARecordWithoutEndStopsTheRun) {
  // A device that never sends a line feed: the read gives up instead of
  // waiting for ever.
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no endless device like /dev/zero";
#endif
  const int fd = ::open("/dev/zero", O_RDONLY);
  ASSERT_GE(fd, 0);
  InStream in(Role::NAQ);
  in.attach(fd, "/dev/zero", true);
  std::string v(50, '#');
  try {
    in.read(Layout("A"), {sp(v)});
    ADD_FAILURE() << "read a record without end";
  } catch (const RecordError& e) {
    EXPECT_EQ(e.fault(), Fault::Unreadable);
    EXPECT_EQ(e.record(), 1);
    EXPECT_NE(std::string(e.what()).find("/dev/zero"), std::string::npos) << e.what();
  }
}

// The whole length of the record a read took its fields from, however few
// of its columns the layout reached: a name longer than its field shows.
// The record's length and its text (the columns a read can reach), for the
// warnings on long names and the messages on cut file names.
TEST(TextRead, RecordLengthAndTextOfTheRecordJustRead) {
  struct Case {
    std::string text;
    const char* layout;
    std::size_t vars;
    std::size_t length;
    std::string record;
  };
  const Case cases[] = {
      //          1
      // 1234567890123
      {"LOCATION12\n", "A8", 1, 10, "LOCATION12"},
      {"LOC1\r\n", "A8", 1, 4, "LOC1"},
      {"LOC1    \n", "A8", 1, 8, "LOC1    "},
      {"\n", "A8", 1, 0, ""},
      {"\r\n", "A8", 1, 0, ""},
      {"last", "A8", 1, 4, "last"},
      // A CR not just before the LF is part of the record.
      {"AB\r", "A8", 1, 3, "AB\r"},
      {"AB\rC\n", "A8", 1, 4, "AB\rC"},
      // Beyond the columns a read can reach: its first 256.
      {std::string(300, 'n') + "\r\n", "A8", 1, 300, std::string(256, 'n')},
      {std::string(5000, 'n'), "A", 1, 5000, std::string(256, 'n')},
      // A list that goes on over records: the last one read.
      {"abcdef\nxy\n", "A2", 2, 2, "xy"},
      {"ab\nxyzxyz\n", "A2, (A1)", 3, 6, "xyzxyz"},
  };
  for (const Case& c : cases) {
    InStream in(Role::NAQ, 64);
    in.attach_text(c.text, "names.naq");
    std::vector<std::string> v(c.vars, std::string(8, '#'));
    read_into(in, Layout(c.layout), v);
    EXPECT_EQ(in.record_length(), c.length) << record::quote_text(c.text);
    EXPECT_EQ(in.record_text(), c.record) << record::quote_text(c.text);
  }
}

}  // namespace
