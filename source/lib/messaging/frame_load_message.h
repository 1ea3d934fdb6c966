// The messages with which the web extension tells the host of its frames' documents (not the
// main frame's, whose loads the host sees itself). Plain GLib, shared by both sides.
#pragma once

namespace duvo3 {

// A frame's document finished loading; its parameters are (the document's URL) as "(s)".
inline constexpr const char* kFrameLoadEndName = "duvo3:frame-load-end";
inline constexpr const char* kFrameLoadEndParameterType = "(s)";

// A frame has a new document; its parameters are (the document's URL, the frame's identifier)
// as "(st)". Told before that document's load end.
inline constexpr const char* kFrameDocumentName = "duvo3:frame-document";
inline constexpr const char* kFrameDocumentParameterType = "(st)";

}  // namespace duvo3
