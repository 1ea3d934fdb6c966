// What a web process can read of a browser it shows by itself: its main frame's markup, text
// and address. The back and forward history is known only to the browser process.
#pragma once

#include <jsc/jsc.h>

#include <functional>
#include <optional>
#include <string>

namespace duvo3 {

enum class MainFrameRead { kSource, kText, kUrl };

// The value read in the main frame of the browser; nothing when this process does not show it.
// A document of the application's own is read in its page's context; the markup and text of
// any other (a web site the window shows, whose page gets no objects) through the reader of
// documents set below.
std::optional<std::string> ReadMainFrame(int browserId, MainFrameRead what);

// The value read in the given context of a main frame. `keepFunction`: the context lives on
// (its page's own), so the reading function is made once for it and kept; a context whose
// wrapper goes with the read would get a new one kept for every read.
std::string ReadInContext(JSCContext* context, MainFrameRead what, bool keepFunction);

// Reads the main frame of a browser of this process that has no context of the application's
// own; nothing when this process does not show the browser. The extension sets it.
using DocumentReader = std::function<std::optional<std::string>(int browserId, MainFrameRead what)>;
void SetDocumentReader(DocumentReader reader);

}  // namespace duvo3
