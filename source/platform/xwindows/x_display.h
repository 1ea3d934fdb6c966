// Connections to the X server without the toolkit: the web process's own, for working on other
// programs' windows, the screen and the clipboard, and connections a caller opens for itself;
// and the trap that keeps a bad window id from ending the process.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// Xlib's own name for a connection; Xlib.h itself stays out of headers, its macros (None,
// Status, Bool) break other code.
struct _XDisplay;
typedef struct _XDisplay Display;

namespace duvo3 {

// An X resource id (window, atom), as Xlib holds it.
using XId = unsigned long;

// The connection of this process, opened on first use and kept for the life of the process;
// null when no X server can be reached. Use it on one thread only (the web process's main
// thread).
Display* ProcessDisplay();

// Closes a connection that its caller opened for itself.
struct XDisplayCloser {
  void operator()(Display* display) const;
};
using OwnDisplay = std::unique_ptr<Display, XDisplayCloser>;

// A connection of the caller's own to the display $DISPLAY names, closed when it goes; null
// when no X server can be reached. For work that may run on any thread, or beside a toolkit
// whose connection must not see these requests interleaved with its own.
OwnDisplay OpenOwnDisplay();

// Frees what Xlib allocated for a caller; the deleter of unique_ptrs holding such memory.
struct XFreeDeleter {
  void operator()(void* p) const;
};

// While it lives, X errors of requests on `display` are recorded instead of reaching Xlib's
// default handler, which would end the process. Xlib has one error handler per process and the
// toolkit may have its own: errors of other connections still go to the handler that was
// there before. Traps do not nest across threads; a second trap waits for the first.
class XErrorTrap {
 public:
  explicit XErrorTrap(Display* display);
  ~XErrorTrap();
  XErrorTrap(const XErrorTrap&) = delete;
  XErrorTrap& operator=(const XErrorTrap&) = delete;

  // Waits for the server's answer to every request made so far; true when one of the
  // requests since the trap was set failed.
  bool Failed();

 private:
  friend struct XErrorTrapChain;

  std::lock_guard<std::recursive_mutex> lock_;
  Display* display_;
  XErrorTrap* outer_;
  bool failed_ = false;
};

// Asks `done` again every few milliseconds until it answers true or `limit` has passed; its
// last answer. Other programs and the window manager act on requests in their own time, so
// an operation that promises an effect waits for it, never for ever.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);

// A window property as Xlib hands it: its type, item size in bits and number of items, and
// the items' bytes (32-bit items as longs).
struct WindowProperty {
  XId type = 0;
  int format = 0;
  unsigned long count = 0;
  std::vector<unsigned char> bytes;
};

// Reads up to `length` 32-bit units of the window's property, deleting the property when
// `remove` is set and all of it was read; nothing when the window has no such property. X
// errors are the caller's to trap.
std::optional<WindowProperty> ReadWindowProperty(Display* display, XId window, XId property, long length,
                                                 bool remove);

// A property of the window as 32-bit items (format 32, any type); nothing when the window has
// no such property or is gone.
std::optional<std::vector<unsigned long>> WindowLongs(Display* display, XId window, const char* property);

XId InternAtom(Display* display, const char* name);

}  // namespace duvo3
