#include "platform/xwindows/other_windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <memory>

#include "platform/copydata/x11_window_finder.h"
#include "platform/names/names_equal.h"
#include "platform/xwindows/x_display.h"

namespace duvo3 {
namespace {

constexpr std::chrono::milliseconds kWait(kWindowRequestWaitMs);

// WM_STATE's states (ICCCM).
constexpr unsigned long kWithdrawnState = 0;
constexpr unsigned long kNormalState = 1;
constexpr unsigned long kIconicState = 3;

// A request that a client sends the window manager about one of the windows it manages.
constexpr long kSourcePager = 2;

Window Root(Display* display) { return DefaultRootWindow(display); }

// The window's children from the top of the stack down; empty when it is gone.
std::vector<Window> ChildrenTopFirst(Display* display, Window window) {
  XErrorTrap trap(display);
  std::vector<Window> children = ChildWindows(display, window);
  if (trap.Failed()) return {};
  return std::vector<Window>(children.rbegin(), children.rend());
}

// The window's WM_CLASS; none when it has none or is gone.
std::optional<ClassHint> TrappedClassHint(Display* display, Window window) {
  XErrorTrap trap(display);
  std::optional<ClassHint> hint = ReadClassHint(display, window);
  return trap.Failed() ? std::nullopt : hint;
}

bool Matches(Display* display, Window window, const std::optional<std::string>& className,
             const std::optional<std::string>& title) {
  if (className) {
    XErrorTrap trap(display);
    if (!ClassMatches(display, window, *className) || trap.Failed()) return false;
  }
  return !title || NamesEqualIgnoringCase(OtherWindowTitle(display, window), *title);
}

// The window's attributes; none when it is gone.
std::optional<XWindowAttributes> Attributes(Display* display, Window window) {
  XWindowAttributes attributes{};
  XErrorTrap trap(display);
  const Status status = XGetWindowAttributes(display, window, &attributes);
  if (trap.Failed() || status == 0) return std::nullopt;
  return attributes;
}

bool Exists(Display* display, Window window) { return Attributes(display, window).has_value(); }

int MapState(Display* display, Window window) {
  const std::optional<XWindowAttributes> attributes = Attributes(display, window);
  return attributes ? attributes->map_state : IsUnmapped;
}

std::optional<unsigned long> WmState(Display* display, Window window) {
  const auto state = WindowLongs(display, window, "WM_STATE");
  if (!state || state->empty()) return std::nullopt;
  return state->front();
}

// Waits for a change that only a window manager makes; without one it would never come.
bool WaitForManager(Display* display, const std::function<bool()>& done) {
  return HasWindowManager(display) ? WaitUntil(done, kWait) : done();
}

void SendToManager(Display* display, Window window, const char* message,
                   std::initializer_list<long> data) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.serial = 0;
  event.xclient.send_event = True;
  event.xclient.display = display;
  event.xclient.window = window;
  event.xclient.message_type = InternAtom(display, message);
  event.xclient.format = 32;
  int i = 0;
  for (long item : data) event.xclient.data.l[i++] = item;
  XSendEvent(display, Root(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

// The state a withdrawn window takes when it is mapped.
void SetInitialState(Display* display, Window window, int state) {
  std::unique_ptr<XWMHints, XFreeDeleter> hints(XGetWMHints(display, window));
  XWMHints fresh{};
  XWMHints* target = hints ? hints.get() : &fresh;
  target->flags |= StateHint;
  target->initial_state = state;
  XSetWMHints(display, window, target);
}

void Map(Display* display, Window window) {
  if (!IsOtherWindowVisible(display, window)) SetInitialState(display, window, NormalState);
  XMapWindow(display, window);
  WaitForManager(display, [&] { return MapState(display, window) == IsViewable; });
}

void Maximise(Display* display, Window window, bool on) {
  SendToManager(display, window, "_NET_WM_STATE",
                {on ? 1 : 0, static_cast<long>(InternAtom(display, "_NET_WM_STATE_MAXIMIZED_VERT")),
                 static_cast<long>(InternAtom(display, "_NET_WM_STATE_MAXIMIZED_HORZ")), kSourcePager});
}

void Hide(Display* display, Window window) {
  XWithdrawWindow(display, window, DefaultScreen(display));
  WaitUntil([&] { return !IsOtherWindowVisible(display, window); }, kWait);
}

struct Rectangle {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rectangle&) const = default;
};

// The client area's rectangle on the screen.
std::optional<Rectangle> ClientRectangle(Display* display, Window window) {
  const std::optional<XWindowAttributes> attributes = Attributes(display, window);
  if (!attributes) return std::nullopt;
  int x = 0, y = 0;
  Window child = None;
  XErrorTrap trap(display);
  if (XTranslateCoordinates(display, window, Root(display), 0, 0, &x, &y, &child) == 0 || trap.Failed()) {
    return std::nullopt;
  }
  return Rectangle{x, y, attributes->width, attributes->height};
}

}  // namespace

bool HasWindowManager(Display* display) {
  const auto check = WindowLongs(display, Root(display), "_NET_SUPPORTING_WM_CHECK");
  if (!check || check->empty() || check->front() == None) return false;
  // A manager that ended leaves the root's properties behind; its own window went with it.
  const auto own = WindowLongs(display, check->front(), "_NET_SUPPORTING_WM_CHECK");
  return own && !own->empty() && own->front() == check->front();
}

std::vector<Window> TopLevelWindows(Display* display) {
  std::vector<Window> windows;
  if (auto stacking = WindowLongs(display, Root(display), "_NET_CLIENT_LIST_STACKING");
      stacking && HasWindowManager(display)) {
    windows.assign(stacking->rbegin(), stacking->rend());
  }
  // Windows the manager does not list: hidden ones, and all of them without a manager.
  for (Window child : ChildrenTopFirst(display, Root(display))) {
    if (std::find(windows.begin(), windows.end(), child) != windows.end()) continue;
    if (TrappedClassHint(display, child)) windows.push_back(child);
  }
  return windows;
}

Window FindOtherWindow(Display* display, Window parent, Window after,
                       const std::optional<std::string>& className,
                       const std::optional<std::string>& title) {
  const std::vector<Window> candidates =
      parent == None ? TopLevelWindows(display) : ChildrenTopFirst(display, parent);
  auto it = candidates.begin();
  if (after != None) {
    it = std::find(candidates.begin(), candidates.end(), after);
    if (it == candidates.end()) return None;
    ++it;
  }
  for (; it != candidates.end(); ++it) {
    if (Matches(display, *it, className, title)) return *it;
  }
  return None;
}

std::string OtherWindowTitle(Display* display, Window window) {
  XErrorTrap trap(display);
  std::string title = WindowTitle(display, window);
  return trap.Failed() ? std::string() : title;
}

std::string OtherWindowClass(Display* display, Window window) {
  const std::optional<ClassHint> hint = TrappedClassHint(display, window);
  return hint ? hint->className : std::string();
}

bool SetOtherWindowTitle(Display* display, Window window, const std::string& utf8) {
  XErrorTrap trap(display);
  XChangeProperty(display, window, InternAtom(display, "_NET_WM_NAME"), InternAtom(display, "UTF8_STRING"),
                  8, PropModeReplace, reinterpret_cast<const unsigned char*>(utf8.data()),
                  static_cast<int>(utf8.size()));
  char* list[] = {const_cast<char*>(utf8.c_str())};
  XTextProperty text{};
  if (Xutf8TextListToTextProperty(display, list, 1, XStdICCTextStyle, &text) >= Success) {
    XSetWMName(display, window, &text);
    XFree(text.value);
  }
  return !trap.Failed();
}

bool ClickOtherWindow(Display* display, Window window) {
  XErrorTrap trap(display);
  int rootX = 0, rootY = 0;
  Window child = None;
  XTranslateCoordinates(display, window, Root(display), 0, 0, &rootX, &rootY, &child);
  bool sent = true;
  for (int type : {ButtonPress, ButtonRelease}) {
    XEvent event{};
    event.xbutton.type = type;
    event.xbutton.display = display;
    event.xbutton.window = window;
    event.xbutton.root = Root(display);
    event.xbutton.subwindow = None;
    event.xbutton.time = CurrentTime;
    event.xbutton.x_root = rootX;
    event.xbutton.y_root = rootY;
    event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
    event.xbutton.button = Button1;
    event.xbutton.same_screen = True;
    // No event mask: the event goes to the program that made the window, whatever it selected.
    sent = XSendEvent(display, window, False, NoEventMask, &event) != 0 && sent;
  }
  return !trap.Failed() && sent;
}

bool IsOtherWindowVisible(Display* display, Window window) {
  if (const auto state = WmState(display, window)) {
    if (*state != kWithdrawnState) return *state == kNormalState || *state == kIconicState;
  }
  return MapState(display, window) != IsUnmapped;
}

bool IsOtherWindowMinimised(Display* display, Window window) {
  return WmState(display, window) == kIconicState;
}

bool ShowOtherWindow(Display* display, Window window, int command) {
  if (!Exists(display, window)) return false;
  const bool wasVisible = IsOtherWindowVisible(display, window);
  switch (command) {
    case 0:
      Hide(display, window);
      break;
    case 1:
    case 9:
      Map(display, window);
      Maximise(display, window, false);
      break;
    case 2:
    case 6:
    case 7:
    case 11:
      MinimiseOtherWindow(display, window);
      break;
    case 3:
      Map(display, window);
      Maximise(display, window, true);
      break;
    case 4:
    case 5:
    case 8:
    case 10:
      Map(display, window);
      break;
    default:
      break;
  }
  XSync(display, False);
  return wasVisible;
}

bool MinimiseOtherWindow(Display* display, Window window) {
  if (!Exists(display, window)) return false;
  XErrorTrap trap(display);
  if (IsOtherWindowVisible(display, window)) {
    XIconifyWindow(display, window, DefaultScreen(display));
  } else {
    SetInitialState(display, window, IconicState);
    XMapWindow(display, window);
  }
  if (trap.Failed()) return false;
  WaitForManager(display, [&] { return IsOtherWindowMinimised(display, window); });
  return true;
}

bool RaiseOtherWindow(Display* display, Window window) {
  if (!Exists(display, window)) return false;
  XErrorTrap trap(display);
  SendToManager(display, window, "_NET_ACTIVE_WINDOW", {kSourcePager, CurrentTime, 0});
  XRaiseWindow(display, window);
  if (trap.Failed()) return false;
  WaitForManager(display, [&] {
    const auto active = WindowLongs(display, Root(display), "_NET_ACTIVE_WINDOW");
    return active && !active->empty() && active->front() == window;
  });
  return true;
}

bool MoveOtherWindow(Display* display, Window window, int x, int y, int width, int height) {
  if (!Exists(display, window)) return false;
  unsigned long left = 0, right = 0, top = 0, bottom = 0;
  if (const auto extents = WindowLongs(display, window, "_NET_FRAME_EXTENTS"); extents && extents->size() == 4) {
    left = (*extents)[0];
    right = (*extents)[1];
    top = (*extents)[2];
    bottom = (*extents)[3];
  }
  // The manager places the frame's corner where the request puts the window's (north-west
  // gravity); only the size leaves the borders out.
  const Rectangle wanted{x + static_cast<int>(left), y + static_cast<int>(top),
                         std::max(1, width - static_cast<int>(left + right)),
                         std::max(1, height - static_cast<int>(top + bottom))};
  XErrorTrap trap(display);
  XMoveResizeWindow(display, window, x, y, static_cast<unsigned>(wanted.width),
                    static_cast<unsigned>(wanted.height));
  if (trap.Failed()) return false;
  WaitForManager(display, [&] { return ClientRectangle(display, window) == wanted; });
  return true;
}

}  // namespace duvo3
