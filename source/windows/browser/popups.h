// Popups of windows and pages. A popup whose opener listens for "OnBeforePopup" is cancelled
// and kept in the process's one popup stash until the listener's answer makes it
// (CreateStashedPopup) or the next window or page created with an empty url takes it over
// (AdoptStashedPopup). A popup of a page that listens only for "OnAfterPopup" becomes a page
// of the opener's window over the opener's area (RecordPagePopup, then AdoptPopupAsPage when
// the engine has made its browser).
//
// Used on the main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <json/json.h>

#include "engine/browser.h"

namespace duvo3 {

class BrowserWinHost;

// Keeps `request` as the stashed popup, replacing one nobody used.
void StashPopup(const PopupRequest& request);
void ClearPopupStash();
// The stashed popup, when the stash holds one with a URL.
const std::optional<PopupRequest>& StashedPopup();
// Opens the stashed popup as the engine would have, in a top-level window of its own, and
// empties the stash. False when the stash holds no popup.
bool CreateStashedPopup();
// Adoption by a window or page created with `url`: an empty url becomes the stashed popup's,
// the stash emptied, and the popup's opener is who it is loaded for; any other url (or an
// empty stash) is the host's own load. A popup whose opener may not load its URL
// (BrowserClient::MayLoadFor) is emptied from the stash and leaves the url empty.
LoadStarter AdoptStashedPopup(std::string& url);

// The ReplyStore key of the page popup record and the separator of its pieces:
// {"data": window name + separator + page name + separator + URL}. The key is the name
// followed by "." and the host instance (PopupPageKey): every running instance of the
// application keeps its own record in the store they share.
inline constexpr const char* kPopupPageKey = "popup_page";
std::string PopupPageKey();
inline constexpr const char* kPopupPageSeparator = "|~~|";
// A popup page's name: the prefix and the milliseconds since 1970 in decimal digits.
inline constexpr const char* kPopupPageNamePrefix = "cef_pw_popup_";

// The popup the page `pageName` of window `winName` asked for is to become a page of that
// window (its opener listens only for OnAfterPopup); the next popup browser the engine makes
// takes the record, and a newer record replaces one nobody took.
void RecordPagePopup(const std::string& winName, const std::string& pageName,
                     const std::string& url);
// A popup browser the engine made and nobody registered: with a page popup recorded, it
// becomes a page of the opener's window over the opener's area, and the opener gets
// "OnAfterPopup". False leaves it an unregistered popup in a window of its own.
bool AdoptPopupAsPage(const std::shared_ptr<Browser>& browser);

// Every popup the engine makes goes to AdoptPopupAsPage before its page has it, whoever opened
// it: the record belongs to the next popup made.
void InstallPopupPages();

// What a page popup record names.
struct PopupPageRecord {
  std::string winName;
  std::string pageName;
  std::string url;
};
// The record's text read as the opener that this process holds: null for anything but a
// text, and for a text whose pieces name no page here. Names and URL may hold "|", "~" and
// even the separator.
std::optional<PopupPageRecord> ReadPopupPageRecord(const Json::Value& data);

// A name for a popup page of the window: the prefix and the current time in milliseconds,
// never one this process gave before nor one of the window's pages or records.
std::string NewPopupPageName(BrowserWinHost& win);

}  // namespace duvo3
