// The features text of window.open read as browsers read it, for the popup's position and
// size.
#include "host/common/popup_features.h"

#include <climits>
#include <optional>

#include <gtest/gtest.h>

namespace duvo3 {
namespace {

constexpr std::optional<int> kNone = std::nullopt;

TEST(PopupFeaturesTest, ReadsPositionAndSizeAsBrowsersTokenizeThem) {
  struct Case {
    const char* text;
    std::optional<int> x, y, width, height;
  };
  const Case cases[] = {
      {"", kNone, kNone, kNone, kNone},
      {"menubar=no,toolbar=yes,resizable", kNone, kNone, kNone, kNone},
      {"left=10,top=20,width=300,height=200", 10, 20, 300, 200},
      // The other names, without case.
      {"ScreenX=5,SCREENY=6,innerWidth=7,InnerHeight=8", 5, 6, 7, 8},
      // White space around "=" and runs of separators are skipped,
      {"  width = 300 ;height=1", kNone, kNone, 300, kNone},
      // but white space alone between a name and a number gives the name no value.
      {"width 300 height 200", kNone, kNone, 0, 0},
      {",,,width==300,,", kNone, kNone, 300, kNone},
      {"\twidth=\n300", kNone, kNone, 300, kNone},
      // A "," ends a feature before its value: the name stands alone, and a lone name reads 0.
      {"width,300", kNone, kNone, 0, kNone},
      {"width", kNone, kNone, 0, kNone},
      // Trailing junk is ignored; no digits read 0; a sign is kept.
      {"width=400px,height=abc", kNone, kNone, 400, 0},
      {"left=-50,top=+7", -50, 7, kNone, kNone},
      {"width= 12", kNone, kNone, 12, kNone},
      // The last one given counts, whichever of its names it uses.
      {"width=100,innerwidth=200", kNone, kNone, 200, kNone},
      {"screenx=1,left=2", 2, kNone, kNone, kNone},
      // Beyond the range of int: its nearest end.
      {"width=99999999999999999999,left=-99999999999", INT_MIN, kNone, INT_MAX, kNone},
      // Names that only start like one of the four are other features.
      {"widths=1,lefty=2,top_=3", kNone, kNone, kNone, kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    const PopupFeatures features = ParsePopupFeatures(c.text);
    EXPECT_EQ(features.x, c.x);
    EXPECT_EQ(features.y, c.y);
    EXPECT_EQ(features.width, c.width);
    EXPECT_EQ(features.height, c.height);
  }
}

}  // namespace
}  // namespace duvo3
