// What a window manager's close button sends a top-level window: a WM_DELETE_WINDOW client
// message. Header-only, for test programs that need no more of the support library.
#pragma once

#include <X11/Xlib.h>

namespace duvo3::e2e {

inline void SendCloseRequest(Display* display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
}

}  // namespace duvo3::e2e
