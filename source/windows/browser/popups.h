// Popups of windows and pages. A popup whose opener listens for "OnBeforePopup" is cancelled
// and kept in the process's one popup stash until the listener's answer makes it
// (CreateStashedPopup) or the next window or page created with an empty url takes it over
// (TakeStashedPopupUrl). A popup of a page that listens only for "OnAfterPopup" becomes a page
// of the opener's window over the opener's area (RecordPagePopup, then AdoptPopupAsPage when
// the engine has made its browser).
//
// Used on the main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/browser.h"

namespace duvo3 {

// Keeps `request` as the stashed popup, replacing one nobody used.
void StashPopup(const PopupRequest& request);
void ClearPopupStash();
// The stashed popup, when the stash holds one with a URL.
const std::optional<PopupRequest>& StashedPopup();
// Opens the stashed popup as the engine would have, in a top-level window of its own, and
// empties the stash. False when the stash holds no popup.
bool CreateStashedPopup();
// Adoption by a window or page created with an empty url: the stashed popup's URL, the stash
// emptied; nothing when the stash holds no popup.
std::optional<std::string> TakeStashedPopupUrl();

// The popup the page `pageName` of window `winName` asked for is to become a page of that
// window (its opener listens only for OnAfterPopup); the next popup browser the engine makes
// takes the record.
void RecordPagePopup(const std::string& winName, const std::string& pageName,
                     const std::string& url);
// A popup browser the engine made and nobody registered: with a page popup recorded, it
// becomes a page of the opener's window over the opener's area, and the opener gets
// "OnAfterPopup". False leaves it an unregistered popup in a window of its own.
bool AdoptPopupAsPage(const std::shared_ptr<Browser>& browser);

}  // namespace duvo3
