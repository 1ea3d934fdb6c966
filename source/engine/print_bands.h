// The header and footer of a printed file as HTML. The engine's print operation draws neither,
// so after the page is printed, one document holds a sheet of the printed file's size for each
// of its pages, with the header template in the sheet's top margin and the footer template in
// its bottom margin; an offscreen view prints that document and its pages are laid over the
// printed ones. Each template is rendered on its own (in a shadow tree), so its styles reach
// neither the other template nor the sheets around them. Free of the toolkit's types.
#pragma once

#include <string>

#include "engine/pdf_header_footer.h"
#include "engine/print_template.h"

namespace duvo3 {

// The printed file's sheets (sizes in points) with the templates and margins of its header
// and footer.
struct PrintBandsLayout : PdfHeaderFooter {
  double width = 0;
  double height = 0;
  int pages = 0;
};

// The document with one sheet a page. An empty template stands for the usual one: the date at
// the left and the title in the middle at the top, the address at the left and "page/total"
// at the right at the bottom.
std::string PrintBandsDocument(const PrintBandsLayout& layout);

// The script that fills each sheet's elements of the classes date, title, url, pageNumber and
// totalPages with that page's facts (the page number is the sheet's own; the others come from
// `facts`) and answers the number of bands it filled. The templates' own scripts never run.
std::string PrintBandsFillScript(const PrintPageFacts& facts);

}  // namespace duvo3
