// The IE pages of a window as a web process keeps them, the window's second family, for dwin's
// createIEPage, getIEPage, getAllIEPage and removeIEPage: the record is written here, the
// browser process makes the view on the window's message, and this process makes an IE page's
// object only when a script asks for the IE page.
#pragma once

#include "host/renderer/api/object_families.h"
#include "iepage/renderer/ie_page_host.h"
#include "windows/renderer/win_family.h"
#include "windows/renderer/win_host.h"

namespace duvo3 {

// Create writes the IE page's record (the options with their effective values, "type" 3,
// "name" and "winName") and makes no object; the caller's browser does not enter the record:
// the IE page is shown by no browser of this process. Get makes the IE page's object from its
// record; remove is true for every name but the empty one.
extern const ObjectFamily<RendererWinHost, IePageHost> kIePageFamily;

// Gives dwin the family's bodies for createIEPage, removeIEPage, getIEPage and getAllIEPage.
void RegisterWinIePages();

}  // namespace duvo3
