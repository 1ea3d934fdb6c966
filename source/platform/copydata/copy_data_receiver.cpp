#include "platform/copydata/copy_data_receiver.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <cstdio>
#include <exception>
#include <vector>

#include "platform/copydata/copy_data_protocol.h"

namespace duvo3 {

void SetWindowClassName(GtkWindow* window, const std::string& className) {
  // The setter is deprecated because toolkits are meant to derive WM_CLASS from the program
  // name, but the senders find windows by a class name of their own choosing.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_window_set_wmclass(window, className.c_str(), className.c_str());
  G_GNUC_END_IGNORE_DEPRECATIONS
}

CopyDataReceiver::CopyDataReceiver(GtkWidget* window, Callback callback)
    : callback_(std::move(callback)) {
  gtk_widget_realize(window);
  GdkWindow* gdkWindow = gtk_widget_get_window(window);
  if (gdkWindow == nullptr || !GDK_IS_X11_WINDOW(gdkWindow)) return;
  gdkWindow_ = GDK_WINDOW(g_object_ref(gdkWindow));

  GdkDisplay* gdkDisplay = gdk_window_get_display(gdkWindow_);
  Display* display = GDK_DISPLAY_XDISPLAY(gdkDisplay);
  Atom mark = gdk_x11_get_xatom_by_name_for_display(gdkDisplay, kCopyDataReceiverAtom);
  long yes = 1;
  gdk_x11_display_error_trap_push(gdkDisplay);
  XChangeProperty(display, GDK_WINDOW_XID(gdkWindow_), mark, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&yes), 1);
  gdk_x11_display_error_trap_pop_ignored(gdkDisplay);
  gdk_window_add_filter(gdkWindow_, &CopyDataReceiver::Filter, this);
}

CopyDataReceiver::~CopyDataReceiver() {
  if (gdkWindow_ == nullptr) return;
  gdk_window_remove_filter(gdkWindow_, &CopyDataReceiver::Filter, this);
  g_object_unref(gdkWindow_);
}

GdkFilterReturn CopyDataReceiver::Filter(GdkXEvent* xevent, GdkEvent*, gpointer self) {
  // A C++ exception must not unwind through GDK's event dispatch.
  try {
    auto* receiver = static_cast<CopyDataReceiver*>(self);
    XEvent* x = static_cast<XEvent*>(xevent);
    if (x->type != ClientMessage) return GDK_FILTER_CONTINUE;
    GdkDisplay* gdkDisplay = gdk_window_get_display(receiver->gdkWindow_);
    if (x->xclient.message_type !=
        gdk_x11_get_xatom_by_name_for_display(gdkDisplay, kCopyDataAtom)) {
      return GDK_FILTER_CONTINUE;
    }
    receiver->TakeMessages();
    return GDK_FILTER_REMOVE;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "copy data: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "copy data: unknown failure\n");
  }
  return GDK_FILTER_REMOVE;
}

void CopyDataReceiver::TakeMessages() {
  GdkDisplay* gdkDisplay = gdk_window_get_display(gdkWindow_);
  Display* display = GDK_DISPLAY_XDISPLAY(gdkDisplay);
  Atom dataAtom = gdk_x11_get_xatom_by_name_for_display(gdkDisplay, kCopyDataAtom);

  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* bytes = nullptr;
  // One request reads everything and deletes it, so a record appended meanwhile either is
  // in this read or waits whole for the next message.
  gdk_x11_display_error_trap_push(gdkDisplay);
  int status = XGetWindowProperty(display, GDK_WINDOW_XID(gdkWindow_), dataAtom, 0, 0x1FFFFFFF,
                                  True, dataAtom, &type, &format, &count, &after, &bytes);
  gdk_x11_display_error_trap_pop_ignored(gdkDisplay);
  std::string property;
  if (status == Success && bytes != nullptr && type == dataAtom && format == 8) {
    property.assign(reinterpret_cast<const char*>(bytes), count);
  }
  if (bytes != nullptr) XFree(bytes);

  // The callback may destroy this receiver; nothing below touches it.
  Callback callback = callback_;
  for (const CopyDataMessage& message : DecodeCopyDataRecords(property)) {
    // One failing message must not swallow the ones behind it.
    try {
      callback(message.dwData, message.data);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "copy data: %s\n", e.what());
    } catch (...) {
      std::fprintf(stderr, "copy data: unknown failure\n");
    }
  }
}

}  // namespace duvo3
