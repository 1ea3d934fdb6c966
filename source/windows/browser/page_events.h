// A page's events: one sender per event, each taking what the engine reports for the page's
// own browser. A sender posts "Callback_" + event to the frame that listens for it on the
// page, or takes the event's default when nobody listens.
//
// Used on the main thread only.
#pragma once

#include <string>

namespace duvo3 {

class PageHost;

// The page's popup became the page `newPageName` of the same window.
void SendPageAfterPopup(PageHost& page, const std::string& url, const std::string& newPageName);

}  // namespace duvo3
