#include "platform/copydata/copy_data_sender.h"

#include <X11/Xlib.h>

#include <memory>
#include <mutex>

#include "platform/copydata/copy_data_protocol.h"
#include "platform/copydata/x11_window_finder.h"

namespace duvo3 {
namespace {

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};

// Xlib's error handler is one per process and the toolkit has its own; while a send runs,
// errors of the send's private connection (a window vanishing half-way) are swallowed and
// every other error still goes to the handler that was there before.
class ErrorTrap {
 public:
  explicit ErrorTrap(Display* display) : lock_(Mutex()) {
    Current() = this;
    display_ = display;
    previous_ = XSetErrorHandler(&ErrorTrap::Handle);
  }
  ~ErrorTrap() {
    XSync(display_, False);
    XSetErrorHandler(previous_);
    Current() = nullptr;
  }
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;

 private:
  static std::mutex& Mutex() {
    static std::mutex mutex;
    return mutex;
  }
  static ErrorTrap*& Current() {
    static ErrorTrap* current = nullptr;
    return current;
  }
  static int Handle(Display* display, XErrorEvent* event) {
    ErrorTrap* trap = Current();
    if (trap != nullptr && display == trap->display_) return 0;
    if (trap != nullptr && trap->previous_ != nullptr) return trap->previous_(display, event);
    return 0;
  }

  std::lock_guard<std::mutex> lock_;
  Display* display_ = nullptr;
  XErrorHandler previous_ = nullptr;
};

}  // namespace

bool SendCopyData(const std::string& className, const std::string& title, std::uint32_t dwData,
                  const std::string& data) {
  std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
  if (!display) return false;
  Display* d = display.get();
  ErrorTrap trap(d);
  Window target = FindTopLevelWindow(d, className, title);
  if (target == None) return false;

  Atom receiverMark = XInternAtom(d, kCopyDataReceiverAtom, False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* mark = nullptr;
  XGetWindowProperty(d, target, receiverMark, 0, 0, False, AnyPropertyType, &type, &format,
                     &count, &after, &mark);
  if (mark != nullptr) XFree(mark);
  // A window that cannot receive (another program's, or one of ours a moment before its
  // receiver is in place) gets the message all the same, but replaced rather than appended,
  // so repeated sends never pile up on a window that does not read them.
  int mode = type == None ? PropModeReplace : PropModeAppend;

  Atom dataAtom = XInternAtom(d, kCopyDataAtom, False);
  std::string record = EncodeCopyDataRecord(CopyDataMessage{dwData, data});
  XChangeProperty(d, target, dataAtom, dataAtom, 8, mode,
                  reinterpret_cast<const unsigned char*>(record.data()),
                  static_cast<int>(record.size()));

  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = target;
  event.xclient.message_type = dataAtom;
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(dwData);
  event.xclient.data.l[1] = static_cast<long>(data.size());
  XSendEvent(d, target, False, NoEventMask, &event);
  // The property and the event must reach the server before the connection closes.
  XSync(d, False);
  return true;
}

bool SendCopyDataToWindow(const std::string& className, const std::string& title,
                          const std::string& text) {
  return SendCopyData(className, title, kAppCopyDataTag, AppCopyDataBytes(text));
}

}  // namespace duvo3
