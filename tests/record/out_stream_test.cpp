// Formatted writes: a value list through a layout into CR LF records.

#include "record/out_stream.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "record/layout.hpp"

namespace {

using record::Layout;
using record::Name;
using record::OutStream;
using record::Role;
using namespace std::string_view_literals;

// A shorter text is padded with blanks on the right and a longer one is cut at 8 characters, so
// name("AB") is AB and six blanks. The fill must come before the copy.
Name name(std::string_view s) {
  Name n;
  n.fill(' ');
  std::memcpy(n.data(), s.data(), s.size() < 8 ? s.size() : 8);
  return n;
}

// The stream is given the address of text, so text is declared first and is destroyed after the
// stream. Each case makes its own Capture, so no buffered text or open record passes from one to
// the next.
struct Capture {
  std::string text;
  OutStream out{Role::ELM, 1 << 16};
  Capture() { out.capture(&text); }
  std::string take() {
    // Written text may still be in the stream's buffer, so it is flushed before the string is
    // read. The string is not cleared: the result is everything written since the Capture was
    // made.
    out.flush();
    return text;
  }
};

// The E16.8 text of a small positive integer k, from the definition:
// 0.<digits of k, padded with zeros to 8>E+<number of digits>.
std::string e16_small(int k) {
  // Works for k from 1 to 99999999; a ninth digit would make the padding count wrap around. For k
  // = 10 the digits are 10 and six zeros and the exponent is 2, giving 0.10000000E+02 after two
  // blanks, 16 characters in all.
  const std::string digits = std::to_string(k);
  return "  0." + digits + std::string(8 - digits.size(), '0') + "E+0" + std::to_string(digits.size());
}

TEST(Write, FieldsLiteralsAndPositioning) {
  using W = void (*)(OutStream&, const Layout&);
  // The value lists differ in number and kind, so a case carries a function that makes the write
  // call instead of the values themselves. The lambdas capture nothing and so convert to a plain
  // function pointer.
  struct Case {
    const char* layout;
    W write;
    const char* expected;
  };
  // A record ends at the furthest column that a value or literal has filled, not at the current
  // position. In T10, I3, T2, I1 the 123 fills columns 10 to 12, then the 7 goes to column 2; the
  // gap is blank and the record keeps its 12 columns. A trailing 5X or T30 only moves the
  // position, so it adds no blanks, even when more values follow in a new record.
  const Case cases[] = {
      {R"("Year ", A8, " done")", [](OutStream& o, const Layout& l) { o.write(l, {name("1998")}); },
      //123456789012345678
       "Year 1998     done\r\n"},
      {"I4, 5X, I2", [](OutStream& o, const Layout& l) { o.write(l, {1, 2}); },
      //12345678901
       "   1      2\r\n"},
      {"I4, T8, I2", [](OutStream& o, const Layout& l) { o.write(l, {1, 2}); },
      //123456789
       "   1    2\r\n"},
      // Tn to the left overwrites what is there.
      {"A6, T3, A2", [](OutStream& o, const Layout& l) { o.write(l, {"abcdef"sv, "XY"sv}); },
      //123456
       "abXYef\r\n"},
      {"T10, I3, T2, I1", [](OutStream& o, const Layout& l) { o.write(l, {123, 7}); },
      //123456789012
       " 7       123\r\n"},
      // Positioning by itself writes nothing at the end of a record.
      {"I4, 5X", [](OutStream& o, const Layout& l) { o.write(l, {1}); },
       "   1\r\n"},
      {"I4, T30", [](OutStream& o, const Layout& l) { o.write(l, {1}); },
       "   1\r\n"},
      {"I2, 10X", [](OutStream& o, const Layout& l) { o.write(l, {1, 2}); },
       " 1\r\n 2\r\n"},
      {"A6, T2", [](OutStream& o, const Layout& l) { o.write(l, {"ab"sv, "cd"sv}); },
      //123456
       "    ab\r\n    cd\r\n"},
      // Blanks that belong to a value are written.
      {"A8", [](OutStream& o, const Layout& l) { o.write(l, {name("AB")}); },
       "AB      \r\n"},
      {R"(A8, "]")", [](OutStream& o, const Layout& l) { o.write(l, {name("AB")}); },
      //123456789
       "AB      ]\r\n"},
      {"A", [](OutStream& o, const Layout& l) { o.write(l, {name("AB")}); },
       "AB      \r\n"},
      {"A5", [](OutStream& o, const Layout& l) { o.write(l, {"ab   "sv}); },
       "ab   \r\n"},
      // An of a shorter value: blanks first; of a longer value: its first n characters.
      {R"(A6, "|")", [](OutStream& o, const Layout& l) { o.write(l, {"abc"sv}); },
      //1234567
       "   abc|\r\n"},
      {R"(A2, "|")", [](OutStream& o, const Layout& l) { o.write(l, {"abcd"sv}); },
       "ab|\r\n"},
      {R"(A3, "|")", [](OutStream& o, const Layout& l) { o.write(l, {"abc"sv}); },
       "abc|\r\n"},
      {R"(A, "|")", [](OutStream& o, const Layout& l) { o.write(l, {"abc"sv}); },
       "abc|\r\n"},
      {R"("<", A, ">")", [](OutStream& o, const Layout& l) { o.write(l, {""sv}); },
       "<>\r\n"},
      {R"("<", A4, ">")", [](OutStream& o, const Layout& l) { o.write(l, {""sv}); },
      //123456
       "<    >\r\n"},
      // Mixed kinds in one record.
      {"I4, E16.8, 1X, A3", [](OutStream& o, const Layout& l) { o.write(l, {-12, 0.5, "abc"sv}); },
      //123456789012345678901234
       " -12  0.50000000E+00 abc\r\n"},
      // "/" ends a record.
      {"I2, /, I2", [](OutStream& o, const Layout& l) { o.write(l, {1, 2}); },
       " 1\r\n 2\r\n"},
      {R"("a", /, /, "b")", [](OutStream& o, const Layout& l) { o.write(l); }, "a\r\n\r\nb\r\n"},
      // k(...) and kIn.
      {R"(2(I2, "x"))", [](OutStream& o, const Layout& l) { o.write(l, {1, 2}); },
       " 1x 2x\r\n"},
      {R"(2(2I1, "|"))", [](OutStream& o, const Layout& l) { o.write(l, {1, 2, 3, 4}); },
       "12|34|\r\n"},
      {"3I2, I3", [](OutStream& o, const Layout& l) { o.write(l, {1, 2, 3, 4}); },
      //123456789
       " 1 2 3  4\r\n"},
      {"2(A1, 1X), A2", [](OutStream& o, const Layout& l) { o.write(l, {"a"sv, "b"sv, "cd"sv}); },
      //123456
       "a b cd\r\n"},
  };
  for (const Case& c : cases) {
    Capture cap;
    const Layout layout(c.layout);
    c.write(cap.out, layout);
    EXPECT_EQ(cap.take(), c.expected) << c.layout;
  }
}

