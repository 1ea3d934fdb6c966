// The header and footer templates of a PDF print as text: the fact elements filled, the
// markup gone, the entities decoded and the white space collapsed; and the usual header and
// footer where no template is given.
#include <gtest/gtest.h>

#include <string>

#include "engine/print_template.h"

namespace duvo3 {
namespace {

const PrintPageFacts kFacts{"12/14/26, 19:30", "Report <Q4> & more", "https://example.test/a?b=1&c=2", 3, 12};

TEST(PrintTemplateTest, FactElementsAreFilledAndTheMarkupBecomesOneLine) {
  const struct {
    const char* html;
    const char* text;
  } cases[] = {
      {"", ""},
      {"plain words", "plain words"},
      {"<span class=\"pageNumber\"></span>/<span class=\"totalPages\"></span>", "3/12"},
      {"<span class='title'></span> <span class=url></span>",
       "Report <Q4> & more https://example.test/a?b=1&c=2"},
      // The fact replaces whatever the element held, nested elements of its own name included.
      {"<div class=\"date\">old <div>inner</div> text</div>after", "12/14/26, 19:30 after"},
      // One class of several names the fact; the first fact class wins.
      {"<span class=\"big  pageNumber bold\">x</span>", "3"},
      {"<span class=\"totalPages pageNumber\"></span>", "12"},
      // Class names are case-sensitive; attribute and tag names are not.
      {"<SPAN CLASS=\"pagenumber\">kept</SPAN>", "kept"},
      {"<SPAN CLASS=\"pageNumber\">x</SPAN>!", "3!"},
      // A void element or a self-closing one takes the fact and nothing after it.
      {"<img class=title>-<b class=\"pageNumber\"/>-end", "Report <Q4> & more-3-end"},
      // A quoted '>' inside an attribute does not end the tag.
      {"<span data-x=\"a>b\" class=\"pageNumber\"></span>p", "3p"},
      // Styles and scripts go with their content, comments too.
      {"<style>#header { font-size: 10px; }</style><span class=title></span>",
       "Report <Q4> & more"},
      {"a<script>var s = '<b>';</script>b<!-- <span class=title></span> -->c", "abc"},
      // Blocks, cells and line breaks separate words; inline elements do not.
      {"<div>one</div><div>two</div>three<br>four<b>five</b>", "one two three fourfive"},
      {"<table><tr><td>a</td><td>b</td></tr></table>", "a b"},
      // Entities are decoded once; unknown ones and a lone ampersand stay as written.
      {"&lt;b&gt; &amp;amp; &quot;q&quot; &apos;a&#39; &#x41;&#66;", "<b> &amp; \"q\" 'a' AB"},
      {"AT&T &unknown; &#xZZ; &#0; &", "AT&T &unknown; &#xZZ; &#0; &"},
      {"a&nbsp;b", "a\u00A0b"},
      // The filled facts are not read as markup or entities again.
      {"<span class=url></span>", "https://example.test/a?b=1&c=2"},
      // White space of every kind collapses to one space, none at the ends.
      {"  \t line\n\n  two \r\n ", "line two"},
      // Malformed markup reads as far as it goes.
      {"before <span class=pageNumber", "before"},
      {"<span class=pageNumber>never closed", "3"},
      {"< not a tag", "< not a tag"},
      {"a</span>b", "ab"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PrintTemplateText(c.html, kFacts), c.text) << c.html;
  }
}

TEST(PrintTemplateTest, AnEmptyTemplateGivesTheUsualHeaderAndFooter) {
  EXPECT_EQ(PrintHeaderBand("", kFacts), (PrintBand{kFacts.date, kFacts.title, ""}));
  EXPECT_EQ(PrintFooterBand("", kFacts), (PrintBand{kFacts.url, "", "3/12"}));
  EXPECT_EQ(PrintHeaderBand("<b>Head</b> <span class=pageNumber></span>", kFacts),
            (PrintBand{"Head 3", "", ""}));
  EXPECT_EQ(PrintFooterBand("<span class=title></span>", kFacts), (PrintBand{kFacts.title, "", ""}));
  // A template of markup alone is given, and draws nothing.
  EXPECT_TRUE(PrintHeaderBand("<div></div>", kFacts).empty());
}

}  // namespace
}  // namespace duvo3
