// The PDF page setup of a print's settings, and which setups some paper can have.
#include "windows/common/print_settings.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "lib/base/text.h"

namespace duvo3 {
namespace {

// A null value and text that is no settings object both give the default-constructed setup, so
// comparing the whole struct with `zero` shows that no field was set.
TEST(PdfSettingsTest, MembersBecomeThePageSetupAndMissingOnesStayZero) {
  const PdfPageSetup zero;
  EXPECT_EQ(PdfPageSetupOf(Json::Value()), zero);
  EXPECT_EQ(PdfPageSetupOf(ParseJsonText("not settings")), zero);

  PdfPageSetup landscape = zero;
  landscape.landscape = true;
  // The number 1 reads as true for landscape, and every other field keeps its zero.
  EXPECT_EQ(PdfPageSetupOf(ParseJsonText(R"({"landscape":1})")), landscape);

  // Every member at once, so that each snake_case key can be seen landing on its camelCase field;
  // the adjacent raw strings join into one JSON text.
  const PdfPageSetup full = PdfPageSetupOf(ParseJsonText(
      R"({"paper_width":8.5,"paper_height":11,"margin_top":0.5,"margin_right":0.25,)"
      R"("margin_bottom":1,"margin_left":0.75,"scale":1.5,"landscape":0,)"
      R"("print_background":1,"header_template":"<b>h</b>","footer_template":"",)"
      R"("page_ranges":"1-2","margin_type":1,"display_header_footer":1})"));
  EXPECT_DOUBLE_EQ(full.paperWidth, 8.5);
  EXPECT_DOUBLE_EQ(full.paperHeight, 11);
  EXPECT_DOUBLE_EQ(full.marginTop, 0.5);
  EXPECT_DOUBLE_EQ(full.marginRight, 0.25);
  EXPECT_DOUBLE_EQ(full.marginBottom, 1);
  EXPECT_DOUBLE_EQ(full.marginLeft, 0.75);
  EXPECT_DOUBLE_EQ(full.scale, 1.5);
  // Here the number 0 reads as false, in the same way that 1 read as true above.
  EXPECT_FALSE(full.landscape);
  EXPECT_TRUE(full.printBackground);
  EXPECT_TRUE(full.displayHeaderFooter);
  EXPECT_EQ(full.headerTemplate, "<b>h</b>");
  // An empty template is kept as an empty string, just as it is when the member is missing.
  EXPECT_EQ(full.footerTemplate, "");
  EXPECT_TRUE(PdfPageSetupOf(ParseJsonText(R"({"display_header_footer":2})")).displayHeaderFooter);
  EXPECT_FALSE(PdfPageSetupOf(ParseJsonText(R"({"footer_template":"f"})")).displayHeaderFooter);
}

TEST(PdfSettingsTest, PageRangesNameFirstAndLastPages) {
  using Ranges = std::vector<std::pair<int, int>>;
  // Each text is paired with the exact list of inclusive first and last pages it must give.
  const struct {
    const char* text;
    Ranges ranges;
  } cases[] = {
      {"", {}},
      {"2", {{2, 2}}},
      {"1-2", {{1, 2}}},
      {" 1 - 3, 5 ,7-7", {{1, 3}, {5, 5}, {7, 7}}},
      {"0", {}},
      {"3-1", {}},
      {"1-2,", {}},
      {"a", {}},
      {"2x", {}},
      {"1-2-3", {}},
      // Past an int: the largest int, which no print has, not what is left of the number.
      {"99999999999", {{2147483647, 2147483647}}},
      {"1-4294967297", {{1, 2147483647}}},
  };
  // A single number n becomes {n, n}, and spaces around numbers, dashes and commas are allowed.
  // Page 0, a reversed range, a trailing comma, letters, or a second dash leave the whole list
  // empty, not just the bad part, so "1-2," gives no ranges at all.
  for (const auto& c : cases) EXPECT_EQ(PageRangesOf(c.text), c.ranges) << c.text;
  // The page_ranges member of a settings object goes through the same parsing as PageRangesOf.
  EXPECT_EQ(PdfPageSetupOf(ParseJsonText(R"({"page_ranges":"2-3"})")).pageRanges, (Ranges{{2, 3}}));
}

TEST(PdfSettingsTest, MarginTypeNamesWhichMarginsAndKeepsTheGivenOnes) {
  const struct {
    const char* text;
    PdfMarginType type;
  } cases[] = {
      {R"({})", PdfMarginType::kDefault},
      {R"({"margin_type":null})", PdfMarginType::kDefault},
      {R"({"margin_type":0})", PdfMarginType::kDefault},
      {R"({"margin_type":1})", PdfMarginType::kNone},
      {R"({"margin_type":2})", PdfMarginType::kMinimum},
      {R"({"margin_type":3})", PdfMarginType::kCustom},
      {R"({"margin_type":3.0})", PdfMarginType::kCustom},
      {R"({"margin_type":4})", PdfMarginType::kDefault},
      {R"({"margin_type":-1})", PdfMarginType::kDefault},
  };
  // Only the left and bottom margins are set, so that top staying at 0 shows the reader takes no
  // margin from anywhere else.
  for (const auto& c : cases) {
    // The four margins are read whatever the type; printing decides whether they count.
    Json::Value settings = ParseJsonText(c.text);
    settings["margin_left"] = 0.75;
    settings["margin_bottom"] = 1;
    const PdfPageSetup setup = PdfPageSetupOf(settings);
    // Numbers 0 to 3 select the four kinds, and the whole-valued real 3.0 counts as 3. Null, a
    // missing member, 4 and -1 all fall back to kDefault instead of throwing.
    EXPECT_EQ(setup.marginType, c.type) << c.text;
    EXPECT_DOUBLE_EQ(setup.marginLeft, 0.75) << c.text;
    EXPECT_DOUBLE_EQ(setup.marginBottom, 1) << c.text;
    EXPECT_DOUBLE_EQ(setup.marginTop, 0) << c.text;
  }
}

TEST(PdfSettingsTest, AMemberOfTheWrongKindThrowsAlsoWhereTheEngineHasNoUseForIt) {
  // Each text holds a member of a kind the reader does not convert: a string where a number or
  // flag belongs, an array, or a number for a template. Note that "1" is refused for
  // display_header_footer even though the number 1 is taken.
  const char* cases[] = {
      R"({"paper_width":"8.5"})",
      R"({"landscape":"yes"})",
      R"({"scale":[1]})",
      R"({"header_template":5})",
      R"({"page_ranges":true,"margin_type":"x"})",
      R"({"display_header_footer":"1"})",
  };
  for (const char* text : cases) {
    // EXPECT_ANY_THROW checks only that something is thrown, not which exception type.
    EXPECT_ANY_THROW(PdfPageSetupOf(ParseJsonText(text))) << text;
  }
}

TEST(PdfSettingsTest, SetupsNoPaperCanHaveAreRefused) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Starts from a default setup and applies one change, so each case differs from the all-zero
  // setup only in the fields it names.
  auto with = [](auto change) {
    PdfPageSetup setup;
    change(setup);
    return setup;
  };
  // Traced from the cases: paper from 1 to 200 inches, scale from 0.01 to 100, any margin whose
  // size is below 1e9 (negative ones included), and pages up to kMaxPdfPageNumber. Zero paper and
  // zero scale fit, yet 0.5 inch and scale 1e-300 do not.
  const struct {
    const char* name;
    PdfPageSetup setup;
    bool fits;
  } cases[] = {
      {"every field at its zero", PdfPageSetup{}, true},
      {"letter paper, half the scale, margins, pages 1 to 3",
       with([](PdfPageSetup& s) {
         // The comma operator chains the assignments into one statement inside the lambda.
         s.paperWidth = 8.5, s.paperHeight = 11, s.scale = 0.5, s.marginTop = 1, s.pageRanges = {{1, 3}};
       }),
       true},
      {"the smallest and largest paper", with([](PdfPageSetup& s) { s.paperWidth = 1, s.paperHeight = 200; }), true},
      {"the smallest scale", with([](PdfPageSetup& s) { s.scale = 0.01; }), true},
      {"the largest scale", with([](PdfPageSetup& s) { s.scale = 100; }), true},
      {"a margin below zero (no margin)", with([](PdfPageSetup& s) { s.marginLeft = -1; }), true},
      {"the highest page", with([](PdfPageSetup& s) { s.pageRanges = {{1, kMaxPdfPageNumber}}; }), true},
      {"scale 1e-300", with([](PdfPageSetup& s) { s.scale = 1e-300; }), false},
      {"a negative scale", with([](PdfPageSetup& s) { s.scale = -1; }), false},
      {"scale 101", with([](PdfPageSetup& s) { s.scale = 101; }), false},
      {"scale NaN", with([&](PdfPageSetup& s) { s.scale = nan; }), false},
      {"scale Infinity", with([&](PdfPageSetup& s) { s.scale = inf; }), false},
      {"a 1e308 paper", with([](PdfPageSetup& s) { s.paperWidth = 1e308, s.paperHeight = 1e308; }), false},
      {"a paper of 201 inches", with([](PdfPageSetup& s) { s.paperHeight = 201; }), false},
      {"a paper of half an inch", with([](PdfPageSetup& s) { s.paperWidth = 0.5; }), false},
      {"a negative paper", with([](PdfPageSetup& s) { s.paperWidth = -8.5; }), false},
      {"a NaN paper", with([&](PdfPageSetup& s) { s.paperHeight = nan; }), false},
      {"a margin of 1e9", with([](PdfPageSetup& s) { s.marginTop = 1e9; }), false},
      {"a margin of -1e9", with([](PdfPageSetup& s) { s.marginBottom = -1e9; }), false},
      {"an infinite margin", with([&](PdfPageSetup& s) { s.marginRight = -inf; }), false},
      {"a NaN margin", with([&](PdfPageSetup& s) { s.marginLeft = nan; }), false},
      {"page 2147483647", with([](PdfPageSetup& s) { s.pageRanges = {{2147483647, 2147483647}}; }), false},
      {"a range past the highest page", with([](PdfPageSetup& s) { s.pageRanges = {{1, 1}, {2, kMaxPdfPageNumber + 1}}; }), false},
  };
  // The case name is streamed into the failure message, so a failing row can be identified.
  for (const auto& c : cases) EXPECT_EQ(PdfPageSetupFits(c.setup), c.fits) << c.name;
  // As a page's settings give them.
  EXPECT_FALSE(PdfPageSetupFits(PdfPageSetupOf(ParseJsonText(R"({"page_ranges":"2147483647-2147483647"})"))));
  // "99999999999" is clamped to {2147483647, 2147483647} by parsing (see the PageRangesOf cases),
  // and that page then fails here. So an overflowing page text ends up refused, not wrapped to
  // some smaller page.
  EXPECT_FALSE(PdfPageSetupFits(PdfPageSetupOf(ParseJsonText(R"({"page_ranges":"99999999999"})"))));
}

}  // namespace
}  // namespace duvo3
