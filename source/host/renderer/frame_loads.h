// The documents of a page's frames, which the host does not see: each frame's new document with
// its origin (kFrameDocumentName; the main frame's too, whose origin only the page shows) and
// each one of a frame other than the main frame that finished loading (kFrameLoadEndName) is
// told to the host.
#pragma once

#include <webkit2/webkit-web-extension.h>

#include <cstdint>
#include <string>

namespace duvo3 {

// Tells the host that the frame `frameId` has a new document at `url` of `origin`, and, for a
// frame other than the main frame, watches that document's load (its script context `context`).
// Called before any script of the document runs, so that the document cannot come first.
void WatchFrameLoad(JSCContext* context, WebKitWebPage* page, std::uint64_t frameId,
                    const std::string& url, const std::string& origin, bool mainFrame);

// Tells the host of each frame of the document of `context` that can run no script, as it comes
// and as its sandbox changes (kSilentFrameName). Such a frame may still start a load of the view
// on a user's click. Called before any script of the document runs.
void WatchSilentFrames(JSCContext* context, WebKitWebPage* page);

}  // namespace duvo3