// Once the values are used up, literals and slashes are still carried out until a data or
// positioning item, or the end of the layout, stops the write. In 3("<", I1, ">") with one value,
// the group starts again after <1>, writes the next < and stops at I1, leaving <1><. With no
// values at all the same rule holds from the first item, so I4, "x" gives just an empty record.
TEST(Write, StopsWhenTheValuesRunOut) {
  using W = void (*)(OutStream&, const Layout&);
  struct Case {
    const char* layout;
    W write;
    const char* expected;
  };
  const Case cases[] = {
      // Literals after the last value still go; the next data item ends the statement.
      {R"(I4, " items", I4, " end")", [](OutStream& o, const Layout& l) { o.write(l, {5}); },
       "   5 items\r\n"},
      {R"(I2, " x")", [](OutStream& o, const Layout& l) { o.write(l, {1}); },
       " 1 x\r\n"},
      // So does a "/": the record it starts is ended by the stop.
      {R"(I2, /, " next", I2)", [](OutStream& o, const Layout& l) { o.write(l, {1}); },
       " 1\r\n next\r\n"},
      {"I2, /", [](OutStream& o, const Layout& l) { o.write(l, {1}); },
       " 1\r\n\r\n"},
      // A positioning item after the last value ends the statement too.
      {R"(I4, " a", 3X, " b")", [](OutStream& o, const Layout& l) { o.write(l, {5}); },
       "   5 a\r\n"},
      {R"(I4, " a", T20, " b")", [](OutStream& o, const Layout& l) { o.write(l, {5}); },
       "   5 a\r\n"},
      // Groups loop back for their next repetition before they meet the stop.
      {R"(3(I2, "x"))", [](OutStream& o, const Layout& l) { o.write(l, {1, 2}); },
       " 1x 2x\r\n"},
      {R"(2(I2, "x"))", [](OutStream& o, const Layout& l) { o.write(l, {1}); },
       " 1x\r\n"},
      {R"(3("<", I1, ">"))", [](OutStream& o, const Layout& l) { o.write(l, {1}); },
       "<1><\r\n"},
      // Statements without values.
      {R"("Title line")", [](OutStream& o, const Layout& l) { o.write(l); }, "Title line\r\n"},
      {R"(I4, "x")", [](OutStream& o, const Layout& l) { o.write(l); }, "\r\n"},
      {R"(1X, "x")", [](OutStream& o, const Layout& l) { o.write(l); }, "\r\n"},
      {R"(T5, "x")", [](OutStream& o, const Layout& l) { o.write(l); }, "\r\n"},
      {R"("a", 2X, "b")", [](OutStream& o, const Layout& l) { o.write(l); }, "a\r\n"},
      {"()", [](OutStream& o, const Layout& l) { o.write(l); }, "\r\n"},
      {" ( ) ", [](OutStream& o, const Layout& l) { o.write(l); }, "\r\n"},
  };
  for (const Case& c : cases) {
    Capture cap;
    const Layout layout(c.layout);
    c.write(cap.out, layout);
    EXPECT_EQ(cap.take(), c.expected) << c.layout;
  }
}

