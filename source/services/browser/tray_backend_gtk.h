// The real tray back-end: a GtkStatusIcon in the X11 system tray (hidden stands for "not
// visible"), a GtkMenu opened to the left of the pointer, icon files through gdk-pixbuf (ICO
// included), a GLib timer, and balloons as desktop notifications through libnotify.
#pragma once

#include <memory>
#include <string>

#include "services/browser/tray_action.h"

namespace duvo3 {

std::unique_ptr<TrayBackend> MakeGtkTrayBackend();

// A menu caption in the system's form ("&" before the mnemonic letter, "&&" for an "&") as a
// GTK mnemonic label ("_" before the letter, "__" for a "_"); a closing "&" marks nothing.
std::string GtkMenuLabel(const std::string& caption);

}  // namespace duvo3
