// An IE page's messages, for every process.
//
// The list below shows where each item of a request travels; the request rows (IePageRequests())
// name the items, give their kinds and say who answers, and both processes use them.
//
// Messages from an iepage object of a page's script to the browser process: kind "iepage",
// [1] false (nobody waits), [2] the IE page's name, [3] its window's name, the operation's own
// items from [4].
//
//   "ExecuteJavaScript"           [4] script, run in the IE page's top-level document
//   "ModifyPageProperty"          [4] property name, [5] JSON text of {property: value}
//                                 with the written member
//   "BringToFront", "SetFocus"    act on the IE page's window
//   "Print", "GoBack", "GoForward", "Reload", "ReloadIgnoreCache", "StopLoad"
//   "AddListener"                 [4] event name, [5] the registering frame's id
//   "RemoveListener"              [4] event name
//
// Messages from the IE page's own document (its window.external) to the browser process, same
// addressing:
//   "RaiseEvent" (waits)          [4] event name, then the script's values as texts; answer:
//                                 bool, whether the raised event went to a listener of
//                                 "On" + name
//
// Messages from the browser process to the web process of an IE page's listener, same
// addressing:
//   "Callback_" + event           an event of the IE view for the listener, or one the IE
//                                 page's document raised (IePageEventSchemas)
//
// A listener's decision, from its web process to the browser process, addressed like the
// event, nobody waiting:
//   "Continue_OnBeforeNavigate2"   [4] URL, [5] bool           (the listener returned false)
//   "Continue_OnNavigateError"     [4] status, [5] URL, [6] bool (likewise)
//   "Continue_OnGetIEDownload"     [4] URL                      (likewise)
//   "Continue_OnEvaluateNewWindow" [4] URL, [5], [6] texts      (likewise)
//   "Continue_OnNewWindow2"        [4] URL, [5] the IE page to show it (the listener returned
//                                  that name)
#pragma once

#include <span>

#include "lib/messaging/event_schema.h"
#include "lib/messaging/request_schema.h"

namespace duvo3 {

inline constexpr const char* kIePageExecuteJavaScriptMessage = "ExecuteJavaScript";
inline constexpr const char* kIePageModifyPropertyMessage = "ModifyPageProperty";
inline constexpr const char* kIePageBringToFrontMessage = "BringToFront";
inline constexpr const char* kIePageSetFocusMessage = "SetFocus";
inline constexpr const char* kIePagePrintMessage = "Print";
inline constexpr const char* kIePageGoBackMessage = "GoBack";
inline constexpr const char* kIePageGoForwardMessage = "GoForward";
inline constexpr const char* kIePageReloadMessage = "Reload";
inline constexpr const char* kIePageReloadIgnoreCacheMessage = "ReloadIgnoreCache";
inline constexpr const char* kIePageStopLoadMessage = "StopLoad";
inline constexpr const char* kIePageAddListenerMessage = "AddListener";
inline constexpr const char* kIePageRemoveListenerMessage = "RemoveListener";
inline constexpr const char* kIePageRaiseEventMessage = "RaiseEvent";

// An event the IE page's document raised by name reaches the listener of "On" + name.
inline constexpr const char* kIePageEventRaised = "RaisedEvent";
inline constexpr const char* kIePageListenerPrefix = "On";
// The listener of a raised event gets this many texts after the IE page's object, "" for
// values the document did not give.
inline constexpr int kIePageRaisedValueCount = 10;

inline constexpr const char* kIePageEventDocumentComplete = "OnDocumentComplete";
inline constexpr const char* kIePageEventTitleChange = "OnTitleChange";
inline constexpr const char* kIePageEventEvaluateNewWindow = "OnEvaluateNewWindow";
inline constexpr const char* kIePageEventNewWindow2 = "OnNewWindow2";
inline constexpr const char* kIePageEventBeforeNavigate2 = "OnBeforeNavigate2";
inline constexpr const char* kIePageEventWindowClosing = "OnWindowClosing";
inline constexpr const char* kIePageEventNavigateError = "OnNavigateError";
// "OnGetIEDownload" is the application's event name too (kEventGetIEDownload, app_protocol.h).

// The custom object (a text, kept like putStr's, its name upper-cased) naming the hidden IE
// page that waits for its opener's "OnEvaluateNewWindow" decision; absent or "" when none
// waits.
inline constexpr const char* kIePageTempNameKey = "tempIeName";

// Every IE page event: its items from [4] and the listener's arguments after the IE page's
// object.
//   OnDocumentComplete   [true, URL]                         -> (both)
//   OnTitleChange        [title]                             -> (title)
//   OnEvaluateNewWindow  [URL, text, text]                   -> (all three)
//   OnNewWindow2         [URL, the new page's name]          -> (the name)
//   OnBeforeNavigate2    [URL, bool]                         -> (both)
//   OnWindowClosing      [whether a child window closes]     -> (it)
//   OnNavigateError      [status code, URL, bool]            -> (all three)
//   OnGetIEDownload      [URL, file name, method, headers, cookie, post body] -> (all six)
//   RaisedEvent          [name, ten texts: the values of window.external.raiseEvent, each a
//                        text (a boolean "1" or "0"), "" for those not given]
//                        -> the listener of "On" + name gets the ten texts
std::span<const EventSchema> IePageEventSchemas();

// Every message of an IE page's object and of its document to the browser process: its items
// by name, of the kinds above, and how a waiting caller is answered.
std::span<const RequestSchema> IePageRequests();

}  // namespace duvo3
