// A printed PDF file drawn again with a header and a footer on each page. The engine's print
// operation draws neither; its pages are copied as vectors (their text stays text) onto a new
// file, and the header's and footer's text is laid out in the top and bottom margins.
#pragma once

#include <string>

namespace duvo3 {

// What the header and footer show, and the margins they stand in (points).
struct PdfHeaderFooter {
  std::string headerTemplate;
  std::string footerTemplate;
  std::string date;
  std::string title;
  std::string url;
  double marginTop = 0;
  double marginBottom = 0;
  double marginLeft = 0;
  double marginRight = 0;
};

// Writes the pages of the PDF file `printed` to `path` with the header and footer drawn on
// them. False, with `path` untouched or incomplete, when `printed` cannot be read or `path`
// cannot be written.
bool DrawPdfHeaderFooter(const std::string& printed, const std::string& path,
                         const PdfHeaderFooter& headerFooter);

}  // namespace duvo3
