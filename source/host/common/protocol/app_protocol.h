// The application object's messages and events, for both processes.
//
// The list below shows where each item of a request travels; the request rows (AppRequests())
// name the items, give their kinds and say who answers, and both processes use them.
//
// Messages from dapp to the browser process: kind "app", items from [2] (the application is
// addressed by AppName and sends no name). Unless marked, nobody waits.
//
//   "CreateWin"                   [2] window name, [3] JSON text of the options
//   "CreateChromeWin"             [2] URL
//   "CopyDWinFromChrome"          [2] the tab browser's window key (its new window's
//                                 name), [3] the window it is a tab of
//   "RemoveWin"                   [2] window name
//   "CreateTray", "RemoveTray"    [2] tray name
//   "AddListener"                 [2] event name, [3] the registering frame's id (the host
//                                 sees main frames only, so the frame is named here)
//   "RemoveListener"              [2] event name
//   "ShowDevTools", "CloseDevTools", "Close", "ClearHeaderMap"
//   "ClearCrossOriginWhitelist" (waits, no answer)
//   "AddCrossOriginWhitelist" (waits, no answer),
//   "RemoveCrossOriginWhitelist" (waits, no answer)
//                                 [2] source origin, [3] target protocol, [4] target domain,
//                                 [5] allow sub-domains (bool)
//   "SendKeyEvent"                [2]..[4] virtual-key codes, one to three of them
//   "SetProxy"                    [2] user name, [3] password
//   "RemoveCookie"                [2] URL, [3] cookie name
//   "GetCookie"        (waits)    [2] URL; answer: the cookie text
//   "GetIECookie"      (waits)    [2] URL, [3] cookie name; answer: the cookie text
//   "SetIECookie"      (waits)    [2] URL, [3] cookie data; answer: true or false
//   "SetDetectIeFileDownload"     [2] flag (bool)
//   "SendAppMessage"              [2] window class, [3] window title, [4] text
//   "ExecuteJavaScript"           [2] script, [3] main frame (bool), [4] frame name, [5] frame id
//   "SetHeaderMap"                [2] JSON text of the headers object
//   "ReleaseMemory"               the caller has given its own free heap back; the host
//                                 gives its own back and asks every other web process
//   "CallCustomFunc"              a shared object's function called from another page:
//                                 [2] object name (the function name up to its first "."),
//                                 [3] function name, [4] the caller's browser id, [5] on: one
//                                 JSON text per argument (null for a DOM event object); the
//                                 owner files a getter's result itself, nobody waits
//
// Messages from the browser process to a web process, kind "app":
//   "SetHeaderMap"                [2] JSON text of the headers ("" for none), for the
//                                 application browser's request hook
//   "CallCustomFunc"              forwarded unchanged to the web process of the owner
//   "ReleaseMemory"               to every view but the caller's: its web process gives its
//                                 free heap back
//   "ExecuteJavaScript"           as above, unchanged, to the application browser when the
//                                 frame is chosen by name or identifier
//   "Callback_" + event           an event for the listener, items as AppEventSchemas says
//   "Continue_OnGetIEDownload"    (to the browser process, kind "iepage") a listener's refusal
#pragma once

#include <span>

#include "lib/messaging/event_schema.h"
#include "lib/messaging/request_schema.h"

