// The rows of the window and page kinds' message tables that this process has so far: a
// window's or page's "Source" and "Text" are asked for by another browser, whose id the
// message carries as the operation's first argument, and whose caller the web process that
// answers releases. The window and page kinds (windows/renderer) add their other rows to these tables.
#pragma once

#include "host/renderer/renderer_router.h"

namespace duvo3 {

inline constexpr const char* kSourceMessage = "Source";
inline constexpr const char* kTextMessage = "Text";

// The relay rows of a window's or page's table.
RendererMessageTable WinPageRelayRows();

}  // namespace duvo3
