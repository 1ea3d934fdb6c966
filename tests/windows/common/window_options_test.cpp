/*
 * Tests ParseWindowOptions, which reads a JSON window description into a WindowOptions record
 * against a given screen size and rewrites the same object with the effective value of every
 * option key, and ClampNewWindowSize, which fits a new window's size between its limits and writes
 * width and height back. Each test builds its expected record from ParserDefaults, changes only
 * the fields the input should set, and then checks the rewritten object either member by member or
 * with test::ExpectMembers. Key handling (first letter lowered, the constraints and roundCorner
 * sub-objects), value conversions, rejected kinds, non-object input and invalid UTF-8 each have
 * their own test.
 */
#include "windows/common/window_options.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "windows/common/option_json.h"

namespace duvo3 {
namespace {

using test::Json;

// An odd size, so that a default taken from anywhere else shows.
constexpr ScreenExtent kScreen{1366, 768};

// Gives the record an empty object yields. Its maximum sizes come from the screen passed to the
// parser, and the empty-object test shows kDefaultWindowWidth written out as -2147483648.
WindowOptions ParserDefaults() {
  WindowOptions options;
  options.width = kDefaultWindowWidth;
  options.height = 400;
  options.position = -1;
  options.maxHeight = kScreen.height;
  options.maxWidth = kScreen.width;
  // Unlike the history flags below, the sizeable flag defaults to off.
  options.sizeable = false;
  options.canGoBack = true;
  options.canGoForward = true;
  return options;
}

TEST(WindowOptions, EmptyObjectGivesTheDefaultsAndReceivesEveryEffectiveValue) {
  Json::Value json(Json::objectValue);
  EXPECT_EQ(ParseWindowOptions(json, kScreen), ParserDefaults());
  // Every option key is written back, including each one the input left out. browserId, name and
  // borderColor are missing here because the parser only reads them.
  EXPECT_EQ(json, Json(R"({
    "title": "", "url": "", "customCss": "", "defaultDownloadPath": "", "type": 1,
    "width": -2147483648, "height": 400, "top": 0, "left": 0, "maxHeight": 768,
    "maxWidth": 1366, "minHeight": 0, "minWidth": 0, "rcBottom": 0, "rcTop": 0,
    "borderStyle": 0, "dragType": 0, "windowState": 0, "zoomLevel": 0.0, "position": -1,
    "opacity": 100, "visible": true, "enabled": true, "sizeable": false,
    "minimizeToTray": false, "onTaskbar": true, "stayOnTop": false, "canGoBack": true,
    "canGoForward": true, "webSecurity": true, "ignoreCertificateErrors": false,
    "showDownloadDlg": true, "runtimeStyle": 0, "pin": true, "silentDownload": false})"));
  // The kind is checked on its own, so a zoom level written as the integer 0 would fail even where
  // a value comparison might let it through.
  EXPECT_EQ(json["zoomLevel"].type(), Json::realValue);
}

TEST(WindowOptions, EveryKeyReachesItsField) {
  Json::Value json = Json(R"({
    "browserId": 9, "name": "w1", "title": "T", "url": "u", "customCss": "c",
    "defaultDownloadPath": "/d", "width": 11, "height": 12, "top": 13, "left": 14,
    "maxHeight": 15, "maxWidth": 16, "minHeight": 17, "minWidth": 18, "rcBottom": 19,
    "rcTop": 20, "borderStyle": 3, "dragType": 1, "windowState": 2, "zoomLevel": -1.5,
    "position": 0, "borderColor": {"R": 1, "G": 2, "B": 3}, "opacity": 40, "visible": false,
    "enabled": false, "sizeable": true, "minimizeToTray": true, "onTaskbar": false,
    "stayOnTop": true, "canGoBack": false, "canGoForward": false, "webSecurity": false,
    "ignoreCertificateErrors": true, "showDownloadDlg": false, "runtimeStyle": 1,
    "pin": false, "silentDownload": true, "borderWidth": 7})");
  // Positional aggregate initialisation: the values must follow the member order of WindowOptions,
  // so adding or reordering a field means editing this list. The title is UTF-16.
  WindowOptions expected{9, "w1", u"T", "u", "c", "/d", 11, 12, 13, 14, 0, 15, 16, 17, 18, 19,
                         20, 3, 1, 2, -1.5, {1, 2, 3}, 1, 40, false, false, true, true, false,
                         true, false, false, false, true, false, 1, false, true};
  EXPECT_EQ(ParseWindowOptions(json, kScreen), expected);
  // Kept as they stand: browserId, name and borderColor; borderWidth is no option key.
  EXPECT_EQ(json["browserId"], 9);
  EXPECT_EQ(json["name"], "w1");
  EXPECT_EQ(json["borderColor"], Json(R"({"R": 1, "G": 2, "B": 3})"));
  EXPECT_EQ(json["borderWidth"], 7);
}

// An object, the fields it must yield, and members the rewritten object must hold (null: must
// not hold).
struct WindowCase {
  const char* name;
  const char* input;
  // Applied to a copy of ParserDefaults, so it sets only the fields the case changes.
  void (*expect)(WindowOptions&);
  const char* members;
};

TEST(WindowOptions, NamePassAndValueRules) {
  // Traced from the cases: a capitalised key wins over the lowercase one and is then removed, but
  // only the first letter is lowered, so "TITLE" becomes "tITLE", which is no option key. A
  // constraints or roundCorner object replaces the top-level members (maxHeight 500 ends as the
  // screen's 768) and is read only through capitalised keys. Reals are truncated (50.7 to 50,
  // 300.9 to 300), true reads as 1, an empty text reads as false while "no" is rejected, and
  // opacity below 0 becomes 0.
  const std::vector<WindowCase> cases = {
      {"capitalised key", R"({"Width": 300})", [](WindowOptions& o) { o.width = 300; },
       R"({"width": 300, "Width": null})"},
      {"capitalised key replaces the lower one", R"({"Width": 300, "width": 100})",
       [](WindowOptions& o) { o.width = 300; }, R"({"width": 300})"},
      {"only the first letter is lowered", R"({"TITLE": "x"})", [](WindowOptions&) {},
       R"({"tITLE": "x", "title": ""})"},
      {"constraints replace the top level", R"({"maxHeight": 500, "constraints": {"MinWidth": 100}})",
       [](WindowOptions& o) { o.minWidth = 100; },
       R"({"maxHeight": 768, "maxWidth": 1366, "minHeight": 0, "minWidth": 100, "constraints": null})"},
      {"constraints read capitalised keys only", R"({"constraints": {"maxWidth": 10, "MaxHeight": 300}})",
       [](WindowOptions& o) { o.maxHeight = 300; }, R"({"maxWidth": 1366, "maxHeight": 300})"},
      {"capitalised constraints", R"({"Constraints": {"MaxHeight": 300, "MinHeight": 50.7}})",
       [](WindowOptions& o) { o.maxHeight = 300; o.minHeight = 50; },
       R"({"minHeight": 50, "Constraints": null, "constraints": null})"},
      {"constraints member of a rejected kind", R"({"constraints": {"MaxHeight": "300"}})",
       [](WindowOptions&) {}, R"({"maxHeight": 768})"},
      {"roundCorner", R"({"rcBottom": 9, "roundCorner": {"RCTop": 5}})",
       [](WindowOptions& o) { o.rcTop = 5; }, R"({"rcTop": 5, "rcBottom": 0, "roundCorner": null})"},
      {"opacity above 100", R"({"opacity": 150})", [](WindowOptions&) {}, R"({"opacity": 100})"},
      {"opacity below 0", R"({"opacity": -5})", [](WindowOptions& o) { o.opacity = 0; },
       R"({"opacity": 0})"},
      {"zoomLevel real", R"({"zoomLevel": 1.5})", [](WindowOptions& o) { o.zoomLevel = 1.5; },
       R"({"zoomLevel": 1.5})"},
      {"zoomLevel int", R"({"zoomLevel": 2})", [](WindowOptions& o) { o.zoomLevel = 2.0; },
       R"({"zoomLevel": 2.0})"},
      {"borderColor with R only", R"({"borderColor": {"R": 255}})",
       [](WindowOptions& o) { o.borderColor.red = 255; }, R"({"borderColor": {"R": 255}})"},
      {"flag given as 0", R"({"visible": 0})", [](WindowOptions& o) { o.visible = false; },
       R"({"visible": false})"},
      {"flag given as text no", R"({"visible": "no"})", [](WindowOptions&) {},
       R"({"visible": true})"},
      {"flag given as empty text", R"({"pin": ""})", [](WindowOptions& o) { o.pin = false; },
       R"({"pin": false})"},
      {"int given as a real", R"({"height": 300.9})", [](WindowOptions& o) { o.height = 300; },
       R"({"height": 300})"},
      {"int given as a flag", R"({"top": true})", [](WindowOptions& o) { o.top = 1; },
       R"({"top": 1})"},
      {"null members", R"({"height": null, "title": null, "visible": null})",
       [](WindowOptions&) {}, R"({"height": 400, "title": "", "visible": true})"},
      {"title in UTF-8", R"({"title": "Gr\u00fc\u00dfe \ud83d\ude00"})",
       [](WindowOptions& o) { o.title = u"Grüße \U0001F600"; },
       R"({"title": "Gr\u00fc\u00dfe \ud83d\ude00"})"},
  };
  // SCOPED_TRACE adds the case name to every failure inside this iteration.
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(c.name);
    Json::Value json = Json(c.input);
    WindowOptions expected = ParserDefaults();
    c.expect(expected);
    EXPECT_EQ(ParseWindowOptions(json, kScreen), expected);
    test::ExpectMembers(json, c.members);
  }
}

