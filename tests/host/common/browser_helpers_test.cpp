// Certificate field texts, the merge of extra request headers and the scripts that reach a
// frame of a page.
#include "host/common/browser_helpers.h"

#include <jsc/jsc.h>

#include <gtest/gtest.h>

#include "lib/script/gobject_ref.h"

namespace duvo3 {
namespace {

// The fields are year, month, day of week, day, hour, minute, second and millisecond. The cases
// show that milliseconds and day of week never appear in the text.
TEST(EngineTimeTextTest, FormatsDatesAndTellsUnspecifiedAndInvalidMonths) {
  struct Case {
    EngineTime time;
    const char* text;
  } cases[] = {
      {{2024, 3, 2, 5, 7, 8, 9, 123}, "March 5, 2024 07:08:09"},
      {{1999, 12, 5, 31, 23, 59, 59, 0}, "December 31, 1999 23:59:59"},
      {{2000, 1, 6, 1, 0, 0, 0, 0}, "January 1, 2000 00:00:00"},
      // The calendar count 0 is the start of 1970: nothing was set.
      {{1970, 1, 4, 1, 0, 0, 0, 0}, "Unspecified"},
      {{}, "Unspecified"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FormatCefTime(c.time), c.text);
  }
  // A month outside 1 to 12 writes "Invalid" where the month name goes, and the rest of the date
  // is still formatted.
  const std::string thirteenth = FormatCefTime({2024, 13, 0, 5, 1, 2, 3, 0});
  EXPECT_EQ(thirteenth, "Invalid 5, 2024 01:02:03");
  EXPECT_EQ(FormatCefTime({2024, 0, 0, 5, 1, 2, 3, 0}).rfind("Invalid ", 0), 0u);
}

TEST(EngineTimeTextTest, BaseTimeCountsMicrosecondsFrom1601) {
  // This is the number of seconds from 1601 to 1970, times 10^6 microseconds. Zero is therefore
  // the start of 1601, and this value falls on the "Unspecified" start of 1970.
  constexpr std::int64_t kUnixEpoch = 11644473600LL * 1000000;
  EXPECT_EQ(BaseTimeToText(0), "January 1, 1601 00:00:00");
  EXPECT_EQ(BaseTimeToText(kUnixEpoch), "Unspecified");
  // 2024-03-05 07:08:09.5 UTC.
  EXPECT_EQ(BaseTimeToText(kUnixEpoch + 1709622489LL * 1000000 + 500000), "March 5, 2024 07:08:09");
  // Just before 1970 keeps its second rather than rounding up to the epoch.
  EXPECT_EQ(BaseTimeToText(kUnixEpoch - 1), "December 31, 1969 23:59:59");
}

// No value gives the HTML non-breaking space entity, while an empty vector gives empty text.
// Base64 pads to 4 characters, so 1 byte gives "/w==" and 3 bytes give "AQID" with no padding.
TEST(BinaryValueTextTest, IsBase64OfEveryByteOrAPlaceholder) {
  EXPECT_EQ(BinaryValueToText(std::nullopt), "&nbsp;");
  EXPECT_EQ(BinaryValueToText(std::vector<std::uint8_t>{}), "");
  EXPECT_EQ(BinaryValueToText(std::vector<std::uint8_t>{1, 2, 3}), "AQID");
  EXPECT_EQ(BinaryValueToText(std::vector<std::uint8_t>{0xFF}), "/w==");
  EXPECT_EQ(BinaryValueToText(std::vector<std::uint8_t>{0, 0x10, 0x83, 0x10}), "ABCDEA==");
}

// A parse failure is ignored, and the value stays null; the "null" case below relies on that.
Json::Value Headers(const char* json) {
  Json::Value value;
  Json::Reader().parse(json, value);
  return value;
}

// The first header whose name matches exactly takes the new value, and a later duplicate of that
// name is left as it is. Names with no match are added at the end, and numbers become text, so 2
// becomes "2".
TEST(HeaderMapTest, ReplacesTheFirstExactNameAndAppendsTheRest) {
  const Json::Value extra = Headers(R"({"Accept": 2, "X-App": "1"})");

  HeaderList request = {{"Accept", "text/html"}, {"Host", "h"}, {"Accept", "second"}};
  JsonToHeaderMap(extra, request);
  EXPECT_EQ(request, (HeaderList{{"Accept", "2"}, {"Host", "h"}, {"Accept", "second"}, {"X-App", "1"}}));

  // Names compare with case: a lower-case header stays and gains a second one.
  HeaderList lower = {{"accept", "*/*"}};
  JsonToHeaderMap(extra, lower);
  EXPECT_EQ(lower, (HeaderList{{"accept", "*/*"}, {"Accept", "2"}, {"X-App", "1"}}));

  // An object value is written as compact JSON, null becomes empty text, and 2.5 becomes "2.5".
  HeaderList values;
  JsonToHeaderMap(Headers(R"({"A": {"b": [1, true]}, "B": null, "C": 2.5})"), values);
  EXPECT_EQ(values, (HeaderList{{"A", R"({"b":[1,true]})"}, {"B", ""}, {"C", "2.5"}}));
}

// A null value, an empty object, an array, a string and a number each leave the list unchanged.
TEST(HeaderMapTest, LeavesTheRequestAloneForAnythingButAnObjectWithMembers) {
  const HeaderList original = {{"Accept", "x"}};
  for (const char* json : {"null", "{}", "[1,2]", "\"text\"", "5"}) {
    SCOPED_TRACE(json);
    HeaderList request = original;
    JsonToHeaderMap(Headers(json), request);
    EXPECT_EQ(request, original);
  }
}

// A carriage return, line feed or NUL in a value, or a line break in a name, drops that header
// alone, and the rest are still merged. An empty name is refused, but an empty value is allowed.
TEST(HeaderMapTest, RefusesHeadersThatWouldSplitTheRequest) {
  Json::Value extra(Json::objectValue);
  extra["X-Good"] = "fine";
  extra["X-Evil"] = "a\r\nSet-Cookie: stolen=1";
  extra["X-Lf"] = "a\nb";
  extra["X-Nul"] = std::string("a\0b", 3);
  extra["Bad\r\nName"] = "v";
  HeaderList request;
  JsonToHeaderMap(extra, request);
  EXPECT_EQ(request, (HeaderList{{"X-Good", "fine"}}));
  EXPECT_FALSE(IsSafeHeader("", "v"));
  EXPECT_TRUE(IsSafeHeader("X", ""));
}

// A page's frames made of plain objects: each frame's eval records where it ran.
class FrameScriptTest : public ::testing::Test {
 protected:
  // The tree is main, then child named "outer", whose frames are foreign and then deep named
  // "target". Reading foreign's name throws, and each frame's eval adds "label:script" to ran.
  void SetUp() override {
    Eval(R"(
      var ran = [];
      function frame(label, name, frames) {
        return {name: name, frames: frames || [], label: label,
                document: {activeElement: null},
                eval: function (s) { ran.push(label + ':' + s); }};
      }
      var deep = frame('deep', 'target');
      var foreign = {get name() { throw new Error('cross-origin'); }, frames: []};
      var child = frame('child', 'outer', [foreign, deep]);
      var window = frame('main', '', [child]);
    )");
  }

