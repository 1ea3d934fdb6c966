// Mouse input for dapp's mouseMove and mouseEvent: the cursor and the buttons through the X
// server's input queue (XTest), with Windows' mouse-input flags.
#pragma once

#include <cstdint>
#include <vector>

namespace duvo3 {

// The mouse-input flags that scripts pass.
inline constexpr std::uint32_t kMouseMove = 0x0001;
inline constexpr std::uint32_t kMouseLeftDown = 0x0002;
inline constexpr std::uint32_t kMouseLeftUp = 0x0004;
inline constexpr std::uint32_t kMouseRightDown = 0x0008;
inline constexpr std::uint32_t kMouseRightUp = 0x0010;
inline constexpr std::uint32_t kMouseMiddleDown = 0x0020;
inline constexpr std::uint32_t kMouseMiddleUp = 0x0040;
inline constexpr std::uint32_t kMouseAbsolute = 0x8000;

struct ScreenSize {
  int width = 0;
  int height = 0;
};

// x to [0, width] and y to [0, height]: the bounds are the size itself, not size - 1.
int ClampToScreen(int value, int bound);

// The clamped point in the normalised absolute form (0 to 65535), integer arithmetic.
struct NormalisedPoint {
  int dx = 0;
  int dy = 0;
};
NormalisedPoint NormalisedMousePoint(int x, int y, const ScreenSize& screen);

// One thing the X server is asked to do for a mouse-input record.
struct MouseStep {
  enum class Kind { kMoveTo, kMoveBy, kPress, kRelease };
  Kind kind;
  int x = 0;  // kMoveTo: pixels; kMoveBy: the offset
  int y = 0;
  int button = 0;  // X button: 1 left, 2 middle, 3 right

  bool operator==(const MouseStep&) const = default;
};

// The steps of one input record (flags, dx, dy) in the order the system applies them: the
// movement first, then the buttons (down before up). An absolute movement maps 0..65535 back
// onto the screen; a relative one moves by dx, dy pixels.
std::vector<MouseStep> MouseStepsFor(std::uint32_t flags, int dx, int dy, const ScreenSize& screen);

// The primary monitor's size; zero without a display.
ScreenSize PrimaryScreenSize();

// Runs the steps; false without a display or the XTest extension.
bool RunMouseSteps(const std::vector<MouseStep>& steps);

}  // namespace duvo3
