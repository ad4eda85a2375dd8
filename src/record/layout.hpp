#pragma once
// Record layouts in the listing notation: I6, E16.8, A8, A, 5X, T12, "text",
// /, $, k(...) and unnumbered groups. A layout is parsed once, when the
// program starts, into a flat list of items that the streams walk.

#include <cstdint>
#include <string>
#include <string_view>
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
  Op op;
  std::int32_t repeat = 1;  // data items: kI6 repeats the item k times
  std::int32_t width = 0;   // In, En.d, An: field width; nX: n; Tn: n; group: count
  std::int32_t digits = 0;  // En.d: d
  std::int32_t link = 0;    // group begin: index of its end; group end: index of its begin
  std::uint32_t lit_pos = 0, lit_len = 0;  // literal text in the layout's pool

  bool is_data() const { return op == Op::Int || op == Op::Exp || op == Op::Text; }
  bool is_positioning() const { return op == Op::Skip || op == Op::Tab; }
};

class Layout {
 public:
  // Throws std::invalid_argument on a malformed layout: layouts are part of
  // the program, so this can only fire when the program is built wrong.
  explicit Layout(std::string_view notation);

  const std::vector<Item>& items() const { return items_; }
  std::string_view literal(const Item& item) const {
    return std::string_view(pool_).substr(item.lit_pos, item.lit_len);
  }
  // Where a long value list continues: the last group directly inside the
  // outer parentheses, or the start.
  std::size_t reversion() const { return reversion_; }
  bool ends_open() const { return ends_open_; }
  std::string_view notation() const { return notation_; }

 private:
  std::string notation_;
  std::vector<Item> items_;
  std::string pool_;
  std::size_t reversion_ = 0;
  bool ends_open_ = false;
};

}  // namespace record
