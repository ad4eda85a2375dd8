#pragma once
// Record layouts in the listing notation: I6, E16.8, A8, A, 5X, T12, "text",
// /, $, k(...) and unnumbered groups. A layout is parsed once into a flat list
// of items, and walked by one cursor for reading and writing alike. A layout
// written in the program as a string literal is checked when the program is
// built, by the same parser that builds the items at run time.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace record {

struct Item {
  enum class Op : std::uint8_t {
    Int,         // In
    Exp,         // En.d
    Text,        // An (width > 0) or A (width 0: as long as the value)
    Skip,        // nX
    Tab,         // Tn
    Literal,     // "text"
    Slash,       // /
    Dollar,      // $
    GroupBegin,  // k( or (
    GroupEnd,    // )
  };
  Op op = Op::Int;
  std::int32_t repeat = 1;  // data items: kI6 repeats the item k times
  std::int32_t width = 0;   // In, En.d, An: field width; nX: n; Tn: n; group: count
  std::int32_t digits = 0;  // En.d: d
  std::int32_t link = 0;    // group begin: index of its end; group end: index of its begin
  std::uint32_t lit_pos = 0, lit_len = 0;  // literal text in the layout's pool

  // True for the items that take a value: In, En.d, An.
  constexpr bool is_data() const { return op == Op::Int || op == Op::Exp || op == Op::Text; }
};

// Groups nest at most this deep; a deeper layout does not parse.
inline constexpr int kMaxGroupDepth = 16;

namespace detail {

// Raises the fault of a malformed layout. Not constexpr on purpose: reached
// while a layout literal is checked, it makes the build fail there.
[[noreturn]] void layout_error(std::string_view notation, const char* what);

// The shape of a parsed layout beyond its items.
struct LayoutShape {
  std::size_t reversion = 0;  // see Layout::reversion
  bool ends_open = false;     // see Layout::ends_open
};

// Counts the items of a layout without keeping them: the sink of the check
// at build time, which has no storage to spare.
struct CountingSink {
  std::size_t n = 0;
  Item::Op last = Item::Op::Int;
  constexpr std::size_t size() const { return n; }
  constexpr void push(const Item& item) {
    last = item.op;
    ++n;
  }
  constexpr void link(std::size_t, std::size_t) {}
  constexpr std::uint32_t literal(std::string_view) { return 0; }
  constexpr bool ends_with_dollar() const { return n > 0 && last == Item::Op::Dollar; }
};

// Parses `notation` into `sink` (size, push, link, literal); calls
// layout_error on the first fault. The one parser of layouts, for the check
// at build time and for the items at run time.
template <class Sink>
class LayoutParser {
 public:
  constexpr LayoutParser(std::string_view notation, Sink& sink) : s_(notation), sink_(sink) {}

  // Parses the whole notation and returns its shape.
  constexpr LayoutShape parse() {
    // "()" is the empty layout: one empty record.
    if (s_ == "()") return {};
    blanks();
    list(0);
    blanks();
    if (i_ != s_.size()) fail("unexpected text");
    return {reversion_, sink_.ends_with_dollar()};
  }

