// The placement rules of a native window, free of any toolkit: where a new window goes and
// how big it is, the size limits a resize keeps to, the inset of the window's own view, the
// resize edges of a frameless window's border and the outline of its cut corners.
#pragma once

#include <optional>
#include <vector>

#include <json/json.h>

#include "windows/common/window_options.h"

namespace duvo3 {

// The part of the screen that windows may use: its size, and its corner measured from the
// screen origin.
struct WorkArea {
  int width = 0;
  int height = 0;
  int left = 0;
  int top = 0;
};

// Frame kinds; any value other than 1..3 is the frameless 0.
enum class FrameStyle { kFrameless = 0, kSystemMenu = 1, kCaption = 2, kPaintedBorder = 3 };
FrameStyle FrameStyleOf(const WindowOptions& options);
// Frameless and painted-border windows draw their own border and may be cut and faded.
bool DrawsOwnBorder(const WindowOptions& options);

// A new window's geometry: the size clamped to the limits, the position rule, the window
// state (2 is the work area's size at the origin, within the maxima; 1 with minimizeToTray and
// onTaskbar hides the window). Every changed value is written back into `object`, except that
// equal minimum and maximum sizes make the record (not the object) not sizeable. Returns the
// normal-state record: the clamped size centred in the work area.
WindowOptions PlaceNewWindow(WindowOptions& options, Json::Value& object, const WorkArea& area);

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};
// The size within the window's limits (maximum first, then minimum); nullopt when `size`
// already keeps to them. A maximised window (`maximisedIn` set) is first cut to reach no
// further right or down than the work area's right and bottom edges, its corner taken as the
// screen origin.
std::optional<Size> ClampToLimits(const Size& size, const WindowOptions& options,
                                  const std::optional<WorkArea>& maximisedIn = std::nullopt);

// The native toolkit cannot make a window of no pixels: 0 (or less) becomes 1 natively while
// the options keep their value.
int NativeExtent(int extent);

// The extent to record for a native extent: a recorded 0 (or less) that became 1 natively
// stays as recorded.
int RecordedExtent(int recorded, int native);

// What the window manager's frame adds on each side of a window (_NET_FRAME_EXTENTS): the
// geometry of a framed window (left, top, width, height) is its outer one, frame included.
// None without a window manager, before it has framed the window, and for a window that
// draws its own border.
struct FrameExtents {
  int left = 0;
  int right = 0;
  int top = 0;
  int bottom = 0;
  bool operator==(const FrameExtents&) const = default;
};

// The window's own size for an outer size: the frame's extents off, and at least 1 pixel.
Size ClientSizeFor(const Size& outer, const FrameExtents& frame);

// The outer size last asked of a native window, the frame it was worked out with and the
// window's own size it gave.
struct AskedOuterSize {
  Size outer;
  FrameExtents frame;
  Size client;
};
// After the window manager changed the frame around a window: the window's own size that keeps
// the outer size asked, or nullopt when the window keeps its size (the frame is the one the
// size was worked out with, or the window has another size since, the user's or the window
// manager's).
std::optional<Size> RefitToFrame(const AskedOuterSize& asked, const Size& clientNow,
                                 const FrameExtents& frame);

// The window's limits (outer sizes) as limits of its own size within the frame: each at least
// 1 pixel, the maximum never below the minimum.
struct SizeLimits {
  Size min;
  Size max;
  bool operator==(const SizeLimits&) const = default;
};
SizeLimits ClientLimits(const WindowOptions& options, const FrameExtents& frame);

// Pixels between the window's edge and its own view at the options' size.
int ViewInset(const WindowOptions& options);

// The alpha (0..255) a window is drawn with, or nullopt when it is drawn opaque: only
// frameless and painted-border windows that are shown fade, by opacity * 255 / 100.
std::optional<int> WindowAlpha(const WindowOptions& options);

// Which edge of a frameless window a point (window coordinates) grabs: within 6 pixels of an
// edge, corners first.
enum class BorderEdge { kNone, kTopLeft, kTopRight, kBottomLeft, kBottomRight, kLeft, kRight, kTop, kBottom };
BorderEdge HitBorder(int x, int y, const Size& window);

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};
struct Band {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Band&) const = default;
};

// The left, top, width and height of window or page options, as a band and back, and as the
// members of a record.
template <typename Options>
Band GeometryOf(const Options& options) {
  return Band{options.left, options.top, options.width, options.height};
}
template <typename Options>
void SetGeometry(Options& options, const Band& band) {
  options.left = band.x;
  options.top = band.y;
  options.width = band.width;
  options.height = band.height;
}
inline void PutGeometry(Json::Value& members, const Band& band) {
  members["left"] = band.x;
  members["top"] = band.y;
  members["width"] = band.width;
  members["height"] = band.height;
}

// The outline of a window with cut corners; rcTop and rcBottom cut at most 4 pixels.
struct CornerShape {
  enum class Change { kKeep, kRemove, kSet } change = Change::kKeep;
  std::vector<Point> polygon;  // for kSet: the outline, clockwise from the left edge
  std::vector<Band> bands;     // for kSet: the same area as rows of pixels
};
CornerShape ShapeCorners(const Size& window, int rcTop, int rcBottom);

}  // namespace duvo3
