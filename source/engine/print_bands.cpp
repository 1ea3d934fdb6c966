#include "engine/print_bands.h"

#include <json/value.h>

#include <algorithm>
#include <charconv>

#include "lib/base/text.h"

namespace duvo3 {

namespace {

// The least room between a band's text and the paper's edge, where the margins give less: a
// band needs some height to be seen at all, even on a print without margins.
inline constexpr double kLeastInset = 18;

// Text of a band whose template sets no size of its own, as small as the printed page's
// margins usually allow.
inline constexpr const char* kBandFont = "7pt sans-serif";

inline constexpr const char* kUsualHeader =
    "<div style=\"display:flex\"><span class=\"date\" style=\"flex:1\"></span>"
    "<span class=\"title\" style=\"flex:1;text-align:center\"></span><span style=\"flex:1\"></span></div>";
inline constexpr const char* kUsualFooter =
    "<div style=\"display:flex;justify-content:space-between\"><span class=\"url\"></span>"
    "<span><span class=\"pageNumber\"></span>/<span class=\"totalPages\"></span></span></div>";

// A length in points, in the C locale's form whatever the process's locale says.
std::string Points(double value) {
  char text[32];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
  return std::string(text, error == std::errc() ? end : text) + "pt";
}

// One band: a box over the sheet's top or bottom margin, its template in a shadow tree of its
// own, its content in the middle of the margin between the left and right margins.
std::string Band(const PrintBandsLayout& layout, int page, bool header, const std::string& markup) {
  const double height = std::max(header ? layout.marginTop : layout.marginBottom, kLeastInset);
  return "<duvo3-band data-page=\"" + std::to_string(page) + "\" style=\"position:absolute;left:0;" +
         (header ? "top" : "bottom") + ":0;width:" + Points(layout.width) + ";height:" +
         Points(height) + ";padding:0 " + Points(std::max(layout.marginRight, kLeastInset)) + " 0 " +
         Points(std::max(layout.marginLeft, kLeastInset)) +
         ";box-sizing:border-box;display:flex;flex-direction:column;justify-content:center;"
         "overflow:hidden;font:" +
         kBandFont + ";color:black\"><template shadowrootmode=\"open\">" + markup +
         "</template></duvo3-band>";
}

}  // namespace

std::string PrintBandsDocument(const PrintBandsLayout& layout) {
  const std::string header = layout.headerTemplate.empty() ? kUsualHeader : layout.headerTemplate;
  const std::string footer = layout.footerTemplate.empty() ? kUsualFooter : layout.footerTemplate;
  // A sheet a little shorter than the paper, so that rounding never spills it onto a page of
  // its own; each sheet starts a page.
  const std::string sheet = "<duvo3-sheet style=\"display:block;position:relative;overflow:hidden;width:" +
                            Points(layout.width) + ";height:" + Points(layout.height - 1) +
                            ";break-after:page\">";
  std::string document =
      "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>@page{size:" + Points(layout.width) +
      " " + Points(layout.height) +
      ";margin:0}html,body{margin:0;padding:0;background:transparent}</style></head><body>";
  for (int page = 1; page <= layout.pages; ++page) {
    document += sheet + Band(layout, page, true, header) + Band(layout, page, false, footer) + "</duvo3-sheet>";
  }
  return document + "</body></html>";
}

std::string PrintBandsFillScript(const PrintPageFacts& facts) {
  Json::Value values(Json::objectValue);
  values["date"] = facts.date;
  values["title"] = facts.title;
  values["url"] = facts.url;
  values["totalPages"] = std::to_string(facts.totalPages);
  // A band whose template the parser did not turn into a shadow tree gets one here.
  return "(function (facts) {\n"
         "  var bands = document.querySelectorAll('duvo3-band');\n"
         "  bands.forEach(function (band) {\n"
         "    var root = band.shadowRoot;\n"
         "    if (!root) {\n"
         "      var template = band.querySelector('template');\n"
         "      root = band.attachShadow({mode: 'open'});\n"
         "      if (template) { root.appendChild(template.content); template.remove(); }\n"
         "    }\n"
         "    var values = Object.assign({pageNumber: band.dataset.page}, facts);\n"
         "    Object.keys(values).forEach(function (name) {\n"
         "      root.querySelectorAll('.' + name).forEach(function (e) { e.textContent = values[name]; });\n"
         "    });\n"
         "  });\n"
         "  return bands.length;\n"
         "})(" +
         CompactJson(values) + ")";
}

}  // namespace duvo3
