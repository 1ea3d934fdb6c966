// How a page is laid out when printed to a PDF file, free of the engine's types: the browser
// process prints by it, and both processes check a page's settings against it.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace duvo3 {

// Which margins a page gets, by the numbers a page script gives.
enum class PdfMarginType {
  kDefault = 0,  // the paper's own margins; the four margins given are not used
  kNone = 1,     // no margins at all
  kMinimum = 2,  // the least the output can print: a PDF file prints to its edges, so none
  kCustom = 3,   // the four margins given, a zero (or less) being no margin on that side
};

// The paper and custom margins in inches and the scale as a factor; a zero (or less) paper
// size or scale keeps the engine's default for that field (a page's settings never give less
// than zero: PdfPageSetupFits).
struct PdfPageSetup {
  double paperWidth = 0;
  double paperHeight = 0;
  bool landscape = false;
  double marginTop = 0;
  double marginRight = 0;
  double marginBottom = 0;
  double marginLeft = 0;
  PdfMarginType marginType = PdfMarginType::kDefault;
  double scale = 0;
  // Backgrounds print only when asked for, as with every other setting left at zero; the
  // engine's own default would print them.
  bool printBackground = false;
  // The pages printed, each a first and last page counted from 1; empty: all of them.
  std::vector<std::pair<int, int>> pageRanges;
  // A header and a footer on each page, in its top and bottom margins: the templates' text
  // (print_template.h), or the usual ones where a template is empty.
  bool displayHeaderFooter = false;
  std::string headerTemplate;
  std::string footerTemplate;

  bool operator==(const PdfPageSetup&) const = default;
};

}  // namespace duvo3
