/*
 * Tests for ParsePageOptions, which fills a PageOptions record from a JSON object and rewrites
 * that object with the values it took. They check the defaults for an empty object and that every
 * key reaches its field. Case by case, they check capitalised keys, the anchors sub-record, values
 * of the wrong kind and inputs that are not objects. Expected fields are written as the parser
 * defaults plus a per-case change, and the rewritten object is checked member by member with
 * test::ExpectMembers.
 */
#include "windows/common/page_options.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "windows/common/option_json.h"

namespace duvo3 {
namespace {

using test::Json;

// The parser's defaults differ from a default-built PageOptions in exactly these five fields:
// three anchors off and both navigation flags on.
PageOptions ParserDefaults() {
  PageOptions options;
  options.akLeft = false;
  options.akRight = false;
  options.akTop = false;
  options.canGoBack = true;
  options.canGoForward = true;
  return options;
}

TEST(PageOptions, EmptyObjectGivesTheDefaultsAndReceivesEveryEffectiveValue) {
  Json::Value json(Json::objectValue);
  EXPECT_EQ(ParsePageOptions(json), ParserDefaults());
  // Every effective value is written back, including type 2. The test for name-free input shows no
  // name member is added.
  EXPECT_EQ(json, Json(R"({
    "url": "", "customCss": "", "defaultDownloadPath": "", "cookie": "", "type": 2,
    "width": 0, "height": 0, "top": 0, "left": 0, "dragType": 0, "zoomLevel": 0.0,
    "visible": true, "enabled": true, "akBottom": false, "akLeft": false, "akRight": false,
    "akTop": false, "canGoBack": true, "canGoForward": true, "webSecurity": true,
    "ignoreCertificateErrors": false, "silent": true, "showDownloadDlg": true,
    "isView": false, "silentDownload": false})"));
  // zoomLevel is written as a real even when it is 0, so a reparse reads the same kind.
  EXPECT_EQ(json["zoomLevel"].type(), Json::realValue);
}

TEST(PageOptions, EveryKeyReachesItsField) {
  Json::Value json = Json(R"({
    "name": "p1", "url": "u", "customCss": "c", "defaultDownloadPath": "/d", "cookie": "k=v",
    "type": 3, "width": 11, "height": 12, "top": 13, "left": 14, "dragType": 1,
    "zoomLevel": 0.5, "visible": false, "enabled": false, "akBottom": true, "akLeft": true,
    "akRight": true, "akTop": true, "canGoBack": false, "canGoForward": false,
    "webSecurity": false, "ignoreCertificateErrors": true, "silent": false,
    "showDownloadDlg": false, "isView": true, "silentDownload": true})");
  // Positional, in field order: name, url, customCss, defaultDownloadPath, cookie, type, width,
  // height, top, left, dragType, zoomLevel, then the flags in the order the JSON lists them.
  const PageOptions expected{"p1", "u", "c", "/d", "k=v", 3, 11, 12, 13, 14, 1, 0.5,
                             false, false, true, true, true, true, false, false, false,
                             true, false, false, true, true};
  EXPECT_EQ(ParsePageOptions(json), expected);
  EXPECT_EQ(json["name"], "p1");
  // The record takes type 3, but the rewritten object still says 2.
  EXPECT_EQ(json["type"], 2);  // whatever the record says
  EXPECT_EQ(json["cookie"], "k=v");
}

// An object, the fields it must yield, and members the rewritten object must hold (null: must
// not hold).
struct PageCase {
  const char* name;
  const char* input;
  // Applied to the parser defaults to give the fields that case must yield.
  void (*expect)(PageOptions&);
  const char* members;
};

TEST(PageOptions, NamePassAndValueRules) {
  // An anchors object, or its capitalised form, replaces the top-level anchor keys and is then
  // removed. Inside it only lower-case keys count, and a number such as 0 reads as false. A
  // missing anchor inside it becomes true, so {} sets all four. Anchors that are not an object
  // stay in the record and are ignored. A text flag reads as false only when it is empty. Values
  // of the wrong kind fall back to the default and the default is written back, except name, which
  // stays 5.
  const std::vector<PageCase> cases = {
      {"empty anchors", R"({"anchors": {}})",
       [](PageOptions& o) { o.akLeft = o.akTop = o.akRight = o.akBottom = true; },
       R"({"akLeft": true, "akTop": true, "akRight": true, "akBottom": true, "anchors": null})"},
      {"anchors replace the top level", R"({"akTop": false, "anchors": {"akLeft": false}})",
       [](PageOptions& o) { o.akTop = o.akRight = o.akBottom = true; },
       R"({"akLeft": false, "akTop": true})"},
      {"anchors read lower-case keys", R"({"anchors": {"AkLeft": false, "akRight": 0}})",
       [](PageOptions& o) { o.akLeft = o.akTop = o.akBottom = true; },
       R"({"akLeft": true, "akRight": false})"},
      {"capitalised anchors", R"({"Anchors": {"akBottom": false}})",
       [](PageOptions& o) { o.akLeft = o.akTop = o.akRight = true; },
       R"({"akBottom": false, "Anchors": null, "anchors": null})"},
      {"capitalised key", R"({"IsView": true})", [](PageOptions& o) { o.isView = true; },
       R"({"isView": true, "IsView": null})"},
      {"type 3 stays in the record only", R"({"type": 3})", [](PageOptions& o) { o.type = 3; },
       R"({"type": 2})"},
      {"flag given as text", R"({"visible": "no", "enabled": ""})",
       [](PageOptions& o) { o.enabled = false; }, R"({"visible": true, "enabled": false})"},
      {"zoomLevel int", R"({"zoomLevel": 2})", [](PageOptions& o) { o.zoomLevel = 2.0; },
       R"({"zoomLevel": 2.0})"},
      {"rejected kinds", R"({"width": "10", "cookie": 5, "zoomLevel": [], "name": 5})",
       [](PageOptions&) {}, R"({"width": 0, "cookie": "", "zoomLevel": 0.0, "name": 5})"},
      {"anchors that are no object", R"({"akTop": true, "anchors": true})",
       [](PageOptions& o) { o.akTop = true; }, R"({"akTop": true, "anchors": true})"},
      {"anchors given as a list", R"({"anchors": [true, true]})", [](PageOptions&) {},
       R"({"akLeft": false, "anchors": [true, true]})"},
  };
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.name);
    Json::Value json = Json(c.input);
    PageOptions expected = ParserDefaults();
    c.expect(expected);
    EXPECT_EQ(ParsePageOptions(json), expected);
    test::ExpectMembers(json, c.members);
  }
}

// A value that is not an object, even a list holding one, yields the defaults and is replaced by
// an object carrying type 2.
TEST(PageOptions, ValuesThatAreNoObjectAreReadAsAnEmptyOne) {
  for (const char* text : {"null", "[{\"isView\": true}]", "\"text\"", "0"}) {
    SCOPED_TRACE(text);
    Json::Value json = Json(text);
    EXPECT_EQ(ParsePageOptions(json), ParserDefaults());
    EXPECT_TRUE(json.isObject());
    EXPECT_EQ(json["type"], 2);
  }
}

}  // namespace
}  // namespace duvo3
