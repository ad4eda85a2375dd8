#include "record/layout.hpp"

#include <stdexcept>

namespace record {

namespace {

struct Parser {
  std::string_view s;
  std::size_t i = 0;
  std::vector<Item>& items;
  std::string& pool;
  std::size_t reversion = 0;

  [[noreturn]] void fail(const char* what) const {
    throw std::invalid_argument(std::string("layout \"") + std::string(s) + "\": " + what);
  }
  void blanks() {
    while (i < s.size() && s[i] == ' ') ++i;
  }
  bool digit() const { return i < s.size() && s[i] >= '0' && s[i] <= '9'; }
  std::int32_t number() {
    if (!digit()) fail("number expected");
    std::int32_t n = 0;
    while (digit()) n = n * 10 + (s[i++] - '0');
    return n;
  }

  // list := item { ',' item }, up to ')' or the end.
  void list(int depth) {
    blanks();
    if (i < s.size() && s[i] == ')') return;  // empty group: ()
    for (;;) {
      item(depth);
      blanks();
      if (i < s.size() && s[i] == ',') {
        ++i;
        continue;
      }
      return;
    }
  }

  void item(int depth) {
    blanks();
    if (i >= s.size()) fail("item expected");
    std::int32_t count = 1;
    bool counted = false;
    if (digit()) {
      count = number();
      counted = true;
    }
    if (i >= s.size()) fail("item expected after count");
    const char c = s[i];
    Item it{};
    switch (c) {
      case '(': {
        ++i;
        const std::size_t begin = items.size();
        if (depth == 0) reversion = begin;
        it.op = Item::Op::GroupBegin;
        it.width = count;
        items.push_back(it);
        list(depth + 1);
        blanks();
        if (i >= s.size() || s[i] != ')') fail("')' expected");
        ++i;
        Item end{};
        end.op = Item::Op::GroupEnd;
        end.link = static_cast<std::int32_t>(begin);
        items[begin].link = static_cast<std::int32_t>(items.size());
        items.push_back(end);
        return;
      }
      case 'I':
        ++i;
        it.op = Item::Op::Int;
        it.repeat = count;
        it.width = number();
        break;
      case 'E':
        ++i;
        it.op = Item::Op::Exp;
        it.repeat = count;
        it.width = number();
        if (i >= s.size() || s[i] != '.') fail("'.' expected in En.d");
        ++i;
        it.digits = number();
        break;
      case 'A':
        ++i;
        it.op = Item::Op::Text;
        it.repeat = count;
        it.width = digit() ? number() : 0;
        break;
      case 'X':
        if (!counted) fail("nX needs its n");
        ++i;
        it.op = Item::Op::Skip;
        it.width = count;
        break;
      case 'T':
        if (counted) fail("Tn takes no count");
        ++i;
        it.op = Item::Op::Tab;
        it.width = number();
        if (it.width < 1) fail("T0");
        break;
      case '"': {
        if (counted) fail("a literal takes no count");
        ++i;
        const std::size_t start = i;
        while (i < s.size() && s[i] != '"') ++i;
        if (i >= s.size()) fail("unterminated literal");
        it.op = Item::Op::Literal;
        it.lit_pos = static_cast<std::uint32_t>(pool.size());
        it.lit_len = static_cast<std::uint32_t>(i - start);
        pool.append(s.substr(start, i - start));
        ++i;
        break;
      }
      case '/':
        ++i;
        it.op = Item::Op::Slash;
        break;
      case '$':
        ++i;
        it.op = Item::Op::Dollar;
        break;
      default:
        fail("unknown item");
    }
    if (it.is_data() && it.repeat < 1) fail("zero repeat");
    items.push_back(it);
  }
};

}  // namespace

Layout::Layout(std::string_view notation) : notation_(notation) {
  Parser p{notation, 0, items_, pool_};
  p.blanks();
  // "()" is the empty layout: one empty record.
  std::string_view body = notation;
  if (body == "()") {
    return;
  }
  p.list(0);
  p.blanks();
  if (p.i != notation.size()) p.fail("unexpected text");
  reversion_ = p.reversion;
  ends_open_ = !items_.empty() && items_.back().op == Item::Op::Dollar;
}

}  // namespace record
