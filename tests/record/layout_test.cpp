// Layouts: the one parser (at build time for the program's literals, at run
// time for the items), and the one cursor that reads and writes walk.

#include "record/layout.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "record/in_stream.hpp"
#include "record/out_stream.hpp"

namespace {

using record::Item;
using record::Layout;
using record::LayoutCursor;

// The layouts of the program are checked when it is built; these only build
// because they parse.
constexpr record::LayoutText kListing{"I6, 5X, A8, 1X, 3(I6, 4X)"};
constexpr record::LayoutText kMatrixRow{R"(I4, I7, (T12, 10E16.8))"};
static_assert(kListing.text() == "I6, 5X, A8, 1X, 3(I6, 4X)");
static_assert(kMatrixRow.text().size() == 22);
// A malformed literal, e.g. `const record::Layout BAD{"I6, Q8"}`, does not
// build: tests/record/layout_literal_check.cmake shows it.

// One item in the notation's own words: "3I6", "E16.8", "A", "5X", "T12",
// "'text'", "/", "$", "2(" and ")".
std::string show(const Layout& layout, const Item& it) {
  const std::string rep = it.repeat == 1 ? "" : std::to_string(it.repeat);
  switch (it.op) {
    case Item::Op::Int: return rep + "I" + std::to_string(it.width);
    case Item::Op::Exp: return rep + "E" + std::to_string(it.width) + "." + std::to_string(it.digits);
    case Item::Op::Text: return rep + "A" + (it.width == 0 ? "" : std::to_string(it.width));
    case Item::Op::Skip: return std::to_string(it.width) + "X";
    case Item::Op::Tab: return "T" + std::to_string(it.width);
    case Item::Op::Literal: return "'" + std::string(layout.literal(it)) + "'";
    case Item::Op::Slash: return "/";
    case Item::Op::Dollar: return "$";
    case Item::Op::GroupBegin: return std::to_string(it.width) + "(";
    case Item::Op::GroupEnd: return ")";
  }
  return "?";
}

std::string show_items(const Layout& layout) {
  std::string out;
  for (const Item& it : layout.items()) out += (out.empty() ? "" : " ") + show(layout, it);
  return out;
}

std::string nested(int depth, std::string_view inner) {
  return std::string(static_cast<std::size_t>(depth), '(') + std::string(inner) +
         std::string(static_cast<std::size_t>(depth), ')');
}

TEST(Layout, ItemsReversionAndOpenEnd) {
  struct Case {
    std::string notation;
    const char* items;
    std::size_t reversion;
    bool ends_open;
  };
  const Case cases[] = {
      {"I6, 5X, A8, 1X, 3(I6, 4X)", "I6 5X A8 1X 3( I6 4X )", 4, false},
      {" I4 ,I7,(T12, 10E16.8)", "I4 I7 1( T12 10E16.8 )", 2, false},
      {"30I4", "30I4", 0, false},
      {R"("a b", /, "", A, $)", "'a b' / '' A $", 0, true},
      {R"($, "x")", "$ 'x'", 0, false},
      // The reversion point is the last group at the top level, not a nested one.
      {"2(I1, (I2)), 3(A), I3", "2( I1 1( I2 ) ) 3( A ) I3", 6, false},
      {"(I1), I2, 2(I3, (I4))", "1( I1 ) I2 2( I3 1( I4 ) )", 4, false},
      {"0(I1), I2", "0( I1 ) I2", 0, false},
      {"A, 2A8, A1", "A 2A8 A1", 0, false},
      {"E16.8, 2E9.2", "E16.8 2E9.2", 0, false},
      {"()", "", 0, false},
      {" ( ) ", "1( )", 0, false},
      {nested(16, "I1"), "1( 1( 1( 1( 1( 1( 1( 1( 1( 1( 1( 1( 1( 1( 1( 1( I1 ) ) ) ) ) ) ) ) ) ) ) ) ) ) ) )", 0,
       false},
  };
  for (const Case& c : cases) {
    const Layout layout(c.notation);
    EXPECT_EQ(show_items(layout), c.items) << c.notation;
    EXPECT_EQ(layout.reversion(), c.reversion) << c.notation;
    EXPECT_EQ(layout.ends_open(), c.ends_open) << c.notation;
    EXPECT_EQ(layout.notation(), c.notation);
  }
}

TEST(Layout, GroupBracketsLinkToEachOther) {
  const Layout layout("I1, 2(I2, 3(I3), I4), I5");
  // 0 I1, 1 2(, 2 I2, 3 3(, 4 I3, 5 ), 6 I4, 7 ), 8 I5
  const std::vector<Item>& items = layout.items();
  ASSERT_EQ(items.size(), 9u);
  EXPECT_EQ(items[1].link, 7);
  EXPECT_EQ(items[7].link, 1);
  EXPECT_EQ(items[3].link, 5);
  EXPECT_EQ(items[5].link, 3);
}

// The same parser refuses at run time what it refuses at build time, with
// the reason in the message.
TEST(Layout, MalformedNotationsAndTheirReasons) {
  struct Case {
    std::string notation;
    const char* reason;
  };
  const Case cases[] = {
      {"", "item expected"},
      {"I", "number expected"},
      {"E16", "'.' expected in En.d"},
      {"E16.", "number expected"},
      {"E.8", "number expected"},
      {"X", "nX needs its n"},
      {"T", "number expected"},
      {"T0", "T0"},
      {"3T4", "Tn takes no count"},
      {R"("abc)", "unterminated literal"},
      {R"(2"a")", "a literal takes no count"},
      {"(I4", "')' expected"},
      {"I4)", "unexpected text"},
      {"I4 I5", "unexpected text"},
      {"I4,", "item expected"},
      {"I4, , I5", "unknown item"},
      {"Q4", "unknown item"},
      {"i4", "unknown item"},
      {"3", "item expected after count"},
      {"0I4", "zero repeat"},
      {"0A", "zero repeat"},
      {"I9999999999", "number too large"},
      {nested(17, "I1"), "groups nested too deep"},
      {"I1, " + nested(17, "A"), "groups nested too deep"},
  };
  for (const Case& c : cases) {
    try {
      const Layout layout(c.notation);
      ADD_FAILURE() << "parsed: " << c.notation;
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()), "layout \"" + c.notation + "\": " + c.reason);
    }
  }
}

