#include "host/renderer/api/synthetic_mouse.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <memory>

namespace duvo3 {

namespace {

constexpr int kNormalisedMax = 65535;

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayHolder = std::unique_ptr<Display, DisplayCloser>;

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

ScreenSize PrimaryScreenSize() {
  DisplayHolder display(XOpenDisplay(nullptr));
  if (!display) return {};
  ScreenSize size{DisplayWidth(display.get(), DefaultScreen(display.get())),
                  DisplayHeight(display.get(), DefaultScreen(display.get()))};
  int count = 0;
  XRRMonitorInfo* monitors =
      XRRGetMonitors(display.get(), DefaultRootWindow(display.get()), True, &count);
  if (monitors != nullptr) {
    for (int i = 0; i < count; ++i) {
      if (monitors[i].primary || (i == 0 && count == 1)) {
        size = {monitors[i].width, monitors[i].height};
        break;
      }
    }
    XRRFreeMonitors(monitors);
  }
  return size;
}

bool RunMouseSteps(const std::vector<MouseStep>& steps) {
  // A connection of its own: the web process's toolkit display must not see these requests.
  DisplayHolder display(XOpenDisplay(nullptr));
  if (!display) return false;
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(display.get(), &eventBase, &errorBase, &major, &minor)) return false;
  for (const MouseStep& step : steps) {
    switch (step.kind) {
      case MouseStep::Kind::kMoveTo:
        XTestFakeMotionEvent(display.get(), DefaultScreen(display.get()), step.x, step.y, CurrentTime);
        break;
      case MouseStep::Kind::kMoveBy:
        XTestFakeRelativeMotionEvent(display.get(), step.x, step.y, CurrentTime);
        break;
      case MouseStep::Kind::kPress:
        XTestFakeButtonEvent(display.get(), static_cast<unsigned>(step.button), True, CurrentTime);
        break;
      case MouseStep::Kind::kRelease:
        XTestFakeButtonEvent(display.get(), static_cast<unsigned>(step.button), False, CurrentTime);
        break;
    }
  }
  XSync(display.get(), False);
  return true;
}

}  // namespace duvo3
