/*
 * Holds a window's state for the browser process and keeps the registry of windows by name, looked
 * up by name, by X11 window id or by native widget. A window either owns its native window and
 * destroys it when it ends, or, as a tab, shares the tab window and follows it through a GObject
 * weak pointer that GTK sets to null when the tab window is destroyed.
 */
#include "windows/browser/win_host.h"

#include <gdk/gdkx.h>

#include "engine/browser.h"
#include "host/browser/event_sender.h"
#include "host/common/protocol/win_protocol.h"
#include "windows/browser/win_events.h"

namespace duvo3 {

BrowserWinHost::BrowserWinHost(std::string name, WindowOptions options, std::shared_ptr<Browser> browser,
                 GtkWidget* window)
    : name_(std::move(name)),
      options_(std::move(options)),
      browser_(std::move(browser)),
      window_(window),
      ownsWindow_(options_.runtimeStyle != kTabWindowStyle) {
  // The options carry the name the window is filed under.
  options_.name = name_;
  // The weak pointer turns window_ to null when GTK destroys the shared tab window, so a tab then
  // sees no window rather than a freed one.
  if (!ownsWindow_ && window_ != nullptr) {
    g_object_add_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
  }
}

BrowserWinHost::~BrowserWinHost() {
  DropHeldDecisions();
  DestroyNativeWindow();
}

ObjectAddress BrowserWinHost::address() const { return WinObjectAddress(name_); }

void BrowserWinHost::DropHeldDecisions() { ::duvo3::DropHeldDecisions(pendingCertificates_); }

std::uint32_t BrowserWinHost::windowHandle() const {
  if (window_ == nullptr) return 0;
  GdkWindow* native = gtk_widget_get_window(window_);
  // A window not yet realized, or not on X11, has no id, so its handle reads 0.
  if (native == nullptr || !GDK_IS_X11_WINDOW(native)) return 0;
  return static_cast<std::uint32_t>(gdk_x11_window_get_xid(native));
}

void BrowserWinHost::DestroyNativeWindow() {
  GtkWidget* window = window_;
  // window_ is cleared before anything is destroyed, so a second call returns at once.
  window_ = nullptr;
  if (window == nullptr) return;
  if (ownsWindow_) {
    gtk_widget_destroy(window);
  } else {
    // A tab leaves the tab window to the other tabs and only removes its weak pointer, which GTK
    // would otherwise set through after this object is freed.
    g_object_remove_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer*>(&window_));
  }
}

void BrowserWinHost::CopyListener(const std::string& sourceName, const ObjectListeners& table) {
  // The copied table replaces whatever listeners the window had; then each listener's frame gets
  // one CopyListener message naming the source window, this window and the event.
  Listeners().ReplaceObject(address(), table);
  for (const auto& [event, listener] : table) {
    ObjectMessage message = ObjectMessage::ForWin(kWinCopyListenerMessage, false, sourceName);
    message.Add(name_).Add(event);
    PostToListener(listener, message);
  }
}

std::map<std::string, std::shared_ptr<BrowserWinHost>>& BrowserWinObjects() {
  static std::map<std::string, std::shared_ptr<BrowserWinHost>> windows;
  return windows;
}

std::shared_ptr<BrowserWinHost> FindWin(const std::string& name) {
  auto found = BrowserWinObjects().find(name);
  return found == BrowserWinObjects().end() ? nullptr : found->second;
}

std::shared_ptr<BrowserWinHost> FindWinByWindowHandle(std::uint32_t handle) {
  if (handle == 0) return nullptr;
  for (const auto& [name, win] : BrowserWinObjects()) {
    // A linear search. Handle 0 is turned away first because every window not yet realized reports
    // 0 and would match it.
    if (win->windowHandle() == handle) return win;
  }
  return nullptr;
}

std::shared_ptr<BrowserWinHost> FindWinByNativeWindow(GtkWidget* window) {
  if (window == nullptr) return nullptr;
  for (const auto& [name, win] : BrowserWinObjects()) {
    if (win->window() == window) return win;
  }
  return nullptr;
}

}  // namespace duvo3