// A layout that ends in $ leaves out the line end, and the next write goes on in the same record,
// at the column reached. So 7 in I4 followed by x gives one record, "   7x". The writes must share
// one stream, as the open record is kept there between calls.
TEST(Write, DollarLeavesTheRecordOpen) {
  Capture cap;
  const Layout prompt(R"("Answer? ", $)");
  const Layout prompt_after_value(R"(I4, $)");
  const Layout ask_with_field(R"("Q? ", A1, $)");
  const Layout line("A");
  cap.out.write(prompt);
  cap.out.write(line, {"yes"sv});
  cap.out.write(prompt_after_value, {7});
  cap.out.write(line, {"x"sv});
  cap.out.write(ask_with_field);  // no value: A1 ends it, the closing $ still holds
  cap.out.write(line, {"y"sv});
  EXPECT_EQ(cap.take(), "Answer? yes\r\n   7x\r\nQ? y\r\n");
}

TEST(Write, DollarAtTheEndOfTheRunLeavesNoLineEnd) {
  Capture cap;
  cap.out.write(Layout(R"("Job name: ", $)"));
  // The flush hands on the open record as it stands and adds no CR LF of its own.
  EXPECT_EQ(cap.take(), "Job name: ");
}

TEST(Write, ALongRowContinuesAtTheLastTopLevelGroup) {
  // A comparison row of the MAE file: the location numbers, then ten reals a
  // record, every further record starting at column 12.
  const Layout layout("I4, I7, (T12, 10E16.8)");
  const std::string lead = "   7    123";  // I4 of 7, I7 of 123
  const std::string indent(11, ' ');
  // The counts sit on both sides of a full record. With exactly 10 or 20 reals no empty record may
  // follow; with 11 or 21 one real goes to a new record.
  for (const int n : {1, 10, 11, 20, 21}) {
    std::vector<double> reals;
    for (int k = 1; k <= n; ++k) reals.push_back(k);
    std::string expected = lead;
    for (int k = 1; k <= n; ++k) {
      // A new record starts before real 11 and real 21, not after real 10 or 20, so a full last
      // record gets only its closing line end.
      if (k > 1 && (k - 1) % 10 == 0) expected += "\r\n" + indent;
      expected += e16_small(k);
    }
    expected += "\r\n";
    Capture cap;
    // The span counts as a run of single values: each real takes one E16.8 item, as if listed one
    // by one after 7 and 123.
    cap.out.write(layout, {7, 123, std::span<const double>(reals)});
    EXPECT_EQ(cap.take(), expected) << n << " reals";
  }

  // The same for eleven reals, written out.
  std::vector<double> eleven;
  // The expected text above comes from the same helper for every count; this one is spelled out,
  // so a mistake in e16_small cannot hide a wrong record.
  for (int k = 1; k <= 11; ++k) eleven.push_back(k);
  Capture cap;
  cap.out.write(layout, {7, 123, std::span<const double>(eleven)});
  // Record 1 up to column 91; its second literal goes on at column 92.
  //                  1         2         3         4         5         6         7         8         9
  //         1234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901
  EXPECT_EQ(cap.take(),
            "   7    123  0.10000000E+01  0.20000000E+01  0.30000000E+01  0.40000000E+01  0.50000000E+01"
            "  0.60000000E+01  0.70000000E+01  0.80000000E+01  0.90000000E+01  0.10000000E+02\r\n"
            "             0.11000000E+02\r\n");
}

