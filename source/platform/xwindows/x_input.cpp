#include "platform/xwindows/x_input.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/scrnsaver.h>
#include <X11/keysym.h>

#include <memory>

#include "lib/base/shared_library.h"
#include "platform/xwindows/x_display.h"

namespace duvo3 {

namespace {

struct VirtualKeyRow {
  std::uint32_t virtualKey;
  unsigned long keysym;
};

// Codes without a fixed character; letters, digits, F-keys and the number pad follow rules.
constexpr VirtualKeyRow kVirtualKeys[] = {
    {0x08, XK_BackSpace}, {0x09, XK_Tab},       {0x0C, XK_Clear},     {0x0D, XK_Return},
    {0x10, XK_Shift_L},   {0x11, XK_Control_L}, {0x12, XK_Alt_L},     {0x13, XK_Pause},
    {0x14, XK_Caps_Lock}, {0x1B, XK_Escape},    {0x20, XK_space},     {0x21, XK_Prior},
    {0x22, XK_Next},      {0x23, XK_End},       {0x24, XK_Home},      {0x25, XK_Left},
    {0x26, XK_Up},        {0x27, XK_Right},     {0x28, XK_Down},      {0x2C, XK_Print},
    {0x2D, XK_Insert},    {0x2E, XK_Delete},    {0x5B, XK_Super_L},   {0x5C, XK_Super_R},
    {0x5D, XK_Menu},      {0x6A, XK_KP_Multiply}, {0x6B, XK_KP_Add},  {0x6C, XK_KP_Separator},
    {0x6D, XK_KP_Subtract}, {0x6E, XK_KP_Decimal}, {0x6F, XK_KP_Divide}, {0x90, XK_Num_Lock},
    {0x91, XK_Scroll_Lock}, {0xA0, XK_Shift_L}, {0xA1, XK_Shift_R},   {0xA2, XK_Control_L},
    {0xA3, XK_Control_R}, {0xA4, XK_Alt_L},     {0xA5, XK_Alt_R},     {0xBA, XK_semicolon},
    {0xBB, XK_equal},     {0xBC, XK_comma},     {0xBD, XK_minus},     {0xBE, XK_period},
    {0xBF, XK_slash},     {0xC0, XK_grave},     {0xDB, XK_bracketleft}, {0xDC, XK_backslash},
    {0xDD, XK_bracketright}, {0xDE, XK_apostrophe},
};

// The XTest and screen saver extensions' client libraries, opened by the first synthetic input
// or idle time asked for rather than by every process of the program at its start.
struct XTestLibrary {
  decltype(&::XTestQueryExtension) queryExtension = nullptr;
  decltype(&::XTestFakeKeyEvent) fakeKeyEvent = nullptr;
  decltype(&::XTestFakeButtonEvent) fakeButtonEvent = nullptr;
  decltype(&::XTestFakeMotionEvent) fakeMotionEvent = nullptr;
  decltype(&::XTestFakeRelativeMotionEvent) fakeRelativeMotionEvent = nullptr;
};

const XTestLibrary& XTest() {
  static const XTestLibrary library = [] {
    XTestLibrary opened;
    OpenLibraryFunctions("libXtst.so.6",
                         {{"XTestQueryExtension", FunctionSlot(opened.queryExtension)},
                          {"XTestFakeKeyEvent", FunctionSlot(opened.fakeKeyEvent)},
                          {"XTestFakeButtonEvent", FunctionSlot(opened.fakeButtonEvent)},
                          {"XTestFakeMotionEvent", FunctionSlot(opened.fakeMotionEvent)},
                          {"XTestFakeRelativeMotionEvent", FunctionSlot(opened.fakeRelativeMotionEvent)}});
    return opened;
  }();
  return library;
}

struct ScreenSaverLibrary {
  decltype(&::XScreenSaverQueryExtension) queryExtension = nullptr;
  decltype(&::XScreenSaverAllocInfo) allocInfo = nullptr;
  decltype(&::XScreenSaverQueryInfo) queryInfo = nullptr;
};

const ScreenSaverLibrary& ScreenSaver() {
  static const ScreenSaverLibrary library = [] {
    ScreenSaverLibrary opened;
    OpenLibraryFunctions("libXss.so.1", {{"XScreenSaverQueryExtension", FunctionSlot(opened.queryExtension)},
                                         {"XScreenSaverAllocInfo", FunctionSlot(opened.allocInfo)},
                                         {"XScreenSaverQueryInfo", FunctionSlot(opened.queryInfo)}});
    return opened;
  }();
  return library;
}

// A connection of the caller's own with the XTest extension; null without either. Synthetic
// input never goes through a toolkit's connection, whose requests it must not interleave with.
OwnDisplay OpenInputDisplay() {
  OwnDisplay display = OpenOwnDisplay();
  if (!display) return display;
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  if (XTest().queryExtension == nullptr ||
      !XTest().queryExtension(display.get(), &eventBase, &errorBase, &major, &minor)) {
    return nullptr;
  }
  return display;
}

}  // namespace

unsigned long KeysymForVirtualKey(std::uint32_t virtualKey) {
  if (virtualKey >= 0x30 && virtualKey <= 0x39) return XK_0 + (virtualKey - 0x30);
  if (virtualKey >= 0x41 && virtualKey <= 0x5A) return XK_a + (virtualKey - 0x41);
  if (virtualKey >= 0x60 && virtualKey <= 0x69) return XK_KP_0 + (virtualKey - 0x60);
  if (virtualKey >= 0x70 && virtualKey <= 0x87) return XK_F1 + (virtualKey - 0x70);
  for (const auto& row : kVirtualKeys) {
    if (row.virtualKey == virtualKey) return row.keysym;
  }
  return 0;
}

int SendKeyStrokes(const std::vector<std::uint32_t>& virtualKeys) {
  if (virtualKeys.empty()) return 0;
  const OwnDisplay display = OpenInputDisplay();
  if (!display) return 0;
  std::vector<KeyCode> codes;
  for (std::uint32_t key : virtualKeys) {
    const unsigned long symbol = KeysymForVirtualKey(key);
    const KeyCode code = symbol == 0 ? 0 : XKeysymToKeycode(display.get(), symbol);
    if (code == 0) return 0;
    codes.push_back(code);
  }
  for (KeyCode code : codes) XTest().fakeKeyEvent(display.get(), code, True, CurrentTime);
  for (KeyCode code : codes) XTest().fakeKeyEvent(display.get(), code, False, CurrentTime);
  // The keys must reach the server before the connection closes.
  XSync(display.get(), False);
  return static_cast<int>(codes.size() * 2);
}

ScreenSize PrimaryScreenSize() {
  const OwnDisplay display = OpenOwnDisplay();
  if (!display) return {};
  Display* d = display.get();
  ScreenSize size{DisplayWidth(d, DefaultScreen(d)), DisplayHeight(d, DefaultScreen(d))};
  int count = 0;
  XRRMonitorInfo* monitors = XRRGetMonitors(d, DefaultRootWindow(d), True, &count);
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
  const OwnDisplay display = OpenInputDisplay();
  if (!display) return false;
  Display* d = display.get();
  for (const MouseStep& step : steps) {
    switch (step.kind) {
      case MouseStep::Kind::kMoveTo:
        XTest().fakeMotionEvent(d, DefaultScreen(d), step.x, step.y, CurrentTime);
        break;
      case MouseStep::Kind::kMoveBy:
        XTest().fakeRelativeMotionEvent(d, step.x, step.y, CurrentTime);
        break;
      case MouseStep::Kind::kPress:
        XTest().fakeButtonEvent(d, static_cast<unsigned>(step.button), True, CurrentTime);
        break;
      case MouseStep::Kind::kRelease:
        XTest().fakeButtonEvent(d, static_cast<unsigned>(step.button), False, CurrentTime);
        break;
    }
  }
  XSync(d, False);
  return true;
}

std::uint32_t IdleMilliseconds() {
  Display* display = ProcessDisplay();
  if (display == nullptr) return 0;
  int eventBase = 0;
  int errorBase = 0;
  const ScreenSaverLibrary& saver = ScreenSaver();
  if (saver.queryExtension == nullptr || !saver.queryExtension(display, &eventBase, &errorBase)) return 0;
  std::unique_ptr<XScreenSaverInfo, XFreeDeleter> info(saver.allocInfo());
  if (!info || !saver.queryInfo(display, DefaultRootWindow(display), info.get())) return 0;
  return static_cast<std::uint32_t>(info->idle);
}

}  // namespace duvo3
