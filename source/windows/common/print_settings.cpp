/*
 * Turns a print settings object into a PdfPageSetup and decides whether that setup is printable.
 * Numbers are read with their kind, and page ranges are parsed from text into ordered pairs. The
 * check then bounds scale, paper, margins and the last page of each range against the header's
 * limits.
 */
#include "windows/common/print_settings.h"

#include <climits>
#include <cmath>
#include <cstdio>

#include "lib/base/json_members.h"

namespace duvo3 {

namespace {

// Saturates instead of wrapping: 5000000000 becomes INT_MAX, which the page-number limit later
// refuses.
int WithinInt(long long value) {
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

}  // namespace

std::vector<std::pair<int, int>> PageRangesOf(const std::string& text) {
  // "1-3, 5": pages 1 to 3 and page 5. Text that names no pages this way prints them all.
  std::vector<std::pair<int, int>> ranges;
  std::size_t at = 0;
  // Using <= also parses the part after the last comma, so "1," and the empty text end in an empty
  // part and yield no ranges.
  while (at <= text.size()) {
    std::size_t comma = text.find(',', at);
    if (comma == std::string::npos) comma = text.size();
    long long first = 0;
    long long last = 0;
    char rest = 0;
    const std::string part = text.substr(at, comma - at);
    // A lone number matches one conversion here; the second scan finds "5" alone but "5x" as two,
    // so trailing characters leave last at 0 and fail below.
    const int read = std::sscanf(part.c_str(), " %lld - %lld %c", &first, &last, &rest);
    if (read == 1 && std::sscanf(part.c_str(), " %lld %c", &first, &rest) == 1) last = first;
    // One bad part discards every range: "1-3, 0" or "3-1" give all pages.
    if ((read != 1 && read != 2) || first < 1 || last < first) return {};
    ranges.emplace_back(WithinInt(first), WithinInt(last));
    at = comma + 1;
  }
  return ranges;
}

PdfPageSetup PdfPageSetupOf(const Json::Value& settings) {
  PdfPageSetup setup;
  setup.headerTemplate = JsonGetString(settings, "header_template", "");
  setup.footerTemplate = JsonGetString(settings, "footer_template", "");
  setup.pageRanges = PageRangesOf(JsonGetString(settings, "page_ranges", ""));
  setup.displayHeaderFooter = JsonGetInt(settings, "display_header_footer", 0) != 0;
  // A number that names no margin type keeps the default margins.
  const int marginType = JsonGetInt(settings, "margin_type", 0);
  // Values outside kDefault..kCustom leave setup.marginType as constructed.
  if (marginType >= static_cast<int>(PdfMarginType::kDefault) &&
      marginType <= static_cast<int>(PdfMarginType::kCustom)) {
    setup.marginType = static_cast<PdfMarginType>(marginType);
  }
  setup.paperWidth = JsonGetDouble(settings, "paper_width", 0);
  setup.paperHeight = JsonGetDouble(settings, "paper_height", 0);
  setup.marginTop = JsonGetDouble(settings, "margin_top", 0);
  setup.marginRight = JsonGetDouble(settings, "margin_right", 0);
  setup.marginBottom = JsonGetDouble(settings, "margin_bottom", 0);
  setup.marginLeft = JsonGetDouble(settings, "margin_left", 0);
  setup.scale = JsonGetDouble(settings, "scale", 0);
  setup.landscape = JsonGetInt(settings, "landscape", 0) != 0;
  setup.printBackground = JsonGetInt(settings, "print_background", 0) != 0;
  return setup;
}

bool PdfPageSetupFits(const PdfPageSetup& setup) {
  // Each comparison is false for NaN, so a NaN anywhere is refused with the rest.
  const bool scale = setup.scale == 0 || (setup.scale >= kMinPdfScale && setup.scale <= kMaxPdfScale);
  auto paper = [](double side) {
    return side == 0 || (side >= kMinPdfPaperInches && side <= kMaxPdfPaperInches);
  };
  // Margins may be negative: -2 passes, while 201 or -201 fails.
  auto margin = [](double inches) { return std::isfinite(inches) && std::fabs(inches) <= kMaxPdfPaperInches; };
  if (!scale || !paper(setup.paperWidth) || !paper(setup.paperHeight)) return false;
  for (double inches : {setup.marginTop, setup.marginRight, setup.marginBottom, setup.marginLeft}) {
    if (!margin(inches)) return false;
  }
  // Ranges from PageRangesOf have 1 <= first <= last, so bounding last bounds both.
  for (const auto& [first, last] : setup.pageRanges) {
    if (last > kMaxPdfPageNumber) return false;
  }
  return true;
}

}  // namespace duvo3
