// A message the host sends to the page of a view of its own (the offscreen view that prints a
// page's header and footer), which shares an application page's web process: that page is no
// application page. Plain GLib, shared by both sides.
#pragma once

namespace duvo3 {

// The user message's name, without parameters. The host sends it as it makes the view, before
// the view loads anything, so it comes before the page's first document.
inline constexpr const char* kHostViewMessageName = "duvo3:host-view";

}  // namespace duvo3