TEST(Write, ReversionTable) {
  struct Case {
    const char* layout;
    std::vector<std::int32_t> ints;
    const char* expected;
  };
  // When values remain at the end of the layout, the record is closed and the walk resumes at the
  // last top-level group, with its full repeat count, or at the start if there is none. In I1,
  // 2(I2, (I3)) the first record takes 1 to 5, and 6 and 7 go to the outer group, not to the
  // nested I3 alone. What follows the group comes again, like end after the bar, while what stands
  // before it, like H, appears once.
  const Case cases[] = {
      // No group: back to the start of the layout.
      {"30I4",
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30},
       "   1   2   3   4   5   6   7   8   9  10  11  12  13  14  15  16  17  18  19  20"
       "  21  22  23  24  25  26  27  28  29  30\r\n"},
      {"30I4",
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31},
       "   1   2   3   4   5   6   7   8   9  10  11  12  13  14  15  16  17  18  19  20"
       "  21  22  23  24  25  26  27  28  29  30\r\n"
       "  31\r\n"},
      {R"("#", 2I3)", {1, 2, 3, 4, 5}, "#  1  2\r\n#  3  4\r\n#  5\r\n"},
      // The last group directly inside the outer parentheses, with its count.
      {"I2, (I3), (I4)", {1, 2, 3, 4}, " 1  2   3\r\n   4\r\n"},
      {"I1, 2(I2, (I3))", {1, 2, 3, 4, 5, 6, 7}, "1 2  3 4  5\r\n 6  7\r\n"},
      {R"("H", 2(I2))", {1, 2, 3, 4, 5}, "H 1 2\r\n 3 4\r\n 5\r\n"},
      {R"("Row", (" v", I2))", {1, 2}, "Row v 1\r\n v 2\r\n"},
      {R"(I2, (I2, "|"), "end")", {1, 2, 3}, " 1 2|end\r\n 3|end\r\n"},
  };
  for (const Case& c : cases) {
    Capture cap;
    cap.out.write(Layout(c.layout), {std::span<const std::int32_t>(c.ints)});
    EXPECT_EQ(cap.take(), c.expected) << c.layout << " with " << c.ints.size() << " values";
  }
}

