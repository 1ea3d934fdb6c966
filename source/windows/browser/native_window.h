// The toolkit side of a window: a GtkWindow holding a GtkOverlay whose main child is the
// window's own view, framed, limited, shaped and faded by the window's options.
//
// Used on the main thread only.
#pragma once

#include <gtk/gtk.h>

#include <optional>
#include <string>

#include "windows/browser/window_layout.h"
#include "windows/common/window_options.h"

namespace duvo3 {

// The primary monitor's work area and size; the whole screen when the system names no work
// area.
WorkArea CurrentWorkArea();
ScreenExtent CurrentScreen();

// A window for `options` holding `view`, not yet realized, at the options' geometry
// (0 pixels becoming 1), taking no input when not `enabled`. Its close requests and size changes go to the window of the same
// native window in BrowserWinObjects.
GtkWidget* MakeNativeWindow(const WindowOptions& options, const std::string& title,
                            GtkWidget* view);
// Realizes the window, then shows (or keeps hidden) and fades it by its options.
void ShowNativeWindow(GtkWidget* window, const WindowOptions& options);
// The geometry as the window system has it: the window's outer rectangle, the window
// manager's frame included (the window itself for frameless windows and without a window
// manager).
Band NativeGeometry(GtkWidget* window);
// The window manager's frame around the window as it is now; none before the window is
// realized or framed.
FrameExtents NativeFrameExtents(GtkWidget* window);
// The window's own size, inside its frame; before it is realized, `outer`.
Size NativeClientSize(GtkWidget* window, const Size& outer);
// Moves and sizes the window to an outer geometry: the frame's corner, and a size that holds
// the frame (0 pixels becoming 1). The size keeps to the outer one when the window manager
// frames the window later, until the window is sized otherwise.
void PlaceNativeWindow(GtkWidget* window, const Band& geometry);
void ResizeNativeWindow(GtkWidget* window, const Size& size);
// The cut corners of a frameless or painted-border window at its size.
void ShapeNativeWindow(GtkWidget* window, const WindowOptions& options, const Size& size);
void RaiseNativeWindow(GtkWidget* window);
// Places `child` over the window's own view at `band` (coordinates of the window's overlay,
// 0 pixels becoming 1), adding it above the others when it is not there yet. `window` is the
// native window or the overlay itself (a tab's page in a tab window).
void PlaceOverlayChild(GtkWidget* window, GtkWidget* child, const Band& band);
// Where the child was placed last; nothing for a widget that was never placed.
std::optional<Band> OverlayChildBand(GtkWidget* child);
// Puts the child above the window's other overlay children.
void RaiseOverlayChild(GtkWidget* child);
// Whether the window manager has the window maximised.
bool IsNativeWindowMaximised(GtkWidget* window);

}  // namespace duvo3
