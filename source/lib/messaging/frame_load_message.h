// The message with which the web extension tells the host that a frame's document (not the main
// frame's, whose loads the host sees itself) finished loading. Plain GLib, shared by both sides.
#pragma once

namespace duvo3 {

// The user message's name; its parameters are (the document's URL) as "(s)".
inline constexpr const char* kFrameLoadEndName = "duvo3:frame-load-end";
inline constexpr const char* kFrameLoadEndParameterType = "(s)";

}  // namespace duvo3
