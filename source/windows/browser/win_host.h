// A window as the browser process holds it: its native window, its own browser, its options
// and the geometry it returns to from the maximised state. The application's windows are kept
// by name (BrowserWinObjects).
//
// Used on the main thread only.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <json/json.h>

#include "engine/browser.h"
#include "host/browser/listeners.h"
#include "lib/messaging/object_kind.h"
#include "windows/browser/page_host.h"
#include "windows/browser/window_layout.h"
#include "windows/common/window_options.h"

namespace duvo3 {

class BrowserWinHost {
 public:
  // A window of the tab style (kTabWindowStyle) shares `window`, the tab window, with its
  // other tabs and never destroys it; the pointer goes null when the tab window goes.
  BrowserWinHost(std::string name, WindowOptions options, std::shared_ptr<Browser> browser,
          GtkWidget* window);
  // Destroys the native window if it is still there and the window owns it.
  ~BrowserWinHost();
  BrowserWinHost(const BrowserWinHost&) = delete;
  BrowserWinHost& operator=(const BrowserWinHost&) = delete;

  const std::string& name() const { return name_; }
  // Where the window's messages, answers and listeners are filed.
  ObjectAddress address() const;
  WindowOptions& options() { return options_; }
  const WindowOptions& options() const { return options_; }
  WindowOptions& normalOptions() { return normalOptions_; }
  const std::shared_ptr<Browser>& browser() const { return browser_; }
  GtkWidget* window() const { return window_; }
  // A tab of a tab window: its own browser is the tab, its native window the tab window.
  bool isTab() const { return !ownsWindow_; }
  // The browser whose page asked for the window (-1: none known); a tab's is that of the
  // window it came from. The window goes when that page's web process dies.
  int makerBrowserId() const { return makerBrowserId_; }
  void setMakerBrowserId(int browserId) { makerBrowserId_ = browserId; }
  // The X11 window id scripts see as the window's handle; 0 before the window is realized.
  std::uint32_t windowHandle() const;
  // Where the window's own view sits (window coordinates).
  Band& clientRect() { return clientRect_; }
  // The geometry the host last asked of the native window, until the window is seen there or
  // the wait for that (`until`, monotonic microseconds) is over: a place seen meanwhile is one
  // the window had on its way, no value of its options.
  struct Placing {
    Band band;
    std::int64_t until = 0;
  };
  std::optional<Placing>& placing() { return placing_; }
  // The url text a script last wrote, until the load it asked for tells its address: the
  // window's url reads as written while it names that page.
  std::string& writtenUrl() { return writtenUrl_; }
  // Null until a script sets the window's extra request headers.
  Json::Value& extraHeaders() { return extraHeaders_; }
  // The window's pages, by name.
  std::map<std::string, std::shared_ptr<BrowserPageHost>>& pages() { return pages_; }
  // The window's IE pages (kind "iepage"), by name.
  std::map<std::string, std::shared_ptr<BrowserPageHost>>& iePages() { return iePages_; }

  // Certificate decisions held for the window's listener, by CertificateKey.
  std::map<std::string, std::shared_ptr<CertificateDecision>>& pendingCertificates() {
    return pendingCertificates_;
  }
  // Drops the held decisions without running them: nobody can answer them any more.
  void DropHeldDecisions();

  // Destroys the native window (and the view in it) now; later calls do nothing. A tab only
  // lets go of the tab window.
  void DestroyNativeWindow();

  // A new tab takes over the listeners of the window it came from: `table` (the source's, in
  // event order) becomes the window's own, and each listener's frame is told with
  // "CopyListener" to give its function to this window too.
  void CopyListener(const std::string& sourceName, const ObjectListeners& table);
  // The native window was destroyed by someone else (the application's shutdown).
  void NativeWindowGone() { window_ = nullptr; }

 private:
  std::string name_;
  WindowOptions options_;
  WindowOptions normalOptions_;
  std::shared_ptr<Browser> browser_;
  GtkWidget* window_ = nullptr;
  bool ownsWindow_ = true;
  int makerBrowserId_ = -1;
  Band clientRect_;
  std::optional<Placing> placing_;
  std::string writtenUrl_;
  Json::Value extraHeaders_;
  std::map<std::string, std::shared_ptr<BrowserPageHost>> pages_;
  std::map<std::string, std::shared_ptr<BrowserPageHost>> iePages_;
  std::map<std::string, std::shared_ptr<CertificateDecision>> pendingCertificates_;
};

// The application's windows in this process, by name.
std::map<std::string, std::shared_ptr<BrowserWinHost>>& BrowserWinObjects();
// Null when there is none.
std::shared_ptr<BrowserWinHost> FindWin(const std::string& name);
// The window whose native window has this handle (the hidden main window has none).
std::shared_ptr<BrowserWinHost> FindWinByWindowHandle(std::uint32_t handle);
std::shared_ptr<BrowserWinHost> FindWinByNativeWindow(GtkWidget* window);

}  // namespace duvo3
