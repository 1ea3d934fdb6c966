/*
 * Tests for window geometry. They cover where a new window is placed and how big it is, how sizes
 * are clamped to limits and to the work area, the conversion between native and recorded extents,
 * the view inset and alpha for each frame style, frame arithmetic, border grips and cut corners.
 * Place runs the two steps a made window goes through, ParseWindowOptions and then PlaceNewWindow.
 * It keeps the parsed record, the normal-state geometry and the rewritten object so that tests can
 * check the record and the object agree. Every case is checked against fixed 1920 by 1080 screen
 * and 1920 by 1040 work area values.
 */
#include "windows/browser/window_layout.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "lib/base/text.h"

namespace duvo3 {
namespace {

// The screen only feeds the parser; placement uses kArea, whose 1040-pixel height is why a bottom
// placement of a 200-pixel window gives top 1040 - 200 = 840, not 880.
constexpr ScreenExtent kScreen{1920, 1080};
constexpr WorkArea kArea{1920, 1040};

// placed.options and placed.object both hold the placed geometry after Place, and normal holds
// what PlaceNewWindow returned.
struct Placed {
  WindowOptions options;
  WindowOptions normal;
  Json::Value object;
};

Placed Place(const std::string& json) {
  Placed placed;
  placed.object = ParseJsonText(json);
  placed.options = ParseWindowOptions(placed.object, kScreen);
  // Placement is read back from both placed.options and placed.object, so it must land in both;
  // the return value is checked separately as the normal-state geometry.
  placed.normal = PlaceNewWindow(placed.options, placed.object, kArea);
  return placed;
}

struct PlacementCase {
  const char* options;
  // The expected geometry, checked against the record and against the members of the rewritten
  // object.
  int left, top, width, height;
};

// The geometry a new window gets, in its record and in the option object alike.
TEST(PlaceNewWindowTest, PositionRulesClampsAndStates) {
  // Position -1 keeps left and top, and 0 puts the window at the origin. Position 1 sets left 1920
  // - 300 = 1620 at top 0. Position 2 sets left 1920 - 300 - 20 = 1600 and top 840, and 3 keeps
  // the left edge. Position 4 centres, dropping halves: (1920 - 301) / 2 = 809. Maximised
  // (windowState 2) takes the work area's size at 0,0, within any maximum, whatever left, top or
  // position say. The centred int-minimum case gives (1920 + 2147483648) / 2 = 1073742784, which
  // fits although the sum does not. For position 2, 1900 + 2147483648 stops at 2147483647.
  const std::vector<PlacementCase> cases = {
      {R"({"width":300,"height":200,"position":-1,"left":15,"top":25})", 15, 25, 300, 200},
      {R"({"width":300,"height":200,"position":0,"left":15,"top":25})", 0, 0, 300, 200},
      {R"({"width":300,"height":200,"position":1})", 1620, 0, 300, 200},
      {R"({"width":300,"height":200,"position":2})", 1600, 840, 300, 200},
      {R"({"width":300,"height":200,"position":3})", 0, 840, 300, 200},
      {R"({"width":301,"height":201,"position":4})", 809, 419, 301, 201},
      // Without a width the parser's default lies below every minimum.
      {R"({"position":-1})", 0, 0, 0, 400},
      {R"({"width":5000,"height":10,"position":-1,"constraints":{"MaxWidth":500,"MinHeight":250}})",
       0, 0, 500, 250},
      {R"({"width":100,"height":100,"position":-1,"constraints":{"MinWidth":150}})", 0, 0, 150, 100},
      {R"({"windowState":2,"left":50,"top":60,"position":-1,"constraints":{"MaxWidth":800}})",
       0, 0, 800, 1040},
      {R"({"windowState":2,"width":10,"height":10,"position":4})", 0, 0, 1920, 1040},
      // Limits at the ends of the int range: the positions do not overflow, and one beyond the
      // range stops at its end.
      {R"({"width":-2147483648,"height":-2147483648,"position":4,)"
       R"("constraints":{"MinWidth":-2147483648,"MinHeight":-2147483648}})",
       1073742784, 1073742344, -2147483647 - 1, -2147483647 - 1},
      {R"({"width":-2147483648,"height":-2147483648,"position":2,)"
       R"("constraints":{"MinWidth":-2147483648,"MinHeight":-2147483648}})",
       2147483647, 2147483647, -2147483647 - 1, -2147483647 - 1},
      {R"({"width":-2147483648,"height":5,"position":1,"constraints":{"MinWidth":-2147483648}})",
       2147483647, 0, -2147483647 - 1, 5},
      {R"({"width":2147483647,"height":2147483647,"position":2,)"
       R"("constraints":{"MaxWidth":2147483647,"MaxHeight":2147483647}})",
       -2147481747, -2147482607, 2147483647, 2147483647},
      {R"({"width":2147483647,"height":2147483647,"position":4,)"
       R"("constraints":{"MaxWidth":2147483647,"MaxHeight":2147483647}})",
       -1073740863, -1073741303, 2147483647, 2147483647},
  };
  // SCOPED_TRACE prints the failing case's JSON, since one loop checks every case.
  for (const PlacementCase& c : cases) {
    SCOPED_TRACE(c.options);
    const Placed placed = Place(c.options);
    EXPECT_EQ(placed.options.left, c.left);
    EXPECT_EQ(placed.options.top, c.top);
    EXPECT_EQ(placed.options.width, c.width);
    EXPECT_EQ(placed.options.height, c.height);
    EXPECT_EQ(placed.object["left"].asInt(), c.left);
    EXPECT_EQ(placed.object["top"].asInt(), c.top);
    EXPECT_EQ(placed.object["width"].asInt(), c.width);
    EXPECT_EQ(placed.object["height"].asInt(), c.height);
  }
}

// Maximised with MaxWidth 1000. The normal state is the 5000 width clamped to 1000 and centred in
// the work area: left (1920 - 1000) / 2 = 460 and top (1040 - 300) / 2 = 370. The record keeps the
// maximised size, 1000 by the full 1040.
TEST(PlaceNewWindowTest, NormalStateIsTheClampedSizeCentred) {
  const Placed placed =
      Place(R"({"windowState":2,"width":5000,"height":300,"constraints":{"MaxWidth":1000}})");
  EXPECT_EQ(placed.normal.width, 1000);
  EXPECT_EQ(placed.normal.height, 300);
  EXPECT_EQ(placed.normal.left, 460);
  EXPECT_EQ(placed.normal.top, 370);
  EXPECT_EQ(placed.options.width, 1000);  // the state's size, within the maximum
  EXPECT_EQ(placed.options.height, 1040);
}

// Equal minimum and maximum in both directions turns sizeable off in the record only, while the
// object keeps the asked true. Fixing just the width leaves the window sizeable.
TEST(PlaceNewWindowTest, EqualLimitsMakeTheRecordNotSizeable) {
  const Placed fixed = Place(
      R"({"sizeable":true,"constraints":{"MinWidth":400,"MaxWidth":400,"MinHeight":300,"MaxHeight":300}})");
  EXPECT_FALSE(fixed.options.sizeable);
  EXPECT_TRUE(fixed.object["sizeable"].asBool());
  const Placed free = Place(R"({"sizeable":true,"constraints":{"MinWidth":400,"MaxWidth":400}})");
  EXPECT_TRUE(free.options.sizeable);
}

// A window starting minimised (windowState 1) begins hidden only when it both minimises to the
// tray and shows on the taskbar. Every other combination here starts visible, in the record and
// the object alike.
TEST(PlaceNewWindowTest, MinimisedToTrayStartsHidden) {
  struct Case {
    const char* options;
    bool visible;
  };
  const std::vector<Case> cases = {
      {R"({"windowState":1,"minimizeToTray":true,"onTaskbar":true})", false},
      {R"({"windowState":1,"minimizeToTray":true,"onTaskbar":false})", true},
      {R"({"windowState":1,"minimizeToTray":false})", true},
      {R"({"windowState":0,"minimizeToTray":true})", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    const Placed placed = Place(c.options);
    EXPECT_EQ(placed.options.visible, c.visible);
    EXPECT_EQ(placed.object["visible"].asBool(), c.visible);
  }
}

// ClampToLimits returns nullopt when the size already lies within the limits, and otherwise the
// corrected size. Sizes exactly on a limit, such as 250 by 260, count as within.
TEST(ClampToLimitsTest, SizesOutsideTheLimitsComeBackWithinThem) {
  WindowOptions options;
  options.minWidth = 250;
  options.maxWidth = 400;
  options.minHeight = 150;
  options.maxHeight = 260;
  // A work area below a 40-pixel panel at the top and left of a 100-pixel one.
  constexpr WorkArea kBelowPanel{220, 200, 100, 40};
  // maximisedIn names the work area of a maximised window; without it, only the size limits apply.
  struct Case {
    Size size;
    std::optional<WorkArea> maximisedIn;
    std::optional<Size> clamped;
  };
  // A maximised window is cut at the work area's right and bottom edges first, and then the limits
  // apply. For kBelowPanel, 100 + 220 = 320 and 40 + 200 = 240, so 330 by 250 becomes 320 by 240.
  // The right edge 2147483647 + 2147483647 stops at the int maximum before maxWidth brings it to
  // 400. Cutting to 200 by 100 undershoots the minimums, which lift it back to 250 by 150.
  const std::vector<Case> cases = {
      {{300, 200}, std::nullopt, std::nullopt},
      {{250, 260}, std::nullopt, std::nullopt},
      {{600, 100}, std::nullopt, Size{400, 150}},
      {{100, 300}, std::nullopt, Size{250, 260}},
      {{300, 261}, std::nullopt, Size{300, 260}},
      // A maximised window reaches the work area's right and bottom edges at most.
      {{300, 200}, WorkArea{1920, 1040}, std::nullopt},
      {{300, 200}, WorkArea{290, 190}, Size{290, 190}},
      {{330, 250}, kBelowPanel, Size{320, 240}},
      {{320, 240}, kBelowPanel, std::nullopt},
      // A work area at the far end of the int range reaches no further than the range.
      {{2147483647, 300}, WorkArea{2147483647, 1040, 2147483647, 0}, Size{400, 260}},
      // The limits still hold after the cut.
      {{300, 200}, WorkArea{200, 100}, Size{250, 150}},
      {{600, 300}, WorkArea{500, 250}, Size{400, 250}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size.width << "x" << c.size.height << " maximised "
                                    << c.maximisedIn.has_value());
    EXPECT_EQ(ClampToLimits(c.size, options, c.maximisedIn), c.clamped);
  }
}

// NativeExtent never gives a native extent under 1. RecordedExtent(asked, native) maps a native 1
// made from an asked 0 back to 0, and otherwise records the native extent, so 0 with 5 records 5.
TEST(WindowLayoutTest, ZeroPixelsAreOneNativelyAndStayZeroInTheRecord) {
  EXPECT_EQ(NativeExtent(0), 1);
  EXPECT_EQ(NativeExtent(-3), 1);
  EXPECT_EQ(NativeExtent(7), 7);
  EXPECT_EQ(RecordedExtent(0, 1), 0);
  EXPECT_EQ(RecordedExtent(0, 5), 5);
  EXPECT_EQ(RecordedExtent(5, 6), 6);
}

// Styles 0, 3 and 7 get a one-pixel inset and styles 1 and 2 none. Alpha scales opacity to 255
// with the fraction dropped: 50 * 255 / 100 = 127.5 gives 127. Alpha is nullopt for styles 1 and
// 2, for a hidden window and at full opacity 100, while opacity 0 still gives alpha 0.
TEST(WindowLayoutTest, ViewInsetAndAlphaByFrameStyle) {
  struct Case {
    int borderStyle;
    int opacity;
    bool visible;
    int inset;
    std::optional<int> alpha;
  };
  const std::vector<Case> cases = {
      {0, 50, true, 1, 127}, {3, 50, true, 1, 127}, {7, 0, true, 1, 0},
      {1, 50, true, 0, std::nullopt}, {2, 50, true, 0, std::nullopt},
      {0, 50, false, 1, std::nullopt}, {0, 100, true, 1, std::nullopt},
  };
  for (const Case& c : cases) {
    WindowOptions options;
    options.width = 200;
    options.height = 100;
    options.borderStyle = c.borderStyle;
    options.opacity = c.opacity;
    options.visible = c.visible;
    EXPECT_EQ(ViewInset(options), c.inset) << c.borderStyle;
    EXPECT_EQ(WindowAlpha(options), c.alpha) << c.borderStyle << " " << c.opacity;
  }
  WindowOptions tiny;
  tiny.width = 0;
  tiny.height = 100;
  EXPECT_EQ(ViewInset(tiny), 0);  // no room for a ring around a pixel of view
}

// A framed window's geometry is its outer one: its own size is what the frame leaves of it.
TEST(FrameExtentsTest, OuterSizesLeaveTheFrameOut) {
  // Read as left, right, top and bottom: 600 - 1 - 1 = 598 wide and 400 - 20 - 1 = 379 high.
  const FrameExtents caption{1, 1, 20, 1};
  const struct Case {
    const char* what;
    Size outer;
    FrameExtents frame;
    Size client;
  } cases[] = {
      {"a caption and thin borders", {600, 400}, caption, {598, 379}},
      {"no window manager, or a frameless window", {600, 400}, {}, {600, 400}},
      {"uneven sides", {700, 400}, {4, 6, 30, 10}, {690, 360}},
      {"smaller than the frame: one pixel", {10, 15}, caption, {8, 1}},
      {"nothing asked: one pixel", {0, -5}, {}, {1, 1}},
      {"the int range's end", {std::numeric_limits<int>::min(), 0}, caption, {1, 1}},
  };
  // A result below one pixel becomes 1 in each direction; the 10 by 15 case gives 10 - 2 = 8 and
  // 15 - 21 = -6, which becomes 1. The int-minimum width minus the frame does not wrap to a large
  // size.
  for (const Case& c : cases) EXPECT_EQ(ClientSizeFor(c.outer, c.frame), c.client) << c.what;
}

// The window manager frames a window after its size was asked: the asked outer size holds
// unless the window has been sized since.
TEST(FrameExtentsTest, ALaterFrameRefitsTheAskedSizeOnly) {
  // AskedOuterSize holds the asked outer size, the frame it was worked out with and the client
  // size that came from it. RefitToFrame answers only while the current client size still equals
  // that worked-out one and the frame differs. It then returns the outer size minus the new frame,
  // for example 600 - 4 = 596 and 400 - 26 = 374.
  const FrameExtents none{};
  const FrameExtents caption{1, 1, 20, 1};
  const AskedOuterSize asked{{600, 400}, none, {600, 400}};
  const struct Case {
    const char* what;
    AskedOuterSize asked;
    Size clientNow;
    FrameExtents frame;
    std::optional<Size> refit;
  } cases[] = {
      {"framed after the size was asked", asked, {600, 400}, caption, Size{598, 379}},
      {"the frame it was worked out with", {{600, 400}, caption, {598, 379}}, {598, 379}, caption,
       std::nullopt},
      {"the frame changed again", {{600, 400}, caption, {598, 379}}, {598, 379}, {2, 2, 24, 2},
       Size{596, 374}},
      {"the frame went", {{600, 400}, caption, {598, 379}}, {598, 379}, none, Size{600, 400}},
      {"sized since by the user", asked, {640, 480}, caption, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RefitToFrame(c.asked, c.clientNow, c.frame), c.refit) << c.what;
  }
}

// The limits are of the outer size; the toolkit's hints are of the window's own size.
TEST(FrameExtentsTest, LimitsLeaveTheFrameOut) {
  // ClientLimits subtracts the frame from both limits: 200 - 2 = 198, 100 - 21 = 79, 800 - 2 = 798
  // and 600 - 21 = 579.
  WindowOptions options;
  options.minWidth = 200;
  options.minHeight = 100;
  options.maxWidth = 800;
  options.maxHeight = 600;
  EXPECT_EQ(ClientLimits(options, FrameExtents{1, 1, 20, 1}), (SizeLimits{{198, 79}, {798, 579}}));
  EXPECT_EQ(ClientLimits(options, FrameExtents{}), (SizeLimits{{200, 100}, {800, 600}}));
  options.minWidth = 0;
  options.maxWidth = 1;
  options.minHeight = 30;
  // Widths 0 - 2 and 1 - 2 rise to 1. Height minimum 30 - 21 = 9, and the maximum 10 - 21 becomes
  // 1 and is then raised to the minimum 9.
  options.maxHeight = 10;
  // At least a pixel, and a maximum below the minimum is the minimum.
  EXPECT_EQ(ClientLimits(options, FrameExtents{1, 1, 20, 1}), (SizeLimits{{1, 9}, {1, 9}}));
}

// The grips count inclusively from both edges: x 6 and x 394 of 400 still grip, while 7 does not.
// A point in two grips, such as 3,3, reports the corner.
TEST(HitBorderTest, SixPixelGripsCornersFirst) {
  const Size window{400, 300};
  struct Case {
    int x, y;
    BorderEdge edge;
  };
  const std::vector<Case> cases = {
      {3, 3, BorderEdge::kTopLeft},      {397, 2, BorderEdge::kTopRight},
      {0, 299, BorderEdge::kBottomLeft}, {394, 294, BorderEdge::kBottomRight},
      {6, 150, BorderEdge::kLeft},       {395, 150, BorderEdge::kRight},
      {200, 6, BorderEdge::kTop},        {200, 294, BorderEdge::kBottom},
      {20, 20, BorderEdge::kNone},       {7, 7, BorderEdge::kNone},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HitBorder(c.x, c.y, window), c.edge) << c.x << "," << c.y;
  }
}

// Counts the pixels the row bands cover, so it can be compared with the window's area minus the
// cut corners.
int BandArea(const CornerShape& shape) {
  int area = 0;
  for (const Band& band : shape.bands) area += band.width * band.height;
  return area;
}

// ShapeCorners takes the top and bottom corner values. Bands are x, y, width and height, one row
// each: row 0 under a 4-pixel cut starts at 4 and spans 400 - 8 = 392. The polygon runs clockwise
// from the top-left cut. A top value of 10 cuts 4 pixels along each edge, while 2, 3 and 1 cut 2,
// 3 and 1.
TEST(ShapeCornersTest, OutlinesAndRows) {
  const Size window{400, 300};
  const CornerShape top = ShapeCorners(window, 10, 0);
  ASSERT_EQ(top.change, CornerShape::Change::kSet);
  EXPECT_EQ(top.polygon, (std::vector<Point>{{0, 4}, {4, 0}, {396, 0}, {400, 4}, {400, 300}, {0, 300}}));
  EXPECT_EQ(top.bands.front(), (Band{4, 0, 392, 1}));
  EXPECT_EQ(top.bands[3], (Band{1, 3, 398, 1}));
  // Each cut corner loses 4 + 3 + 2 + 1 pixels.
  EXPECT_EQ(BandArea(top), 400 * 300 - 2 * 10);

  const CornerShape both = ShapeCorners(window, 2, 3);
  EXPECT_EQ(both.polygon, (std::vector<Point>{{0, 2}, {2, 0}, {398, 0}, {400, 2}, {400, 297},
                                              {397, 300}, {3, 300}, {0, 297}}));
  EXPECT_EQ(both.bands.back(), (Band{3, 299, 394, 1}));
  EXPECT_EQ(BandArea(both), 400 * 300 - 2 * 3 - 2 * 6);

  const CornerShape bottom = ShapeCorners(window, 0, 1);
  EXPECT_EQ(bottom.polygon, (std::vector<Point>{{0, 0}, {400, 0}, {400, 299}, {399, 300}, {1, 300}, {0, 299}}));

  // Both values at or below zero keep the current shape. A non-positive value paired with a
  // positive one asks for the shape to be removed rather than set.
  EXPECT_EQ(ShapeCorners(window, 0, 0).change, CornerShape::Change::kKeep);
  EXPECT_EQ(ShapeCorners(window, -1, -4).change, CornerShape::Change::kKeep);
  EXPECT_EQ(ShapeCorners(window, -1, 2).change, CornerShape::Change::kRemove);
  EXPECT_EQ(ShapeCorners(window, 3, -2).change, CornerShape::Change::kRemove);
}

}  // namespace
}  // namespace duvo3
