// The messages with which the web extension tells the host of its frames' documents (the main
// frame's loads the host sees itself; only their origins come this way). Plain GLib, shared by
// both sides.
#pragma once

namespace duvo3 {

// A frame's document finished loading; its parameters are (the document's URL) as "(s)".
inline constexpr const char* kFrameLoadEndName = "duvo3:frame-load-end";
inline constexpr const char* kFrameLoadEndParameterType = "(s)";

// A frame has a new document; its parameters are (the document's URL, the frame's identifier,
// the document's serialised security origin as the engine made it ("null" when opaque, empty
// when it could not be read), whether the frame is the main frame) as "(stsb)". Told before any
// script of that document runs, and before its load end.
inline constexpr const char* kFrameDocumentName = "duvo3:frame-document";
inline constexpr const char* kFrameDocumentParameterType = "(stsb)";

// A document shows a frame that can run no script (sandboxed without "allow-scripts"), which
// therefore never tells of its own document; its parameters are (what the frame shows: its
// address, or "about:srcdoc") as "(s)". Its origin is opaque unless the sandbox keeps the
// address's, which the host cannot see: it counts as opaque either way.
inline constexpr const char* kSilentFrameName = "duvo3:silent-frame";
inline constexpr const char* kSilentFrameParameterType = "(s)";

// The main document's own script calls history.back(), forward() or go(n) of a non-zero count
// (a frame of another origin cannot reach that script world); its parameters are (the count of
// entries to go, back being -1) as "(i)". Sent through the engine before the call goes on, so
// that the host has it before the navigation's decision.
inline constexpr const char* kMainHistoryName = "duvo3:main-history";
inline constexpr const char* kMainHistoryParameterType = "(i)";

}  // namespace duvo3
