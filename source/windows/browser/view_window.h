// A page's view in a top-level window of its own: the place of a view page whose window has no
// native window to hold it.
//
// Used on the main thread only.
#pragma once

#include <gtk/gtk.h>

namespace duvo3 {

inline constexpr int kViewWindowWidth = 800;
inline constexpr int kViewWindowHeight = 600;

// Puts `view` into a new resizable window of kViewWindowWidth x kViewWindowHeight centred on
// the screen, shown while the view is visible and given the keyboard focus. The window goes
// with the view, and closing the window ends the view.
GtkWidget* MakeViewWindow(GtkWidget* view);

}  // namespace duvo3
