// The documents of a page's frames other than its main frame, which the host does not see:
// each frame's new document (kFrameDocumentName) and each one that finished loading
// (kFrameLoadEndName) is told to the host.
#pragma once

#include <webkit2/webkit-web-extension.h>

#include <cstdint>
#include <string>

namespace duvo3 {

// Tells the host that the frame `frameId` has a new document at `url`, and watches that
// document's load (its script context `context`). Called before any script of the document
// runs, so that the document cannot come first.
void WatchFrameLoad(JSCContext* context, WebKitWebPage* page, std::uint64_t frameId,
                    const std::string& url);

}  // namespace duvo3
