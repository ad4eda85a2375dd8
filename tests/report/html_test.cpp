// The element helper: tags with their attributes, every value escaped as
// it is written, numbers whatever the locale.

#include "report/html.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ReportHtml, ElementsWithEscapedAttributesAndText) {
  struct Case {
    const char* label;
    // Each case's lambda captures nothing, so it converts to this plain function pointer; one that
    // captured would not compile here.
    std::string (*write)();
    std::string expected;
  };
  const Case cases[] = {
      {"text with markup", [] {
         std::string out;
         report::element(out, "td", {{"class", "n"}}, "<b>&\"x\"</b>");
         return out;
       },
       "<td class=\"n\">&lt;b&gt;&amp;&quot;x&quot;&lt;/b&gt;</td>"},
      {"attribute that would close its quotes", [] {
         std::string out;
         // The quote inside the href must come out as &quot;, or the value would end at year-1 and
         // onclick would become an attribute of its own.
         report::open_tag(out, "a", {{"href", "#year-1\" onclick=\"x()"}, {"title", "O'Neil"}});
         return out;
       },
       "<a href=\"#year-1&quot; onclick=&quot;x()\" title=\"O&#39;Neil\">"},
      {"numbers", [] {
         std::string out;
         // 2.25 is exact in binary, a tie at one decimal; the expected 2.2 takes the even digit,
         // not 2.3.
         report::empty_tag(out, "rect", {{"x", 12}, {"y", -3}, report::Attr::fixed("width", 2.25, 1),
                                         {"data-loc", std::size_t{681}}});
         return out;
       },
       "<rect x=\"12\" y=\"-3\" width=\"2.2\" data-loc=\"681\"/>"},
      {"invalid UTF-8 and NUL", [] {
         std::string out;
         // The length 5 keeps the NUL, where a bare literal would stop. E5, NUL and the unfinished
         // lead byte C3 each become one U+FFFD (EF BF BD).
         report::element(out, "span", {{"title", std::string("Ume\xE5\0", 5)}}, "\xC3");
         return out;
       },
       "<span title=\"Ume\xEF\xBF\xBD\xEF\xBF\xBD\">\xEF\xBF\xBD</span>"},
      {"open and close", [] {
         std::string out;
         report::open_tag(out, "section");
         report::close_tag(out, "section");
         return out;
       },
       "<section></section>"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.write(), c.expected) << c.label;
}

}  // namespace
