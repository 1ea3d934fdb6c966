// The header and footer of a page printed into a PDF file, as text: a page script gives them
// as HTML templates whose elements of the classes date, title, url, pageNumber and totalPages
// receive the printed page's facts. The engine's printing draws neither, so the printed file
// is drawn again with these texts in its margins. Free of the toolkit's types.
#pragma once

#include <string>

namespace duvo3 {

// What a printed page's header and footer can show.
struct PrintPageFacts {
  std::string date;
  std::string title;
  std::string url;
  int pageNumber = 0;
  int totalPages = 0;
};

// A line of a header or footer: text at the left, in the middle and at the right of the page.
struct PrintBand {
  std::string left;
  std::string center;
  std::string right;

  bool empty() const { return left.empty() && center.empty() && right.empty(); }
  bool operator==(const PrintBand&) const = default;
};

// The template as one line of text: each element of a class above holds that fact instead of
// its content, the tags are dropped (a line break or the end of a block, a cell or an item
// leaves a space), style and script elements go with their content, the entities are decoded,
// and white space runs become one space, none at the ends. Malformed markup reads as far as it
// goes; an unclosed fact element takes the rest of the template.
std::string PrintTemplateText(const std::string& html, const PrintPageFacts& facts);

// The header of a page: the template's text at the left; an empty template gives the usual
// one, the date at the left and the title in the middle.
PrintBand PrintHeaderBand(const std::string& headerTemplate, const PrintPageFacts& facts);
// The footer of a page: the template's text at the left; an empty template gives the usual
// one, the address at the left and "page/total" at the right.
PrintBand PrintFooterBand(const std::string& footerTemplate, const PrintPageFacts& facts);

}  // namespace duvo3
