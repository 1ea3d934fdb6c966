#include "system/renderer/idle_time.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include <memory>

namespace duvo3 {

namespace {

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
struct XFreer {
  void operator()(void* data) const { XFree(data); }
};

// The web process has no toolkit of its own on the display, so it keeps one connection for
// these queries, opened on first use and closed at exit.
Display* IdleDisplay() {
  static const std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
  return display.get();
}

}  // namespace

std::uint32_t IdleMilliseconds() {
  Display* display = IdleDisplay();
  if (display == nullptr) return 0;
  int eventBase = 0;
  int errorBase = 0;
  if (!XScreenSaverQueryExtension(display, &eventBase, &errorBase)) return 0;
  std::unique_ptr<XScreenSaverInfo, XFreer> info(XScreenSaverAllocInfo());
  if (!info || !XScreenSaverQueryInfo(display, DefaultRootWindow(display), info.get())) return 0;
  return static_cast<std::uint32_t>(info->idle);
}

}  // namespace duvo3
