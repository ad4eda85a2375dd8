#pragma once
// Writing the page's HTML and SVG one element at a time: a tag with its
// attributes, every value escaped as it is written, so that no part of the
// page is put together from hand-made fragments of markup.

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace report {

// One attribute: its name (one of the page's own) and its value, text that
// is escaped when written, a whole number, or a real with `decimals` digits
// after the point.
class Attr {
 public:
  Attr(std::string_view name, std::string_view text) : name_(name), text_(text) {}
  Attr(std::string_view name, const char* text) : name_(name), text_(text) {}
  Attr(std::string_view name, const std::string& text) : name_(name), text_(text) {}
  template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>)
  Attr(std::string_view name, T value) : name_(name), kind_(Kind::Int), int_(static_cast<long long>(value)) {}
  static Attr fixed(std::string_view name, double value, int decimals) {
    Attr a(name, std::string_view());
    a.kind_ = Kind::Fixed;
    a.real_ = value;
    a.decimals_ = decimals;
    return a;
  }

  // Appends ` name="value"`.
  void append_to(std::string& out) const;

 private:
  enum class Kind : std::uint8_t { Text, Int, Fixed };
  std::string_view name_;
  std::string_view text_;
  Kind kind_ = Kind::Text;
  long long int_ = 0;
  double real_ = 0.0;
  int decimals_ = 0;
};

using Attrs = std::initializer_list<Attr>;

// <tag name="value" ...>
void open_tag(std::string& out, std::string_view tag, Attrs attrs = {});
// </tag>
void close_tag(std::string& out, std::string_view tag);
// <tag name="value" .../>: an SVG element without content.
void empty_tag(std::string& out, std::string_view tag, Attrs attrs = {});
// <tag name="value" ...>text</tag>, the text escaped.
void element(std::string& out, std::string_view tag, Attrs attrs, std::string_view text);

// The page's tables. The head row, each column's header right-aligned
// (class "n") where the column holds numbers, then <tbody> and a line end.
void table_head(std::string& out, std::initializer_list<std::pair<const char*, bool>> columns);
// A cell holding a whole number, right-aligned.
void number_cell(std::string& out, long long value);
// </tr> and a line end.
void end_row(std::string& out);
// </tbody></table> and a line end.
void close_table(std::string& out);

}  // namespace report
