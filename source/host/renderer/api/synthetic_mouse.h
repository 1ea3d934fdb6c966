// Mouse input for dapp's mouseMove and mouseEvent: Windows' mouse-input flags turned into the
// steps that the X server's input queue runs (RunMouseSteps).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/xwindows/x_input.h"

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

// x to [0, width] and y to [0, height]: the bounds are the size itself, not size - 1.
int ClampToScreen(int value, int bound);

// The clamped point in the normalised absolute form (0 to 65535), integer arithmetic.
struct NormalisedPoint {
  int dx = 0;
  int dy = 0;
};
NormalisedPoint NormalisedMousePoint(int x, int y, const ScreenSize& screen);

// The steps of one input record (flags, dx, dy) in the order the system applies them: the
// movement first, then the buttons (down before up). An absolute movement maps 0..65535 back
// onto the screen; a relative one moves by dx, dy pixels.
std::vector<MouseStep> MouseStepsFor(std::uint32_t flags, int dx, int dy, const ScreenSize& screen);

}  // namespace duvo3
