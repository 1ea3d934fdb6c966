// A tab window of our own: a top-level window holding a row of tabs, each tab a browser, with
// back, forward, reload and an address entry for the selected tab, pinned tabs and a find bar.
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

// Makes a shown tab window titled `title` with one tab, a new browser of `handler` (nothing is
// loaded yet, as with Browser::Create); placed as given, else where the window manager puts a
// window of the default size. Null without a context.
std::shared_ptr<Browser> OpenTabWindow(const BrowserOptions& options,
                                       std::shared_ptr<BrowserHandler> handler,
                                       const std::string& title,
                                       const std::optional<TabWindowPlacement>& placement);

}  // namespace duvo3