// Members of kinds the conversions reject, and sub-records that are not objects: the parser
// takes the defaults, writes them back, and leaves what it does not write as it stands.
TEST(WindowOptions, RejectedMembersTakeTheirDefaults) {
  // maxHeight and rcTop are valid controls among the rejected members. opacity 1e12 lies outside
  // the integer range and so takes the default, like the strings, arrays and objects here.
  Json::Value json = Json(R"({
    "browserId": "7", "name": 5, "title": 5, "url": ["u"], "width": "300", "height": {},
    "zoomLevel": "2", "opacity": 1e12, "maxHeight": 500, "rcTop": 4,
    "constraints": 5, "roundCorner": [1, 2], "borderColor": [255, 0, 0]})");
  WindowOptions expected = ParserDefaults();
  expected.maxHeight = 500;
  expected.rcTop = 4;
  EXPECT_EQ(ParseWindowOptions(json, kScreen), expected);
  // browserId and name are only read, so the rejected values stay as given rather than being
  // replaced by defaults.
  EXPECT_EQ(json["browserId"], "7");
  EXPECT_EQ(json["name"], 5);
  EXPECT_EQ(json["title"], "");
  EXPECT_EQ(json["url"], "");
  EXPECT_EQ(json["width"], kDefaultWindowWidth);
  EXPECT_EQ(json["height"], 400);
  EXPECT_EQ(json["zoomLevel"], 0.0);
  EXPECT_EQ(json["opacity"], 100);
  EXPECT_EQ(json["maxHeight"], 500);
  // Sub-records that are no objects are left untouched, while their fields still take the
  // defaults.
  EXPECT_EQ(json["constraints"], 5);
  EXPECT_EQ(json["roundCorner"], Json("[1, 2]"));
  EXPECT_EQ(json["borderColor"], Json("[255, 0, 0]"));
}

