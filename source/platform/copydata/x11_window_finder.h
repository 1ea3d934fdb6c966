// Finding a top-level window of any program by its WM_CLASS and title, the way a class name
// and a title find a window on Windows.
#pragma once

#include <X11/Xlib.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/xwindows/x_display.h"

namespace duvo3 {

// The client window of a top-level window, hidden ones included, whose WM_CLASS (either of
// its two names) equals `className` and whose title (_NET_WM_NAME, else WM_NAME) equals
// `title`, both without regard to case. An empty class name searches by title alone, an
// empty title by class alone; with both empty the search is for a window with an empty
// title. The topmost match wins, except that a match able to receive copy data is preferred
// over one that is not (a program's helper windows may share its WM_CLASS). None when no
// window matches. X errors (windows vanishing during the walk) are the caller's to trap.
Window FindTopLevelWindow(Display* display, const std::string& className,
                          const std::string& title);

// The window's children from the bottom of the stack up; empty when the query fails.
std::vector<Window> ChildWindows(Display* display, Window window);

// The two names of a window's WM_CLASS; a name the window lacks is empty.
struct ClassHint {
  std::string name;
  std::string className;
};

// The window's WM_CLASS; none when it has none.
std::optional<ClassHint> ReadClassHint(Display* display, Window window);

// Whether either name of the window's WM_CLASS equals `className`, without regard to case.
bool ClassMatches(Display* display, Window window, const std::string& className);

// The window's title as UTF-8: _NET_WM_NAME, else WM_NAME; empty when it has neither.
std::string WindowTitle(Display* display, Window window);

}  // namespace duvo3
