// The IE pages of a window as a web process keeps them, for dwin's createIEPage, getIEPage,
// getAllIEPage and removeIEPage: the record is written here, the browser process makes the
// view on the window's message, and this process makes an IE page's object only when a script
// asks for the IE page.
#pragma once

#include <jsc/jsc.h>

#include <memory>
#include <string>

#include "iepage/renderer/ie_page_host.h"
#include "lib/script/gobject_ref.h"
#include "windows/renderer/win_host.h"

namespace duvo3 {

// Writes the IE page's record (the options with their effective values, "type" 3, "name" and
// "winName"); no object is made. False for an empty name or options text. The caller's
// browser does not enter the record: the IE page is shown by no browser of this process.
bool CreateIePageRecord(RendererWinHost& win, const std::string& pageName, const std::string& optionsText,
                        int browserId);

// The IE page's script object in the context; null when the IE page has no record.
GRef<JSCValue> LookupIePageObject(RendererWinHost& win, const std::string& pageName, JSCContext* context,
                                  int browserId);

// The names of the window's IE pages in byte order, as the JSON text of an array.
std::string GetAllIePageNames(const std::string& winName);

// Drops the IE page here (its script objects and its place in the window's map) and its
// record. False only for an empty name.
bool RemoveIePage(RendererWinHost& win, const std::string& pageName);

}  // namespace duvo3
