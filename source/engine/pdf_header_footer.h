// A printed PDF file drawn again with a header and a footer on each page. The engine's print
// operation draws neither; its pages are copied as vectors (their text stays text) onto a new
// file, and the pages of a second file that holds the header and footer rendered as HTML
// (print_bands.h) are laid over them; without that file, the header's and footer's text is
// laid out in the top and bottom margins as one plain line each.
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
  // The PDF file with the header and footer of each page, one page for each printed one; empty:
  // they are drawn as plain text.
  std::string overlay;
};

// The number of pages of the PDF file `file` and the size of its first page in points; false
// when it cannot be read or has no page.
bool PdfPagesOf(const std::string& file, int& pages, double& width, double& height);

// Writes the pages of the PDF file `printed` to `path` with the header and footer drawn on
// them. False, with `path` untouched or incomplete, when `printed` or the overlay cannot be
// read, the overlay has not as many pages, or `path` cannot be written.
bool DrawPdfHeaderFooter(const std::string& printed, const std::string& path,
                         const PdfHeaderFooter& headerFooter);

}  // namespace duvo3
