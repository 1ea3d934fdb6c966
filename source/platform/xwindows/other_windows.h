// Other programs' windows driven the way a window handle drives them on Windows: found by
// class and title, retitled, clicked, shown, hidden, minimised, raised and moved. A handle is
// the X id of a program's own window (the client window, not the window manager's frame
// around it); a top-level window is one the window manager lists (_NET_CLIENT_LIST_STACKING)
// or, for hidden windows and displays without a manager, one with WM_CLASS at the top of the
// window tree. Only top-level windows have the state (shown, minimised, active) that the show,
// raise and minimise operations change.
//
// Every operation traps the X error of a handle that names no window and then gives 0, ""
// or false; every wait for the window manager or the program ends after a time-out.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/xwindows/x_display.h"

namespace duvo3 {

using XWindow = XId;

// How long an operation waits for the window manager to carry out its request.
inline constexpr int kWindowRequestWaitMs = 1000;

// Whether a window manager runs on the display (EWMH's check window, alive).
bool HasWindowManager(Display* display);

// Top-level windows from the top of the stack down.
std::vector<XWindow> TopLevelWindows(Display* display);

// The first window, from the top down, among the top-level windows (parent 0) or among the
// children of `parent` after `after` (0: from the first), whose WM_CLASS (either name)
// equals `className` and whose title equals `title`, both without regard to case; a missing
// text matches every window. 0 when no window matches or `after` is not among them.
XWindow FindOtherWindow(Display* display, XWindow parent, XWindow after,
                       const std::optional<std::string>& className,
                       const std::optional<std::string>& title);

// The window's title as UTF-8 (_NET_WM_NAME, else WM_NAME); "" when it has none or is gone.
std::string OtherWindowTitle(Display* display, XWindow window);
// The class name of WM_CLASS (its second text); "" when it has none or is gone.
std::string OtherWindowClass(Display* display, XWindow window);
// Sets both _NET_WM_NAME and WM_NAME; false when the window is gone.
bool SetOtherWindowTitle(Display* display, XWindow window, const std::string& utf8);

// A left button press and release at the point (0, 0) of the window, sent to the program that
// made it; true when both were sent to an existing window.
bool ClickOtherWindow(Display* display, XWindow window);

// Shown, or minimised: the state a window has while it belongs on the desktop.
bool IsOtherWindowVisible(Display* display, XWindow window);
bool IsOtherWindowMinimised(Display* display, XWindow window);

// Carries out a Windows show command (0 hide, 1 normal, 2 minimised, 3 maximise, 4 and 8 show
// without activating, 5 show, 6 and 7 minimise, 9 restore, 10 default, 11 force minimise;
// any other does nothing) and waits for it. Whether the window was visible before.
bool ShowOtherWindow(Display* display, XWindow window, int command);
// Asks the window manager to minimise the window and waits for it; false when it is gone.
bool MinimiseOtherWindow(Display* display, XWindow window);
// Asks the window manager to activate and raise the window and waits for it; false when the
// window is gone.
bool RaiseOtherWindow(Display* display, XWindow window);
// Places the window so that its frame's outer edges take the rectangle, as Windows measures a
// top-level window with its borders (_NET_FRAME_EXTENTS), and waits for it; false when the
// window is gone.
bool MoveOtherWindow(Display* display, XWindow window, int x, int y, int width, int height);

}  // namespace duvo3
