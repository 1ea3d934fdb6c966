// The clipboard's image through a selection request of our own: ask the owner of CLIPBOARD for
// its TARGETS, then for the image in the first type we read, and take the answer from a
// property of a hidden window, in pieces when the owner sends it incrementally (INCR).
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <poll.h>
#include <string>
#include <utility>
#include <vector>

#include "platform/ximage/screen_image.h"
#include "platform/xwindows/x_display.h"

namespace duvo3 {
namespace {

constexpr const char* kImageTypes[] = {"image/png", "image/bmp"};
constexpr char kTransferProperty[] = "DUVO3_CLIPBOARD_IMAGE";

using Clock = std::chrono::steady_clock;

class Requester {
 public:
  explicit Requester(Display* display)
      : display_(display),
        window_(XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0)),
        property_(InternAtom(display, kTransferProperty)) {
    XSelectInput(display_, window_, PropertyChangeMask);
  }
  ~Requester() {
    XDestroyWindow(display_, window_);
    XSync(display_, False);
  }
  Requester(const Requester&) = delete;
  Requester& operator=(const Requester&) = delete;

  // The owner's answer to a conversion of CLIPBOARD to `target`: its type and bytes; nothing
  // when there is no owner, it refuses, or it does not answer in time.
  std::optional<std::pair<Atom, std::vector<unsigned char>>> Convert(Atom target) {
    XDeleteProperty(display_, window_, property_);
    XConvertSelection(display_, InternAtom(display_, "CLIPBOARD"), target, property_, window_, CurrentTime);
    XFlush(display_);
    XEvent event{};
    if (!NextEvent(SelectionNotify, event) || event.xselection.property == None) return std::nullopt;
    auto answer = TakeProperty();
    if (!answer || answer->first != InternAtom(display_, "INCR")) return answer;
    return TakeIncrementally();
  }

 private:
  // Waits for the next event of the type on our window until the deadline.
  bool NextEvent(int type, XEvent& event) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(kClipboardWaitMs);
    for (;;) {
      if (XCheckTypedWindowEvent(display_, window_, type, &event)) {
        if (type != PropertyNotify || (event.xproperty.atom == property_ && event.xproperty.state == PropertyNewValue)) {
          return true;
        }
        continue;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return false;
      pollfd connection{ConnectionNumber(display_), POLLIN, 0};
      ::poll(&connection, 1, static_cast<int>(std::min<long long>(left, 50)));
    }
  }

  std::optional<std::pair<Atom, std::vector<unsigned char>>> TakeProperty() {
    std::optional<WindowProperty> value = ReadWindowProperty(display_, window_, property_, 0x7fffffff, true);
    if (!value) return std::nullopt;
    return std::make_pair(value->type, std::move(value->bytes));
  }

  // The owner writes one piece after each deletion of the property; an empty piece ends it.
  std::optional<std::pair<Atom, std::vector<unsigned char>>> TakeIncrementally() {
    std::pair<Atom, std::vector<unsigned char>> whole{None, {}};
    XEvent event{};
    while (NextEvent(PropertyNotify, event)) {
      // A notice of the property that announced INCR may still be queued: nothing to take.
      auto piece = TakeProperty();
      if (!piece) continue;
      if (piece->second.empty()) return whole;
      whole.first = piece->first;
      whole.second.insert(whole.second.end(), piece->second.begin(), piece->second.end());
    }
    return std::nullopt;
  }

  Display* display_;
  Window window_;
  Atom property_;
};

GRef<GdkPixbuf> DecodeImage(const std::vector<unsigned char>& bytes) {
  GRef<GdkPixbufLoader> loader(gdk_pixbuf_loader_new());
  const bool read = gdk_pixbuf_loader_write(loader.get(), bytes.data(), bytes.size(), nullptr) != FALSE;
  const bool closed = gdk_pixbuf_loader_close(loader.get(), nullptr) != FALSE;
  if (!read || !closed) return {};
  return GRef<GdkPixbuf>::Retain(gdk_pixbuf_loader_get_pixbuf(loader.get()));
}

}  // namespace

GRef<GdkPixbuf> ReadClipboardImage(Display* display) {
  if (display == nullptr) return {};
  XErrorTrap trap(display);
  Requester requester(display);
  const auto targets = requester.Convert(InternAtom(display, "TARGETS"));
  if (!targets || targets->first != XA_ATOM) return {};
  const auto* offered = reinterpret_cast<const unsigned long*>(targets->second.data());
  const std::size_t count = targets->second.size() / sizeof(long);
  for (const char* type : kImageTypes) {
    const Atom wanted = InternAtom(display, type);
    if (std::find(offered, offered + count, wanted) == offered + count) continue;
    const auto answer = requester.Convert(wanted);
    if (answer && !answer->second.empty()) return DecodeImage(answer->second);
    return {};
  }
  return {};
}

}  // namespace duvo3
