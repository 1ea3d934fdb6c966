// What the files of the engine's browser share among themselves; nothing outside source/engine
// includes it.
#pragma once

#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <string>

#include "engine/browser.h"

namespace duvo3 {

// Every live browser, by id. The map keeps each browser alive until its view is destroyed,
// whoever else still holds it.
std::map<int, std::shared_ptr<Browser>>& LiveBrowsers();

// The browser a signal handler of its view was connected for.
inline std::shared_ptr<Browser> SharedFrom(gpointer self) {
  return static_cast<Browser*>(self)->shared_from_this();
}

inline std::string Text(const char* text) { return text != nullptr ? text : ""; }

// The host tracks the downloads of the context's views from now on (once per context).
void WatchDownloads(WebKitWebContext* context);

}  // namespace duvo3
