// The pages of a window as a web process keeps them: made when a script creates one (the
// browser process then makes the page's browser), found for getPage, listed by getAllPage and
// dropped by removePage.
#pragma once

#include <jsc/jsc.h>

#include <string>

#include "lib/script/gobject_ref.h"
#include "windows/renderer/win_host.h"

namespace duvo3 {

// Records the page: a PageHost for the calling browser in the window's page map (an existing
// one stays) and the page's record, with "name", "winName" and "browserId", in the shared
// state. False for an empty name or options text.
bool CreateWinPage(WinHost& win, const std::string& pageName, const std::string& optionsText, int browserId);

// The page's script object in the context; null when the page has no record.
GRef<JSCValue> LookupPageObject(WinHost& win, const std::string& pageName, JSCContext* context,
                                int browserId);

// The names of the window's pages in byte order, as the JSON text of an array.
std::string GetAllPageNames(const std::string& winName);

// Drops the page here (its script objects and its place in the window's page map) and its
// record. False only for an empty name.
bool RemoveWinPage(WinHost& win, const std::string& pageName);

}  // namespace duvo3
