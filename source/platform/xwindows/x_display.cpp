#include "platform/xwindows/x_display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <memory>
#include <thread>

namespace duvo3 {
namespace {

std::recursive_mutex& TrapMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

}  // namespace

// The traps of the running operations, innermost first, and the handler that was there
// before the outermost one.
struct XErrorTrapChain {
  static XErrorTrap*& Current() {
    static XErrorTrap* current = nullptr;
    return current;
  }
  static XErrorHandler& Previous() {
    static XErrorHandler previous = nullptr;
    return previous;
  }
  static int Handle(Display* display, XErrorEvent* event) {
    for (XErrorTrap* trap = Current(); trap != nullptr; trap = trap->outer_) {
      if (trap->display_ == display) {
        trap->failed_ = true;
        return 0;
      }
    }
    return Previous() != nullptr ? Previous()(display, event) : 0;
  }
};

Display* ProcessDisplay() {
  // Never closed: the process's last use may come at any time before it ends.
  static Display* const display = XOpenDisplay(nullptr);
  return display;
}

void XDisplayCloser::operator()(Display* display) const {
  if (display != nullptr) XCloseDisplay(display);
}

OwnDisplay OpenOwnDisplay() { return OwnDisplay(XOpenDisplay(nullptr)); }

void XFreeDeleter::operator()(void* p) const {
  if (p != nullptr) XFree(p);
}

XErrorTrap::XErrorTrap(Display* display)
    : lock_(TrapMutex()), display_(display), outer_(XErrorTrapChain::Current()) {
  // Earlier requests' errors belong to whoever made them, not to this trap.
  XSync(display_, False);
  XErrorTrapChain::Current() = this;
  if (outer_ == nullptr) XErrorTrapChain::Previous() = XSetErrorHandler(&XErrorTrapChain::Handle);
}

XErrorTrap::~XErrorTrap() {
  XSync(display_, False);
  XErrorTrapChain::Current() = outer_;
  if (outer_ == nullptr) XSetErrorHandler(XErrorTrapChain::Previous());
}

bool XErrorTrap::Failed() {
  XSync(display_, False);
  return failed_;
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::optional<WindowProperty> ReadWindowProperty(Display* display, XId window, XId property, long length,
                                                 bool remove) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(display, window, property, 0, length, remove ? True : False,
                                        AnyPropertyType, &type, &format, &count, &after, &data);
  std::unique_ptr<unsigned char, XFreeDeleter> holder(data);
  // Xlib allocates the data of every property it finds.
  if (status != Success || type == None || data == nullptr) return std::nullopt;
  // Xlib hands 32-bit items to clients as longs.
  const std::size_t size = format == 32 ? count * sizeof(long) : count * static_cast<std::size_t>(format / 8);
  return WindowProperty{type, format, count, std::vector<unsigned char>(data, data + size)};
}

std::optional<std::vector<unsigned long>> WindowLongs(Display* display, XId window, const char* property) {
  XErrorTrap trap(display);
  const std::optional<WindowProperty> value =
      ReadWindowProperty(display, window, InternAtom(display, property), 0x10000, false);
  if (trap.Failed() || !value || value->format != 32) return std::nullopt;
  const auto* items = reinterpret_cast<const unsigned long*>(value->bytes.data());
  return std::vector<unsigned long>(items, items + value->count);
}

XId InternAtom(Display* display, const char* name) { return XInternAtom(display, name, False); }

}  // namespace duvo3