// Every item the cursor yields until the end of the layout, and then again
// from the reversion point.
std::string walk(const Layout& layout) {
  LayoutCursor cursor(layout);
  std::string out;
  for (const Item* it = cursor.next(); it != nullptr; it = cursor.next()) out += show(layout, *it) + " ";
  out += "| ";
  cursor.revert();
  for (const Item* it = cursor.next(); it != nullptr; it = cursor.next()) out += show(layout, *it) + " ";
  return out;
}

TEST(LayoutCursor, GroupsRepeatAndReversionGoesToTheLastTopLevelGroup) {
  struct Case {
    const char* notation;
    const char* walk;
  };
  const Case cases[] = {
      {"A", "A | A "},
      {"()", "| "},
      {"I4, I7, (T12, 10E16.8)", "I4 I7 T12 10E16.8 | T12 10E16.8 "},
      {"I1, 2(I2), I3, (I4), I5", "I1 I2 I2 I3 I4 I5 | I4 I5 "},
      {"I1, 2(I2, 0(I3), 2(I4)), I5", "I1 I2 I4 I4 I2 I4 I4 I5 | I2 I4 I4 I2 I4 I4 I5 "},
      {"3(2(I1), A1)", "I1 I1 A1 I1 I1 A1 I1 I1 A1 | I1 I1 A1 I1 I1 A1 I1 I1 A1 "},
      {"0(I1)", "| "},
      {R"("x", 2(/, I1), $)", "'x' / I1 / I1 $ | / I1 / I1 $ "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(walk(Layout(std::string_view(c.notation))), c.walk) << c.notation;
  }
}

// The deepest nesting the parser lets through is walked by writes and reads
// alike, a long list going on from the outermost group.
TEST(LayoutCursor, DeepestGroupsWriteAndRead) {
  const Layout write_layout(nested(record::kMaxGroupDepth, "I2"));
  std::string text;
  record::OutStream out(record::Role::ELM, 1 << 12);
  out.capture(&text);
  out.write(write_layout, {1, 2, 3});
  out.flush();
  EXPECT_EQ(text, " 1\r\n 2\r\n 3\r\n");

  const Layout read_layout(nested(record::kMaxGroupDepth - 1, "2(A2, 1X)"));
  record::InStream in(record::Role::NAQ);
  in.attach_text("ab cd ef\ngh ij\n", "job.naq");
  std::string a(2, '#'), b(2, '#'), c(2, '#');
  in.read(read_layout, {std::span<char>(a), std::span<char>(b), std::span<char>(c)});
  EXPECT_EQ(a + b + c, "abcdgh");
  EXPECT_EQ(in.record(), 3);
}

// Layouts the program can get wrong only in its own code: each is a fault
// of the program, not of the input.
TEST(LayoutCursor, ProgramFaultsAreLogicErrors) {
  std::string text;
  record::OutStream out(record::Role::ELM, 1 << 12);
  out.capture(&text);
  using namespace std::string_view_literals;
  // A value of another kind than its item.
  EXPECT_THROW(out.write(Layout("I4"), {1.5}), std::logic_error);
  EXPECT_THROW(out.write(Layout("E16.8"), {"x"sv}), std::logic_error);
  EXPECT_THROW(out.write(Layout("A8"), {7}), std::logic_error);
  // More values than a layout without data items can ever take.
  EXPECT_THROW(out.write(Layout(R"("title")"), {7}), std::logic_error);
  EXPECT_THROW(out.write(Layout(R"(I1, ("x"))"), {7, 8}), std::logic_error);

  record::InStream in(record::Role::NAQ);
  in.attach_text("abc\nabc\nabc\nabc\nabc\n", "job.naq");
  std::string v(3, '#');
  EXPECT_THROW(in.read(Layout("I3"), {std::span<char>(v)}), std::logic_error);
  EXPECT_THROW(in.read(Layout(R"("x", A3)"), {std::span<char>(v)}), std::logic_error);
  std::string w(3, '#');
  EXPECT_THROW(in.read(Layout("A3, (1X)"), {std::span<char>(v), std::span<char>(w)}), std::logic_error);
}

}  // namespace
