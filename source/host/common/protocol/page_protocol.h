// A page's messages, for both processes.
//
// The list below shows where each item of a request travels; the request rows (PageRequests())
// name the items, give their kinds and say who answers, and both processes use them.
//
// Messages from dpage (or a page object getPage gave) to the browser process: kind "page",
// [2] the page's name, [3] its window's name, the operation's own items from [4]. Unless
// marked, nobody waits; "(waits)" calls wait 3000 ms.
//
//   "ExecuteJavaScript"           [4] script, [5] main frame (bool), [6] frame name, [7] frame id
//   "ModifyPageProperty"          [4] property name, [5] JSON text of {property: value}
//                                 with the written member
//   "BringToFront", "SetFocus", "ShowDevTools", "CloseDevTools", "Print", "GoBack",
//   "GoForward", "Reload", "ReloadIgnoreCache", "StopLoad", "ClearHeaderMap"
//   "PrintToPDF"                  [4] file path, [5] JSON text of the settings (optional)
//   "CanGoBack", "CanGoForward", "MainFrameUrl" (waits)
//                                 [4] the caller's browser id; answer: bool, bool, URL text
//   "Source", "Text" (waits)      [4] the caller's browser id; forwarded unchanged to the web
//                                 process of the page's own browser, which files the answer
//                                 and releases the caller
//   "AddListener"                 [4] event name, [5] the registering frame's id
//   "RemoveListener"              [4] event name
//   "Continue_" + event           a listener's decision, items by event
//   "SetChild"                    [4] the X11 id of the window to take in as the page's child
//   "SetHeaderMap"                [4] JSON text of the headers object
//
// Messages from the browser process to a web process, kind "page":
//   "Source", "Text"              as above, to the page's own browser
//   "ExecuteJavaScript"           as above, unchanged, to the page's own browser when the frame
//                                 is chosen by name or identifier
//   "SetHeaderMap"                [4] JSON text of the headers ("" for none), for the request
//                                 hook of the page's browser
//   "Callback_" + event           an event for the listener
#pragma once

#include <span>

#include "lib/messaging/event_schema.h"
#include "lib/messaging/request_schema.h"

namespace duvo3 {

inline constexpr const char* kPageExecuteJavaScriptMessage = "ExecuteJavaScript";
inline constexpr const char* kPageModifyPropertyMessage = "ModifyPageProperty";
inline constexpr const char* kPageBringToFrontMessage = "BringToFront";
inline constexpr const char* kPageSetFocusMessage = "SetFocus";
inline constexpr const char* kPageShowDevToolsMessage = "ShowDevTools";
inline constexpr const char* kPageCloseDevToolsMessage = "CloseDevTools";
inline constexpr const char* kPagePrintMessage = "Print";
inline constexpr const char* kPagePrintToPdfMessage = "PrintToPDF";
inline constexpr const char* kPageGoBackMessage = "GoBack";
inline constexpr const char* kPageGoForwardMessage = "GoForward";
inline constexpr const char* kPageReloadMessage = "Reload";
inline constexpr const char* kPageReloadIgnoreCacheMessage = "ReloadIgnoreCache";
inline constexpr const char* kPageStopLoadMessage = "StopLoad";
inline constexpr const char* kPageCanGoBackMessage = "CanGoBack";
inline constexpr const char* kPageCanGoForwardMessage = "CanGoForward";
inline constexpr const char* kPageSourceMessage = "Source";
inline constexpr const char* kPageTextMessage = "Text";
inline constexpr const char* kPageMainFrameUrlMessage = "MainFrameUrl";
inline constexpr const char* kPageAddListenerMessage = "AddListener";
inline constexpr const char* kPageRemoveListenerMessage = "RemoveListener";
inline constexpr const char* kPageSetChildMessage = "SetChild";
inline constexpr const char* kPageSetHeaderMapMessage = "SetHeaderMap";
inline constexpr const char* kPageClearHeaderMapMessage = "ClearHeaderMap";

// A page's events carry the window's event names (kWinEvent*, win_protocol.h) except the
// window's own close query and close, and add the popup that became a page of its own.
inline constexpr const char* kPageEventAfterPopup = "OnAfterPopup";

// Every page event: its items from [4] and the listener's arguments after the page's object
// (dpage). They are the window's events with the same items and arguments, without
// OnCloseQuery and OnClose, and with
//   OnAfterPopup        [the popup's URL, the new page's name]
//                                                           -> (browser id, both)
// Three events wait for the listener's decision, answered with "Continue_" + event as the
// window's are: OnBeforePopup and OnOpenURLFromTab (a boolean false), OnCertificateError
// (always). "OnWindowClosing" with a listener keeps the page open; without one the page goes.
std::span<const EventSchema> PageEventSchemas();

// Every message of dpage to the browser process: its items by name, of the kinds above, and
// how a waiting caller is answered.
std::span<const RequestSchema> PageRequests();

}  // namespace duvo3
