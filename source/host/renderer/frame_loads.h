// The loads of a page's frames other than its main frame, which the host does not see: each
// frame's document that finished loading is told to the host (kFrameLoadEndName).
#pragma once

#include <webkit2/webkit-web-extension.h>

#include <string>

namespace duvo3 {

// Watches the load of the frame's new document (its script context `context`, its URL `url`).
// Called before any script of the document runs, so that the document cannot come first.
void WatchFrameLoad(JSCContext* context, WebKitWebPage* page, const std::string& url);

}  // namespace duvo3
