// The IE popup dialog: a new window that an IE view opened while its IE page has no listener
// of "OnEvaluateNewWindow", or that a dialog's own document opened. It is a top-level window of
// its own (no parent, empty title, maximised) around the view the engine made for the request;
// it belongs to no application window and raises no IE page events. A script's window.close()
// only hides it; its close box ends it and its view. A right button press in it is swallowed:
// its page does not see it and no context menu opens.
//
// Used on the main thread only.
#pragma once

#include <memory>

#include "engine/browser.h"

namespace duvo3 {

// The dialog's size before the window manager maximises it (a window manager that does not
// maximise keeps it).
inline constexpr int kIePopupDialogWidth = 900;
inline constexpr int kIePopupDialogHeight = 570;

// Puts `popup`, which the engine has just made and not yet handed to the opener's document,
// into a new dialog and shows it maximised; from now on the dialog's handler serves it. Its
// document's messages go to the host's router as an IE view's do.
void OpenIePopupDialog(const std::shared_ptr<Browser>& popup);

// The dialog window that holds the browser's view, or null when the browser is no dialog's.
GtkWindow* IePopupDialogOf(const Browser& browser);

}  // namespace duvo3
