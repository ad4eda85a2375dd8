#include "report/html.hpp"

#include "report/text.hpp"

namespace report {

void Attr::append_to(std::string& out) const {
  out += ' ';
  out += name_;
  out += "=\"";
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

}  // namespace report