namespace duvo3 {

inline constexpr const char* kCreateWinMessage = "CreateWin";
inline constexpr const char* kCreateChromeWinMessage = "CreateChromeWin";
inline constexpr const char* kCopyDWinFromChromeMessage = "CopyDWinFromChrome";
inline constexpr const char* kRemoveWinMessage = "RemoveWin";
inline constexpr const char* kCreateTrayMessage = "CreateTray";
inline constexpr const char* kRemoveTrayMessage = "RemoveTray";
inline constexpr const char* kShowDevToolsMessage = "ShowDevTools";
inline constexpr const char* kCloseDevToolsMessage = "CloseDevTools";
inline constexpr const char* kCloseMessage = "Close";
inline constexpr const char* kClearCrossOriginWhitelistMessage = "ClearCrossOriginWhitelist";
inline constexpr const char* kAddCrossOriginWhitelistMessage = "AddCrossOriginWhitelist";
inline constexpr const char* kRemoveCrossOriginWhitelistMessage = "RemoveCrossOriginWhitelist";
inline constexpr const char* kSendKeyEventMessage = "SendKeyEvent";
inline constexpr const char* kSetProxyMessage = "SetProxy";
inline constexpr const char* kAddListenerMessage = "AddListener";
inline constexpr const char* kRemoveListenerMessage = "RemoveListener";
inline constexpr const char* kCallCustomFuncMessage = "CallCustomFunc";
// The temporary names under which the function arguments of a custom-function call are
// shared for the owner to call back; the host removes those of a browser when it closes.
inline constexpr const char* kTempFunctionPrefix = "cus_temp_func_";
inline constexpr const char* kTempObjectPrefix = "cus_temp_obj_";
// The member of a shared custom object's record naming the browser that stored it.
inline constexpr const char* kOwnerBrowserIdMember = "browserId";
inline constexpr const char* kGetCookieMessage = "GetCookie";
inline constexpr const char* kRemoveCookieMessage = "RemoveCookie";
inline constexpr const char* kGetIECookieMessage = "GetIECookie";
inline constexpr const char* kSetIECookieMessage = "SetIECookie";
inline constexpr const char* kSetDetectIeFileDownloadMessage = "SetDetectIeFileDownload";
inline constexpr const char* kSendAppMessageMessage = "SendAppMessage";
inline constexpr const char* kExecuteJavaScriptMessage = "ExecuteJavaScript";
inline constexpr const char* kSetHeaderMapMessage = "SetHeaderMap";
inline constexpr const char* kClearHeaderMapMessage = "ClearHeaderMap";
inline constexpr const char* kReleaseMemoryMessage = "ReleaseMemory";

// The application's events as scripts subscribe to them.
inline constexpr const char* kEventProcessMessage = "OnProcessMessage";
inline constexpr const char* kEventWindowClosing = "OnWindowClosing";
inline constexpr const char* kEventBeforeClose = "OnBeforeClose";
inline constexpr const char* kEventClose = "OnClose";
inline constexpr const char* kEventFaviconUrlChange = "OnFaviconUrlChange";
inline constexpr const char* kEventLoadEnd = "OnLoadEnd";
inline constexpr const char* kEventLoadError = "OnLoadError";
inline constexpr const char* kEventAddressChange = "OnAddressChange";
inline constexpr const char* kEventTitleChange = "OnTitleChange";
inline constexpr const char* kEventStatusMessage = "OnStatusMessage";
inline constexpr const char* kEventGetDownload = "OnGetDownload";
inline constexpr const char* kEventDownloadUpdated = "OnDownloadUpdated";
inline constexpr const char* kEventGetIEDownload = "OnGetIEDownload";

// Every application event: its items and the listener's arguments after dapp.
//   OnLoadEnd         [main frame, URL, HTTP status]   -> (main frame, URL, browser id, status)
//   OnLoadError       [main frame, error code, URL]    -> (browser id, main frame, code, URL)
//   OnGetDownload     [URL, suggested name, MIME type, total bytes, method, request headers,
//                      cookie, POST body]              -> all eight
//   OnGetIEDownload   [IE page, window, URL, file name, method, headers, cookie, POST body]
//                                                      -> URL to POST body; a listener that
//                                                         returns false is answered with
//                                                         "Continue_OnGetIEDownload"
std::span<const EventSchema> AppEventSchemas();

// Every message of dapp to the browser process: its items by name, of the kinds above, and
// how a waiting caller is answered.
std::span<const RequestSchema> AppRequests();

}  // namespace duvo3
