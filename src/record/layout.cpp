/*
 * Parses a notation at run time by handing the shared parser a sink that appends straight into the
 * new layout's items and text pool; a malformed notation throws out of the constructor, so no
 * partly filled layout remains.
 */
#include "record/layout.hpp"

#include <stdexcept>

namespace record {

namespace detail {

void layout_error(std::string_view notation, const char* what) {
  throw std::invalid_argument("layout \"" + std::string(notation) + "\": " + what);
}

}  // namespace detail

namespace {

// Keeps the items and the literal texts of a layout parsed at run time.
struct ItemSink {
  std::vector<Item>& items;
  std::string& pool;
  std::size_t size() const { return items.size(); }
  void push(const Item& item) { items.push_back(item); }
  // Runs before the end item is pushed, so `end` is the index that item will get: in "(I6)" item 0
  // links to 2.
  void link(std::size_t begin, std::size_t end) { items[begin].link = static_cast<std::int32_t>(end); }
  std::uint32_t literal(std::string_view text) {
    // An offset stays valid when a later append moves the pool's storage.
    const auto pos = static_cast<std::uint32_t>(pool.size());
    pool.append(text);
    return pos;
  }
  bool ends_with_dollar() const { return !items.empty() && items.back().op == Item::Op::Dollar; }
};

}  // namespace

Layout::Layout(std::string_view notation, int) : notation_(notation) {
  ItemSink sink{items_, pool_};
  const detail::LayoutShape shape = detail::LayoutParser<ItemSink>(notation, sink).parse();
  reversion_ = shape.reversion;
  ends_open_ = shape.ends_open;
}

}  // namespace record
