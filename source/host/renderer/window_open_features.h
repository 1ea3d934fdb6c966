// The features of a page's window.open for the host. The engine's UI side learns them only
// after it has made the popup, while the host decides about the popup (and places it) before:
// so every script context gets a window.open that leaves its features text in the shared
// reply store (PopupFeaturesKey of the page) for the length of the call. The engine's
// window.open waits for the UI side to make the popup, which reads the text meanwhile.
#pragma once

#include <jsc/jsc.h>

namespace duvo3 {

// Wraps the context's window.open; every page may open popups, so this is done for every
// context, trusted or not, before any of its scripts runs. The wrapper keeps the original's
// `this`, arguments and result; a page replacing window.open later only replaces the wrapper.
void WrapWindowOpen(JSCContext* context, int browserId);

}  // namespace duvo3
