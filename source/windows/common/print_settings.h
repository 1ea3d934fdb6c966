// The PDF page setup of a "PrintToPDF" settings object, and which setups some paper can have.
// The page's web process refuses a setup no paper can have before it sends the print, and the
// browser process refuses it again before it prints: the engine fails such a print, or lays
// out a document for it that no PDF file can hold.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <json/json.h>

#include "lib/base/print_setup.h"

namespace duvo3 {

// The settings members that hold numbers. A script's NaN or Infinity has no JSON form and
// would reach the print as null, a missing member: the web process looks at these first.
inline constexpr const char* kPdfNumberSettings[] = {
    "paper_width", "paper_height", "margin_top", "margin_right", "margin_bottom", "margin_left",
    "scale", "margin_type", "display_header_footer", "landscape", "print_background",
};

// The largest page a PDF file holds is 14,400 points (200 inches) a side; a paper side below
// an inch leaves nothing between the default margins.
inline constexpr double kMinPdfPaperInches = 1;
inline constexpr double kMaxPdfPaperInches = 200;
// The scale factors the engine prints at: beyond them it fails or lays out no page.
inline constexpr double kMinPdfScale = 0.01;
inline constexpr double kMaxPdfScale = 100;
// The highest page number a page range may name.
inline constexpr int kMaxPdfPageNumber = 1000000;

// The page setup of a settings object (null: every field at its zero). Every member is read
// with its kind, so a member of the wrong kind (a text for a number) throws the conversion's
// error.
PdfPageSetup PdfPageSetupOf(const Json::Value& settings);
// The pages that a "page_ranges" text names ("1-3, 5"); none (all pages) for text that names
// no pages that way. A number past an int's range reads as the largest int.
std::vector<std::pair<int, int>> PageRangesOf(const std::string& text);

// Whether some paper can have the setup: every number finite; the scale 0 (the engine's) or
// between kMinPdfScale and kMaxPdfScale; each paper side 0 (the default paper's) or between
// kMinPdfPaperInches and kMaxPdfPaperInches; each margin within kMaxPdfPaperInches either way
// (one below zero is no margin); no page range past kMaxPdfPageNumber.
bool PdfPageSetupFits(const PdfPageSetup& setup);

}  // namespace duvo3
