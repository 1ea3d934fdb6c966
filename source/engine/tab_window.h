// A tab window of our own: a top-level window holding a row of tabs, each tab a browser, with
// back, forward, reload and an address entry for the selected tab, pinned tabs, a find bar and
// a status bubble in each tab (the address of the link under the pointer).
// Closing a tab asks its browser to close (RequestClose); the window goes with its last tab,
// and closing the window asks every tab to close.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/browser.h"

namespace duvo3 {

struct TabWindowPlacement {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool keepAbove = false;
};

// The names of the tab window's own widgets, by which its widget tree can be looked through.
inline constexpr const char* kTabWindowBackName = "tab-window-back";
inline constexpr const char* kTabWindowForwardName = "tab-window-forward";
inline constexpr const char* kTabWindowReloadName = "tab-window-reload";
inline constexpr const char* kTabWindowAddressName = "tab-window-address";
inline constexpr const char* kTabWindowNewTabName = "tab-window-new-tab";
// In each tab's content: the address of the link under the pointer, shown while there is one.
inline constexpr const char* kTabWindowStatusName = "tab-window-status";
// In each tab's label.
inline constexpr const char* kTabWindowTitleName = "tab-window-title";
inline constexpr const char* kTabWindowCloseTabName = "tab-window-close-tab";

// What the address entry loads for the typed text: the text without surrounding blanks, with
// "http://" before it when it names no scheme (a host with a port names none); empty for a
// blank text.
std::string AddressToLoad(const std::string& typed);

// Makes a shown tab window titled `title` with one tab, a new browser of `handler` (nothing is
// loaded yet, as with Browser::Create); placed as given, else where the window manager puts a
// window of the default size. Null without a context.
std::shared_ptr<Browser> OpenTabWindow(const BrowserOptions& options,
                                       std::shared_ptr<BrowserHandler> handler,
                                       const std::string& title,
                                       const std::optional<TabWindowPlacement>& placement);

// Asks the tab window that holds `browser` to close, as its close button does: every tab is
// asked to close. False when the browser is no tab of a live tab window.
bool RequestTabWindowClose(const Browser& browser);

}  // namespace duvo3
