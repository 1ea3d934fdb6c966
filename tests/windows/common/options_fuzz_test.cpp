// Odd JSON of every kind through the getters and both parsers: nothing escapes the parsers, and
// the rewritten object carries the effective values, so parsing it again changes nothing.
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/base/error.h"
#include "lib/base/json_members.h"
#include "windows/common/page_options.h"
#include "windows/common/window_options.h"

namespace duvo3 {
namespace {

// Option keys, their capitalised and sub-record forms, and a few strangers.
const std::vector<std::string> kKeys = {
    "width", "Width", "WIDTH", "height", "title", "Title", "TITLE", "url", "name", "browserId",
    "opacity", "zoomLevel", "visible", "Visible", "type", "position", "maxHeight", "MaxHeight",
    "minWidth", "MinWidth", "rcTop", "RCTop", "RCBottom", "constraints", "Constraints",
    "roundCorner", "RoundCorner", "borderColor", "BorderColor", "R", "G", "B", "anchors",
    "Anchors", "akLeft", "AkLeft", "akTop", "isView", "IsView", "cookie", "silent", "", "A",
    std::string("Z\0z", 3), "\xc3\x9c" "ber"};

// Builds odd JSON values from a seeded mt19937, so each seed yields the same inputs on every run.
// At depth 0, Pick(10) never reaches the filled list (case 10) or the object (default), so nesting
// stops there. Object calls Value with its own depth, and Value lowers it.
class OddJson {
 public:
  explicit OddJson(unsigned seed) : random_(seed) {}

  Json::Value Value(int depth) {
    switch (Pick(depth > 0 ? 12 : 10)) {
      case 0: return Json::Value();
      case 1: return Json::Value(Pick(2) == 0);
      case 2: return Json::Value(Pick(5) - 2);
      // The two largest int64 values and the largest uint64 lie beyond int, so they test how the
      // getters treat numbers out of range.
      case 3: return Json::Value(std::numeric_limits<Json::Int64>::max() - Pick(2));
      case 4: return Json::Value(std::numeric_limits<Json::UInt64>::max());
      case 5: {
        const double reals[] = {0.5, -0.0, 2.0, 1e300, -3e10, 2147483647.5, -2147483648.5,
                                std::numeric_limits<double>::infinity()};
        return Json::Value(reals[Pick(8)]);
      }
      case 6: return Json::Value(kKeys[Pick(kKeys.size())]);
      // Bytes that are not valid UTF-8, stored as a three-byte string.
      case 7: return Json::Value(std::string("\xff\xfe" "x", 3));
      case 8: return Json::Value("no");
      case 9: return Json::Value(Json::arrayValue);
      case 10: {
        Json::Value list(Json::arrayValue);
        for (int i = Pick(3); i > 0; --i) list.append(Value(depth - 1));
        return list;
      }
      default: return Object(depth - 1);
    }
  }

  Json::Value Object(int depth) {
    Json::Value object(Json::objectValue);
    // Repeated keys overwrite one another, so an object holds at most seven members and often
    // fewer.
    for (int i = Pick(8); i > 0; --i) object[kKeys[Pick(kKeys.size())]] = Value(depth);
    return object;
  }

  // Uniform over 0 to count - 1 inclusive.
  int Pick(std::size_t count) {
    return static_cast<int>(std::uniform_int_distribution<std::size_t>(0, count - 1)(random_));
  }

 private:
  std::mt19937 random_;
};

constexpr ScreenExtent kScreen{1024, 600};

TEST(OptionsFuzz, ParsersNeverThrowAndTheirResultIsStable) {
  OddJson odd(20240611);
  for (int round = 0; round < 3000; ++round) {
    // Every fourth round feeds a value that need not be an object, such as null, a number or a
    // list, so the parsers must also turn those into objects.
    const Json::Value input = round % 4 == 0 ? odd.Value(2) : odd.Object(2);
    SCOPED_TRACE(input.toStyledString());

    Json::Value window = input;
    WindowOptions first;
    ASSERT_NO_THROW(first = ParseWindowOptions(window, kScreen));
    ASSERT_TRUE(window.isObject());
    EXPECT_GE(first.opacity, 0);
    EXPECT_LE(first.opacity, 100);
    Json::Value again = window;
    // A second parse of the rewritten object must give the same record and leave the object
    // unchanged, so the rewrite is a fixed point.
    EXPECT_EQ(ParseWindowOptions(again, kScreen), first);
    EXPECT_EQ(again, window);

    Json::Value page = input;
    PageOptions firstPage;
    ASSERT_NO_THROW(firstPage = ParsePageOptions(page));
    ASSERT_TRUE(page.isObject());
    Json::Value pageAgain = page;
    // The rewritten object always says type 2, so the reparsed record is compared with type 2.
    firstPage.type = 2;  // the one value the rewritten object does not carry
    EXPECT_EQ(ParsePageOptions(pageAgain), firstPage);
    EXPECT_EQ(pageAgain, page);
  }
}

// With OnRejected::kFallback no getter may throw. The default form may refuse, but only with
// Error: the catch takes nothing else, so any other exception fails the test.
TEST(OptionsFuzz, GettersOnlyRefuseWithTheConversionError) {
  OddJson odd(7);
  for (int round = 0; round < 3000; ++round) {
    const Json::Value object = odd.Value(2);
    const std::string& key = kKeys[odd.Pick(kKeys.size())];
    EXPECT_NO_THROW(JsonGetInt(object, key, 0, OnRejected::kFallback));
    EXPECT_NO_THROW(JsonGetDouble(object, key, 0.0, OnRejected::kFallback));
    EXPECT_NO_THROW(JsonGetString(object, key, "", OnRejected::kFallback));
    EXPECT_NO_THROW(JsonGetBool(object, key, false));
    try {
      JsonGetInt(object, key, 0);
      JsonGetDouble(object, key, 0.0);
      JsonGetString(object, key, "");
    } catch (const Error&) {
    }
  }
}

}  // namespace
}  // namespace duvo3