  // On an exception this marks the test failed and clears the exception, so later evaluations
  // still run, and then returns empty text.
  std::string Eval(const std::string& source) {
    GRef<JSCValue> value(jsc_context_evaluate(context_.get(), source.c_str(), -1));
    if (JSCException* exception = jsc_context_get_exception(context_.get())) {
      ADD_FAILURE() << jsc_exception_get_message(exception);
      jsc_context_clear_exception(context_.get());
      return {};
    }
    // The text is copied into the returned string before g_autofree releases it at scope exit.
    g_autofree char* text = jsc_value_to_string(value.get());
    return text ? text : "";
  }

  std::string Ran() { return Eval("ran.join('|')"); }

  // A fresh context is made for each test, so SetUp's ran and frames never carry over from another
  // test.
  GRef<JSCContext> context_{jsc_context_new()};
};

TEST_F(FrameScriptTest, ReachesTheChosenFrame) {
  // The main choice returns the script unchanged, and the identified and named choices are
  // expected to give empty text.
  EXPECT_EQ(FrameScript({ScriptFrameChoice::Kind::kMain, {}, {}}, "x()"), "x()");
  EXPECT_EQ(FrameScript({ScriptFrameChoice::Kind::kIdentified, {}, "12"}, "x()"), "");
  EXPECT_EQ(FrameScript({ScriptFrameChoice::Kind::kNamed, "target", {}}, "x()"), "");

  // The focused frame is followed down through the focused frame elements.
  Eval("ran = []; window.document.activeElement = {contentWindow: child};"
       "child.document.activeElement = {contentWindow: deep};");
  // The generated script follows each document's activeElement.contentWindow from window to child
  // to deep, so only deep records the call.
  Eval(FrameScript({ScriptFrameChoice::Kind::kFocused, {}, {}}, "c()"));
  EXPECT_EQ(Ran(), "deep:c()");
  // With no focused element in the top document, the script runs in the main frame.
  Eval("ran = []; window.document.activeElement = null;");
  Eval(FrameScript({ScriptFrameChoice::Kind::kFocused, {}, {}}, "d()"));
  EXPECT_EQ(Ran(), "main:d()");
}

}  // namespace
}  // namespace duvo3