// Without a group the whole layout is repeated, so each record of names starts with the blank of
// 1X. A full record has 1 + 10 * 8 = 81 columns. With no names the 1X stops the write at once,
// leaving an empty record. The blanks that pad the last name belong to the value and stay.
TEST(Write, NamesWrapAtTheStartOfTheLayout) {
  const Layout layout("1X, 10A8");
  std::vector<Name> names;
  for (int k = 1; k <= 11; ++k) names.push_back(name("L" + std::to_string(k)));
  struct Case {
    std::size_t count;
    const char* expected;
  };
  const Case cases[] = {
      {0, "\r\n"},
      {1, " L1      \r\n"},
      //             1         2         3         4         5         6         7         8
      //    1234567890123456789012345678901234567890123456789012345678901234567890123456789012
      {10, " L1      L2      L3      L4      L5      L6      L7      L8      L9      L10     \r\n"},
      {11,
       " L1      L2      L3      L4      L5      L6      L7      L8      L9      L10     \r\n"
       " L11     \r\n"},
  };
  for (const Case& c : cases) {
    Capture cap;
    // Only the first count names are passed; a count of 0 gives an empty span, which adds no value
    // to the list.
    cap.out.write(layout, {std::span<const Name>(names.data(), c.count)});
    EXPECT_EQ(cap.take(), c.expected) << c.count << " names";
  }
}

TEST(Write, RowsAndScalarsMixInOneList) {
  const std::vector<std::int32_t> counts = {10, 20, 30};
  const std::vector<Name> names = {name("ALPHA"), name("BETA")};
  Capture cap;
  // The two rows and the single numbers form one list of seven values, matched to the items in
  // order. A6 takes the first 6 of a name's 8 characters, so BETA keeps two blanks, and I2 puts
  // one more before the 9. The columns add up to 3 + 12 + 1 + 12 + 2 = 30.
  cap.out.write(Layout("I3, 3I4, 1X, 2A6, I2"), {1, std::span<const std::int32_t>(counts), std::span<const Name>(names), 9});
  //                 1         2         3
  //         123456789012345678901234567890
  EXPECT_EQ(cap.take(),
            "  1  10  20  30 ALPHA BETA   9\r\n");
}

TEST(Write, ManyRecordsThroughASmallBuffer) {
  // The smallest buffer the stream takes: it is handed on many times, always
  // between records.
  std::string text;
  OutStream out(Role::MAE, 2 * OutStream::kMaxRecord);
  out.capture(&text);
  const Layout layout("I6, 100X, A1");
  std::string expected;
  for (int k = 0; k < 3000; ++k) {
    // The numbers run from -5000 to 2999 * 37 - 5000 = 105963, so each fits the six columns of I6
    // and the sign is tested as well. A record is 107 characters and its CR LF, 109 in all, and
    // each holds a different number, so one lost, doubled or out of order would show.
    out.write(layout, {k * 37 - 5000, "x"sv});
    char b[16];
    std::snprintf(b, sizeof b, "%6d", k * 37 - 5000);
    expected += b + std::string(100, ' ') + "x\r\n";
  }
  // The stream must be closed before the comparison, since the last records may still be in its
  // buffer.
  out.close();
  // The sizes are compared first, so lost or extra characters show as two short numbers ahead of
  // the difference between the long texts.
  EXPECT_EQ(text.size(), expected.size());
  EXPECT_EQ(text, expected);
}

TEST(Layout, MalformedNotationIsRefused) {
  // These are texts known only at run time, so a bad one throws when the Layout is made, before
  // any write can use it. Only the kind of exception is checked here. T0 is refused because
  // columns count from 1, and 3T4 because a position cannot be repeated.
  for (const char* bad : {"I", "E16", "E16.", "X", "T", "T0", "3T4", R"("abc)", "(I4", "I4)", "I4,", "Q4", "2\"a\"",
                          "0I4"}) {
    EXPECT_THROW(Layout{bad}, std::invalid_argument) << bad;
  }
}

}  // namespace