// A new window's size is one it can have: the parser's default width, and whatever a rejected
// member left at it, becomes the minimum; sizes beyond the limits become the limits.
TEST(WindowOptions, ANewWindowsSizeIsClampedToItsLimits) {
  struct Case {
    const char* options;
    int width;
    int height;
    bool sizeable;
  };
  // Traced: the default width of -2147483648 rises to the minimum width 0. The flag true gives
  // height 1. 1e12 and -1e12 are rejected and so start from the defaults 0 and 400. A MinWidth of
  // 120 lifts -5 to 120. A MaxWidth of 500 cuts 900 to 500, and the screen's 768 cuts the height
  // of 900. When minimum equals maximum in both directions, sizeable ends false.
  const Case cases[] = {
      {"{}", 0, 400, false},
      {R"({"width": "big", "height": true})", 0, 1, false},
      {R"({"width": 1e12, "height": -1e12})", 0, 400, false},
      {R"({"width": -5, "constraints": {"MinWidth": 120, "MinHeight": "tall"}})", 120, 400, false},
      {R"({"width": 900, "height": 900, "constraints": {"MaxWidth": 500}})", 500, 768, false},
      {R"({"width": 300, "height": 200, "sizeable": true})", 300, 200, true},
      {R"({"sizeable": true, "constraints": {"MinWidth": 50, "MaxWidth": 50, "MinHeight": 60,
           "MaxHeight": 60}})", 50, 60, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    Json::Value json = Json(c.options);
    WindowOptions options = ParseWindowOptions(json, kScreen);
    // Must run on the record the parser produced from this same object, because it writes the
    // clamped width and height into both.
    ClampNewWindowSize(options, json);
    EXPECT_EQ(options.width, c.width);
    EXPECT_EQ(options.height, c.height);
    EXPECT_EQ(options.sizeable, c.sizeable);
    EXPECT_EQ(json["width"], c.width);
    EXPECT_EQ(json["height"], c.height);
    // The object keeps what was asked for: the flag goes only from the record.
    EXPECT_EQ(json["sizeable"], Json(c.options).get("sizeable", false));
  }
}

TEST(WindowOptions, ValuesThatAreNoObjectAreReadAsAnEmptyOne) {
  for (const char* text : {"null", "[1, 2]", "\"text\"", "5", "false"}) {
    SCOPED_TRACE(text);
    Json::Value json = Json(text);
    // A null, array, string, number or flag parses like an empty object, and the object itself is
    // replaced by exactly what an empty object is rewritten to.
    EXPECT_EQ(ParseWindowOptions(json, kScreen), ParserDefaults());
    Json::Value empty(Json::objectValue);
    ParseWindowOptions(empty, kScreen);
    EXPECT_EQ(json, empty);
  }
}

TEST(WindowOptions, InvalidUtf8TitleIsRepairedInTheRecordAndKeptInTheObject) {
  Json::Value json(Json::objectValue);
  json["title"] = std::string("a\xff" "b");
  // The byte 0xFF, which is no valid UTF-8, becomes U+FFFD in the UTF-16 title, while the object
  // keeps the original bytes.
  EXPECT_EQ(ParseWindowOptions(json, kScreen).title, u"a\uFFFDb");
  EXPECT_EQ(json["title"].asString(), std::string("a\xff" "b"));
}

}  // namespace
}  // namespace duvo3
