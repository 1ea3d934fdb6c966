// How a page is laid out when printed to a PDF file, free of the engine's types.
#pragma once

#include <utility>
#include <vector>

namespace duvo3 {

// The paper and margins in inches and the scale as a factor; a zero (or less) keeps the
// engine's default for that field.
struct PdfPageSetup {
  double paperWidth = 0;
  double paperHeight = 0;
  bool landscape = false;
  double marginTop = 0;
  double marginRight = 0;
  double marginBottom = 0;
  double marginLeft = 0;
  double scale = 0;
  // The engine's own default prints backgrounds.
  bool printBackground = true;
  // The pages printed, each a first and last page counted from 1; empty: all of them.
  std::vector<std::pair<int, int>> pageRanges;

  bool operator==(const PdfPageSetup&) const = default;
};

}  // namespace duvo3
