/*
 * Turns a window's options into geometry for the native window: where a new window sits in the
 * work area and where it returns from the maximised state, which sizes its limits and frame allow,
 * how far a painted border insets the view, and which edges and cut corners its own border has.
 * Sums are taken in 64 bits and clamped back into int, and a native extent is never below one
 * pixel.
 */
#include "windows/browser/window_layout.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace duvo3 {

namespace {

// Pixels from each edge that HitBorder counts as the resize grip.
inline constexpr int kGripPixels = 6;
// A corner cut deeper than this is cut at this depth.
inline constexpr int kMaxCornerCut = 4;
// Position 2 keeps this far from the right edge of the work area.
inline constexpr int kBottomRightMargin = 20;

// Positions are worked out in 64 bits: limits at the ends of the int range let a size stand
// that the work area's size minus it, or plus an offset, would overflow. A position beyond the
// int range stops at its end.
int ToInt(std::int64_t value) {
  return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                    std::numeric_limits<int>::max()));
}

// A row of the window that a corner cut narrows by `inset` pixels at both ends.
Band CutRow(int width, int row, int inset) { return Band{inset, row, width - 2 * inset, 1}; }

}  // namespace

FrameStyle FrameStyleOf(const WindowOptions& options) {
  // Styles 1 to 3 have their own frame; any other value, negative ones included, is frameless.
  switch (options.borderStyle) {
    case 1: return FrameStyle::kSystemMenu;
    case 2: return FrameStyle::kCaption;
    case 3: return FrameStyle::kPaintedBorder;
    default: return FrameStyle::kFrameless;
  }
}

bool DrawsOwnBorder(const WindowOptions& options) {
  const FrameStyle style = FrameStyleOf(options);
  return style == FrameStyle::kFrameless || style == FrameStyle::kPaintedBorder;
}

WindowOptions PlaceNewWindow(WindowOptions& options, Json::Value& object, const WorkArea& area) {
  const int W = area.width;
  const int H = area.height;
  // The size is settled first, so the spare room below is measured against the size the window
  // will have.
  ClampNewWindowSize(options, object);
  // What the work area leaves beside the window, across and down.
  const std::int64_t spareX = std::int64_t{W} - options.width;
  const std::int64_t spareY = std::int64_t{H} - options.height;

  // Positions 0 to 4 are top-left, top-right, bottom-right, bottom-left and centre; any other
  // keeps the left and top the options give. Example: work area 1920×1080 with a window 800×600:
  // position 4 gives left 560, top 240; position 2 gives left 1100, top 480.
  switch (options.position) {
    case 0: options.left = 0; options.top = 0; break;
    case 1: options.left = ToInt(spareX); options.top = 0; break;
    case 2:
      options.left = ToInt(spareX - kBottomRightMargin);
      options.top = ToInt(spareY);
      break;
    case 3: options.left = 0; options.top = ToInt(spareY); break;
    case 4:
      options.left = ToInt(spareX / 2);
      options.top = ToInt(spareY / 2);
      break;
    default: break;
  }
  object["left"] = options.left;
  object["top"] = options.top;

  // The restored geometry keeps the settled size, centred in the work area, whatever position the
  // window opens at.
  WindowOptions normal;
  normal.width = options.width;
  normal.height = options.height;
  normal.left = ToInt(spareX / 2);
  normal.top = ToInt(spareY / 2);

  // State 1 with minimizeToTray and onTaskbar opens hidden; state 2 opens at the work area's
  // top-left, as large as the work area but no larger than the options' maximum, and returns to
  // the centred geometry.
  if (options.windowState == 1 && options.minimizeToTray && options.onTaskbar) {
    options.visible = false;
    object["visible"] = false;
  } else if (options.windowState == 2) {
    options.width = std::min(W, options.maxWidth);
    options.height = std::min(H, options.maxHeight);
    options.left = 0;
    options.top = 0;
    object["width"] = options.width;
    object["height"] = options.height;
    object["left"] = 0;
    object["top"] = 0;
  }
  return normal;
}

std::optional<Size> ClampToLimits(const Size& size, const WindowOptions& options,
                                  const std::optional<WorkArea>& maximisedIn) {
  Size clamped = size;
  if (maximisedIn) {
    // Maximised, a size may not pass the work area's far edge, its offset plus its extent.
    clamped.width = ToInt(std::min<std::int64_t>(clamped.width, std::int64_t{maximisedIn->left} + maximisedIn->width));
    clamped.height = ToInt(std::min<std::int64_t>(clamped.height, std::int64_t{maximisedIn->top} + maximisedIn->height));
  }
  // Max is tested before min, so with crossed limits a size above max takes max and one below min
  // takes min.
  if (clamped.width > options.maxWidth) {
    clamped.width = options.maxWidth;
  } else if (clamped.width < options.minWidth) {
    clamped.width = options.minWidth;
  }
  if (clamped.height > options.maxHeight) {
    clamped.height = options.maxHeight;
  } else if (clamped.height < options.minHeight) {
    clamped.height = options.minHeight;
  }
  // No value means the size already fits and the caller has nothing to change.
  if (clamped == size) return std::nullopt;
  return clamped;
}

int NativeExtent(int extent) { return std::max(extent, 1); }

