// The main document's own ways into the view's history, told to the host as they are called.
// The engine's navigation into the history names no document, and the history is the whole
// view's: a frame's history.back() goes through the same entries as the main document's. Only
// the main document's script world, which a frame of another origin cannot reach, can tell the
// host that the main document asked.
#pragma once

#include <webkit2/webkit-web-extension.h>

namespace duvo3 {

// Wraps history.back(), forward() and go() of the main frame's document of `context` so that
// a call of a non-zero count tells the host (kMainHistoryName) before the engine's method runs.
// Before any script of the document runs; the wrappers keep the originals' `this`, arguments
// and result.
void TellMainHistoryCalls(JSCContext* context, WebKitWebPage* page);

}  // namespace duvo3
