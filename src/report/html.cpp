#include "report/html.hpp"

#include "report/page_text.hpp"

namespace report {

void Attr::append_to(std::string& out) const {
  out += ' ';
  out += name_;
  out += "=\"";
  // Text is escaped here, as it is written, while names go out as they are. text_ is only a view,
  // so the string behind it must live until this call.
  switch (kind_) {
    case Kind::Text: append_escaped(out, text_); break;
    case Kind::Int: append_int(out, int_); break;
    case Kind::Fixed: append_fixed(out, real_, decimals_); break;
  }
  out += '"';
}

namespace {

// "<tag" and the attributes, to be closed by > or />.
void start_tag(std::string& out, std::string_view tag, Attrs attrs) {
  out += '<';
  out += tag;
  for (const Attr& a : attrs) a.append_to(out);
}

}  // namespace

void open_tag(std::string& out, std::string_view tag, Attrs attrs) {
  start_tag(out, tag, attrs);
  out += '>';
}

void close_tag(std::string& out, std::string_view tag) {
  out += "</";
  out += tag;
  out += '>';
}

void empty_tag(std::string& out, std::string_view tag, Attrs attrs) {
  start_tag(out, tag, attrs);
  out += "/>";
}

void element(std::string& out, std::string_view tag, Attrs attrs, std::string_view text) {
  open_tag(out, tag, attrs);
  append_escaped(out, text);
  close_tag(out, tag);
}

void table_head(std::string& out, std::initializer_list<std::pair<const char*, bool>> columns) {
  open_tag(out, "thead");
  open_tag(out, "tr");
  for (const auto& [text, number] : columns) {
    if (number)
      element(out, "th", {{"class", "n"}}, text);
    else
      element(out, "th", {}, text);
  }
  close_tag(out, "tr");
  close_tag(out, "thead");
  // The body is left open for the rows; close_table() ends it together with the table element,
  // which the caller opens.
  open_tag(out, "tbody");
  out += '\n';
}

void number_cell(std::string& out, long long value) {
  std::string text;
  append_int(text, value);
  element(out, "td", {{"class", "n"}}, text);
}

void end_row(std::string& out) {
  close_tag(out, "tr");
  out += '\n';
}

void close_table(std::string& out) {
  close_tag(out, "tbody");
  close_tag(out, "table");
  out += '\n';
}

}  // namespace report