// A recorded extent of 0 or less reads back natively as 1, so recorded 0 against native 1 keeps
// the 0; any other mismatch takes the native value.
int RecordedExtent(int recorded, int native) {
  return NativeExtent(recorded) == native ? recorded : native;
}

Size ClientSizeFor(const Size& outer, const FrameExtents& frame) {
  const std::int64_t width = std::int64_t{outer.width} - frame.left - frame.right;
  const std::int64_t height = std::int64_t{outer.height} - frame.top - frame.bottom;
  // Example: outer 800×600 with frame left 4, right 4, top 30, bottom 4 gives client 792×566; a
  // frame larger than the outer size gives 1×1.
  return Size{NativeExtent(ToInt(width)), NativeExtent(ToInt(height))};
}

std::optional<Size> RefitToFrame(const AskedOuterSize& asked, const Size& clientNow,
                                 const FrameExtents& frame) {
  // A refit is due only when the frame has changed since the size was asked and the client is
  // still what was asked; the client for the asked outer size under the new frame is returned
  // unless it already equals the present one.
  if (frame == asked.frame || clientNow != asked.client) return std::nullopt;
  const Size client = ClientSizeFor(asked.outer, frame);
  if (client == clientNow) return std::nullopt;
  return client;
}

SizeLimits ClientLimits(const WindowOptions& options, const FrameExtents& frame) {
  SizeLimits limits;
  limits.min = ClientSizeFor(Size{options.minWidth, options.minHeight}, frame);
  limits.max = ClientSizeFor(Size{options.maxWidth, options.maxHeight}, frame);
  // The maximum is raised to the minimum where the frame's subtraction, or the options themselves,
  // would put it below.
  limits.max.width = std::max(limits.max.width, limits.min.width);
  limits.max.height = std::max(limits.max.height, limits.min.height);
  return limits;
}

int ViewInset(const WindowOptions& options) {
  // Only a border the window draws itself insets the view; a negative width counts as none.
  const int border = DrawsOwnBorder(options) ? std::max(options.borderWidth, 0) : 0;
  // A window too small for the border ring around a pixel of view has no ring, so that it
  // can be as small as its options say.
  if (NativeExtent(options.width) <= 2 * border || NativeExtent(options.height) <= 2 * border) return 0;
  return border;
}

std::optional<int> WindowAlpha(const WindowOptions& options) {
  // Full opacity, a system frame or a hidden window leave the alpha unset. Example: opacity 50
  // gives 50 * 255 / 100 = 127.
  if (options.opacity >= 100 || !DrawsOwnBorder(options) || !options.visible) return std::nullopt;
  return std::clamp(options.opacity, 0, 100) * 255 / 100;
}

BorderEdge HitBorder(int x, int y, const Size& window) {
  // Example: a window 400 wide at x 396: 396 ≥ 394, so the right edge; corners are tested before
  // edges and win.
  const bool left = x <= kGripPixels;
  const bool right = x >= window.width - kGripPixels;
  const bool top = y <= kGripPixels;
  const bool bottom = y >= window.height - kGripPixels;
  if (left && top) return BorderEdge::kTopLeft;
  if (right && top) return BorderEdge::kTopRight;
  if (left && bottom) return BorderEdge::kBottomLeft;
  if (right && bottom) return BorderEdge::kBottomRight;
  if (left) return BorderEdge::kLeft;
  if (right) return BorderEdge::kRight;
  if (top) return BorderEdge::kTop;
  if (bottom) return BorderEdge::kBottom;
  return BorderEdge::kNone;
}

CornerShape ShapeCorners(const Size& window, int rcTop, int rcBottom) {
  const int t = std::min(rcTop, kMaxCornerCut);
  const int b = std::min(rcBottom, kMaxCornerCut);
  CornerShape shape;
  // With neither cut above 0 the shape keeps its default; otherwise a negative cut at either end
  // removes the shape.
  if (t <= 0 && b <= 0) return shape;
  if (t < 0 || b < 0) {
    shape.change = CornerShape::Change::kRemove;
    return shape;
  }
  const int W = window.width;
  const int H = window.height;
  shape.change = CornerShape::Change::kSet;
  if (t > 0) {
    // The polygon runs around the window from the top-left, cutting each top corner diagonally by
    // t pixels and each bottom corner by b.
    shape.polygon = {{0, t}, {t, 0}, {W - t, 0}, {W, t}};
  } else {
    shape.polygon = {{0, 0}, {W, 0}};
  }
  if (b > 0) {
    shape.polygon.insert(shape.polygon.end(), {{W, H - b}, {W - b, H}, {b, H}, {0, H - b}});
  } else {
    shape.polygon.insert(shape.polygon.end(), {{W, H}, {0, H}});
  }
  // The rows narrow toward the cut edges, one pixel a row.
  for (int row = 0; row < t; ++row) shape.bands.push_back(CutRow(W, row, t - row));
  // The middle band covers rows t to H - b - 1 at full width; a window shorter than both cuts gets
  // a band of height 0.
  shape.bands.push_back(Band{0, t, W, std::max(H - t - b, 0)});
  // Example: t = 3 insets rows 0, 1 and 2 by 3, 2 and 1; b = 2 on H = 100 insets rows 98 and 99 by
  // 1 and 2.
  for (int row = H - b; row < H; ++row) shape.bands.push_back(CutRow(W, row, row - (H - b) + 1));
  return shape;
}

}  // namespace duvo3
