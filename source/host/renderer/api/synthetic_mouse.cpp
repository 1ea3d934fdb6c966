#include "host/renderer/api/synthetic_mouse.h"

#include <algorithm>

namespace duvo3 {

namespace {

constexpr int kNormalisedMax = 65535;

}  // namespace

int ClampToScreen(int value, int bound) { return std::max(0, std::min(value, bound)); }

NormalisedPoint NormalisedMousePoint(int x, int y, const ScreenSize& screen) {
  if (screen.width <= 0 || screen.height <= 0) return {};
  const long long cx = ClampToScreen(x, screen.width);
  const long long cy = ClampToScreen(y, screen.height);
  return {static_cast<int>(cx * kNormalisedMax / screen.width),
          static_cast<int>(cy * kNormalisedMax / screen.height)};
}

std::vector<MouseStep> MouseStepsFor(std::uint32_t flags, int dx, int dy, const ScreenSize& screen) {
  std::vector<MouseStep> steps;
  if (flags & kMouseMove) {
    if (flags & kMouseAbsolute) {
      const long long x = static_cast<long long>(dx) * screen.width / kNormalisedMax;
      const long long y = static_cast<long long>(dy) * screen.height / kNormalisedMax;
      steps.push_back({MouseStep::Kind::kMoveTo, static_cast<int>(x), static_cast<int>(y), 0});
    } else {
      steps.push_back({MouseStep::Kind::kMoveBy, dx, dy, 0});
    }
  }
  struct ButtonFlag {
    std::uint32_t flag;
    MouseStep::Kind kind;
    int button;
  };
  static constexpr ButtonFlag kButtons[] = {
      {kMouseLeftDown, MouseStep::Kind::kPress, 1},    {kMouseLeftUp, MouseStep::Kind::kRelease, 1},
      {kMouseRightDown, MouseStep::Kind::kPress, 3},   {kMouseRightUp, MouseStep::Kind::kRelease, 3},
      {kMouseMiddleDown, MouseStep::Kind::kPress, 2},  {kMouseMiddleUp, MouseStep::Kind::kRelease, 2},
  };
  for (const ButtonFlag& button : kButtons) {
    if (flags & button.flag) steps.push_back({button.kind, 0, 0, button.button});
  }
  return steps;
}

}  // namespace duvo3