 private:
  [[noreturn]] constexpr void fail(const char* what) const { layout_error(s_, what); }
  constexpr void blanks() {
    while (i_ < s_.size() && s_[i_] == ' ') ++i_;
  }
  constexpr bool at(char c) const { return i_ < s_.size() && s_[i_] == c; }
  constexpr bool digit() const { return i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9'; }
  constexpr std::int32_t number() {
    if (!digit()) fail("number expected");
    std::int32_t n = 0;
    while (digit()) {
      if (n > 99999999) fail("number too large");
      n = n * 10 + (s_[i_++] - '0');
    }
    return n;
  }

  // list := item { ',' item }, up to ')' or the end.
  constexpr void list(int depth) {
    blanks();
    if (at(')')) return;  // empty group: ()
    for (;;) {
      item(depth);
      blanks();
      if (!at(',')) return;
      ++i_;
    }
  }

  constexpr void group(int depth, std::int32_t count) {
    if (depth == kMaxGroupDepth) fail("groups nested too deep");
    ++i_;
    const std::size_t begin = sink_.size();
    // A long value list goes on from the last group at the top level.
    if (depth == 0) reversion_ = begin;
    Item open{};
    open.op = Item::Op::GroupBegin;
    open.width = count;
    sink_.push(open);
    list(depth + 1);
    blanks();
    if (!at(')')) fail("')' expected");
    ++i_;
    Item close{};
    close.op = Item::Op::GroupEnd;
    close.link = static_cast<std::int32_t>(begin);
    sink_.link(begin, sink_.size());
    sink_.push(close);
  }

  constexpr void item(int depth) {
    blanks();
    if (i_ >= s_.size()) fail("item expected");
    std::int32_t count = 1;
    bool counted = false;
    if (digit()) {
      count = number();
      counted = true;
    }
    if (i_ >= s_.size()) fail("item expected after count");
    Item it{};
    switch (s_[i_]) {
      case '(':
        group(depth, count);
        return;
      case 'I':
        ++i_;
        it.op = Item::Op::Int;
        it.repeat = count;
        it.width = number();
        break;
      case 'E':
        ++i_;
        it.op = Item::Op::Exp;
        it.repeat = count;
        it.width = number();
        if (!at('.')) fail("'.' expected in En.d");
        ++i_;
        it.digits = number();
        break;
      case 'A':
        ++i_;
        it.op = Item::Op::Text;
        it.repeat = count;
        it.width = digit() ? number() : 0;
        break;
      case 'X':
        if (!counted) fail("nX needs its n");
        ++i_;
        it.op = Item::Op::Skip;
        it.width = count;
        break;
      case 'T':
        if (counted) fail("Tn takes no count");
        ++i_;
        it.op = Item::Op::Tab;
        it.width = number();
        if (it.width < 1) fail("T0");
        break;
      case '"': {
        if (counted) fail("a literal takes no count");
        ++i_;
        const std::size_t start = i_;
        while (i_ < s_.size() && s_[i_] != '"') ++i_;
        if (i_ >= s_.size()) fail("unterminated literal");
        it.op = Item::Op::Literal;
        it.lit_len = static_cast<std::uint32_t>(i_ - start);
        it.lit_pos = sink_.literal(s_.substr(start, i_ - start));
        ++i_;
        break;
      }
      case '/':
        ++i_;
        it.op = Item::Op::Slash;
        break;
      case '$':
        ++i_;
        it.op = Item::Op::Dollar;
        break;
      default:
        fail("unknown item");
    }
    if (it.is_data() && it.repeat < 1) fail("zero repeat");
    sink_.push(it);
  }

  std::string_view s_;
  Sink& sink_;
  std::size_t i_ = 0;
  std::size_t reversion_ = 0;
};

// Checks a layout without keeping its items; calls layout_error on a fault.
constexpr void check_layout(std::string_view notation) {
  CountingSink sink;
  LayoutParser<CountingSink>(notation, sink).parse();
}

}  // namespace detail

// A layout written in the program as a string literal, checked when the
// program is built: a malformed one fails the build at its declaration.
class LayoutText {
 public:
  // Takes the literal and checks it; fails to compile when it is malformed.
  template <std::size_t N>
  consteval LayoutText(const char (&notation)[N]) : text_(notation, N - 1) {
    detail::check_layout(text_);
  }
  // The notation as written.
  constexpr std::string_view text() const { return text_; }

 private:
  std::string_view text_;
};

class Layout {
 public:
  // Parses a layout literal of the program, already checked at build time:
  // `const record::Layout NAME{"I6, 5X, A8"}`.
  explicit Layout(LayoutText notation) : Layout(notation.text(), 0) {}

  // Parses a layout made at run time (tests, tools); throws
  // std::invalid_argument when it is malformed.
  template <class S>
    requires(std::is_convertible_v<const S&, std::string_view> && !std::is_array_v<S>)
  explicit Layout(const S& notation) : Layout(std::string_view(notation), 0) {}

  // The items in the order of the notation, groups as begin and end items.
  const std::vector<Item>& items() const { return items_; }
  // The text of a literal item.
  std::string_view literal(const Item& item) const {
    return std::string_view(pool_).substr(item.lit_pos, item.lit_len);
  }
  // Where a long value list continues: the last group directly inside the
  // outer parentheses, or the start.
  std::size_t reversion() const { return reversion_; }
  // True when the layout ends with $: the record is left open for an answer.
  bool ends_open() const { return ends_open_; }
  // The notation as written, for messages.
  std::string_view notation() const { return notation_; }

 private:
  Layout(std::string_view notation, int);

  std::string notation_;
  std::vector<Item> items_;
  std::string pool_;
  std::size_t reversion_ = 0;
  bool ends_open_ = false;
};

// Walks the items of a layout the way a read or a write takes them: entering
// and repeating counted groups, skipping groups counted 0, and going back to
// the reversion point when a long value list needs another record. Nesting
// was bounded when the layout was parsed, so the group stack cannot overflow.
class LayoutCursor {
 public:
  // Stands before the first item of `layout`, which must outlive the cursor.
  explicit LayoutCursor(const Layout& layout)
      : items_(layout.items().data()), end_(layout.items().size()), reversion_(layout.reversion()) {}

  // The next item that is not a group bracket, or nullptr at the end of the
  // layout.
  const Item* next() {
    for (;;) {
      if (pc_ == end_) return nullptr;
      const Item& it = items_[pc_];
      if (it.op == Item::Op::GroupBegin) {
        if (it.width == 0) {
          pc_ = static_cast<std::size_t>(it.link) + 1;
        } else {
          stack_[depth_++] = {pc_, it.width};
          ++pc_;
        }
      } else if (it.op == Item::Op::GroupEnd) {
        Frame& top = stack_[depth_ - 1];
        if (--top.left > 0) {
          pc_ = top.begin + 1;
        } else {
          --depth_;
          ++pc_;
        }
      } else {
        ++pc_;
        return &it;
      }
    }
  }

  // Goes back to the reversion point, outside every group, for the next
  // record of a long value list.
  void revert() {
    pc_ = reversion_;
    depth_ = 0;
  }

 private:
  struct Frame {
    std::size_t begin;
    std::int32_t left;
  };
  const Item* items_;
  std::size_t end_;
  std::size_t reversion_;
  std::size_t pc_ = 0;
  int depth_ = 0;
  Frame stack_[kMaxGroupDepth];
};

}  // namespace record
