// A window's messages, for both processes.
//
// The list below shows where each item of a request travels; the request rows (WinRequests())
// name the items, give their kinds and say who answers, and both processes use them.
//
// Messages from dwin to the browser process: kind "win", [2] the window's name, the
// operation's own items from [3]. Unless marked, nobody waits; "(waits)" calls wait 3000 ms,
// "(waits, no time-out)" wait until answered, the window is gone or the host has ended.
//
//   "CreatePage", "CreateIEPage"  [3] page name, [4] JSON text of the page options
//   "RemovePage", "RemoveIEPage"  [3] page name
//   "AddTab"                      [3] URL (tab windows only)
//   "Pin"                         (tab windows only)
//   "ExecuteJavaScript"           [3] script, [4] main frame (bool), [5] frame name, [6] frame id
//   "ModifyWinProperty"           [3] property name, [4] JSON text of {property: value}
//                                 with the written member
//   "BringToFront", "SetFocus", "ShowDevTools", "CloseDevTools", "Print", "Close", "Move",
//   "Flash", "GoBack", "GoForward", "Reload", "ReloadIgnoreCache", "StopLoad", "ClearHeaderMap"
//   "PrintToPDF"                  [3] file path, [4] JSON text of the settings (optional)
//   "FileDialog" (waits, no time-out)
//                                 [3] open (bool), [4] title, [5] initial folder, [6] several
//                                 files (bool), [7] initial file name, [8] default extension,
//                                 [9] filter "desc|pat;pat|desc|pat", [10] filter index (int);
//                                 answer: "" when cancelled, else the JSON text of an array of
//                                 the chosen paths
//   "SelectDir" (waits, no time-out)
//                                 [3] title, [4] a text the dialog does not use, [5] initial
//                                 folder; answer: the folder, "" when cancelled
//   "Msg" (waits, no time-out)    [3] text, [4] caption, [5] type (the box's buttons and icon);
//                                 answer: the code of the button that closed the box. The box
//                                 is shown by the browser process: a web process shows no UI.
//   "CanGoBack", "CanGoForward", "MainFrameUrl" (waits)
//                                 [3] the caller's browser id; answer: bool, bool, URL text
//   "Source", "Text" (waits)      [3] the caller's browser id; forwarded unchanged to the web
//                                 process of the window's own browser, which files the answer
//                                 and releases the caller
//   "AddListener"                 [3] event name, [4] the registering frame's id
//   "RemoveListener"              [3] event name
//   "Continue_" + event           a listener's decision, items by event
//   "SetHeaderMap"                [3] JSON text of the headers object
//
// Messages from the browser process to a web process, kind "win":
//   "Source", "Text"              as above, to the window's own browser
//   "ExecuteJavaScript"           as above, unchanged, to the window's own browser when the
//                                 frame is chosen by name or identifier
//   "SetHeaderMap"                [3] JSON text of the headers ("" for none), for the request
//                                 hook of the window's browsers
//   "Callback_" + event           an event for the listener
//   "CopyListener"                the listeners of window [2] are copied to a new tab window
#pragma once

#include <span>

#include "lib/messaging/event_schema.h"
#include "lib/messaging/request_schema.h"

namespace duvo3 {

inline constexpr const char* kWinCreatePageMessage = "CreatePage";
inline constexpr const char* kWinCreateIEPageMessage = "CreateIEPage";
inline constexpr const char* kWinRemovePageMessage = "RemovePage";
inline constexpr const char* kWinRemoveIEPageMessage = "RemoveIEPage";
inline constexpr const char* kWinAddTabMessage = "AddTab";
inline constexpr const char* kWinPinMessage = "Pin";
inline constexpr const char* kWinExecuteJavaScriptMessage = "ExecuteJavaScript";
inline constexpr const char* kWinModifyPropertyMessage = "ModifyWinProperty";
inline constexpr const char* kWinBringToFrontMessage = "BringToFront";
inline constexpr const char* kWinSetFocusMessage = "SetFocus";
inline constexpr const char* kWinShowDevToolsMessage = "ShowDevTools";
inline constexpr const char* kWinCloseDevToolsMessage = "CloseDevTools";
inline constexpr const char* kWinPrintMessage = "Print";
inline constexpr const char* kWinPrintToPdfMessage = "PrintToPDF";
inline constexpr const char* kWinCloseMessage = "Close";
inline constexpr const char* kWinMoveMessage = "Move";
inline constexpr const char* kWinFileDialogMessage = "FileDialog";
inline constexpr const char* kWinFlashMessage = "Flash";
inline constexpr const char* kWinSelectDirMessage = "SelectDir";
inline constexpr const char* kWinMsgMessage = "Msg";
inline constexpr const char* kWinGoBackMessage = "GoBack";
inline constexpr const char* kWinGoForwardMessage = "GoForward";
inline constexpr const char* kWinReloadMessage = "Reload";
inline constexpr const char* kWinReloadIgnoreCacheMessage = "ReloadIgnoreCache";
inline constexpr const char* kWinStopLoadMessage = "StopLoad";
inline constexpr const char* kWinCanGoBackMessage = "CanGoBack";
inline constexpr const char* kWinCanGoForwardMessage = "CanGoForward";
inline constexpr const char* kWinSourceMessage = "Source";
inline constexpr const char* kWinTextMessage = "Text";
inline constexpr const char* kWinMainFrameUrlMessage = "MainFrameUrl";
inline constexpr const char* kWinAddListenerMessage = "AddListener";
inline constexpr const char* kWinRemoveListenerMessage = "RemoveListener";
inline constexpr const char* kWinSetHeaderMapMessage = "SetHeaderMap";
inline constexpr const char* kWinClearHeaderMapMessage = "ClearHeaderMap";
inline constexpr const char* kWinCopyListenerMessage = "CopyListener";

// The answer codes of "Msg": the button that closed the box.
inline constexpr int kMsgAnswerOk = 1;
inline constexpr int kMsgAnswerCancel = 2;
inline constexpr int kMsgAnswerAbort = 3;
inline constexpr int kMsgAnswerRetry = 4;
inline constexpr int kMsgAnswerIgnore = 5;
inline constexpr int kMsgAnswerYes = 6;
inline constexpr int kMsgAnswerNo = 7;

// The window's events as scripts subscribe to them.
inline constexpr const char* kWinEventCloseQuery = "OnCloseQuery";
inline constexpr const char* kWinEventWindowClosing = "OnWindowClosing";
inline constexpr const char* kWinEventBeforeClose = "OnBeforeClose";
inline constexpr const char* kWinEventClose = "OnClose";
inline constexpr const char* kWinEventOpenUrlFromTab = "OnOpenURLFromTab";
inline constexpr const char* kWinEventBeforeBrowse = "OnBeforeBrowse";
inline constexpr const char* kWinEventBeforePopup = "OnBeforePopup";
inline constexpr const char* kWinEventFaviconUrlChange = "OnFaviconUrlChange";
inline constexpr const char* kWinEventLoadEnd = "OnLoadEnd";
inline constexpr const char* kWinEventLoadError = "OnLoadError";
inline constexpr const char* kWinEventAddressChange = "OnAddressChange";
inline constexpr const char* kWinEventTitleChange = "OnTitleChange";
inline constexpr const char* kWinEventStatusMessage = "OnStatusMessage";
inline constexpr const char* kWinEventGetDownload = "OnGetDownload";
inline constexpr const char* kWinEventDownloadUpdated = "OnDownloadUpdated";
inline constexpr const char* kWinEventCertificateError = "OnCertificateError";
inline constexpr const char* kWinEventResourceLoadComplete = "OnResourceLoadComplete";

// Every window event: its items from [3] and the listener's arguments after the window's
// object (dwin). Four events wait for the listener's decision, answered with "Continue_" +
// event: OnCloseQuery and OnBeforePopup (a boolean false), OnOpenURLFromTab (a boolean false;
// the answer carries the URL and the frame id item), OnCertificateError (always: allow when
// the result is true or "true").
//   OnCloseQuery, OnWindowClosing, OnBeforeClose, OnClose
//                       []                                  -> ()
//   OnOpenURLFromTab    [URL, disposition, user gesture, frame id]
//                                                           -> (browser id, URL, disposition,
//                                                               user gesture)
//   OnBeforeBrowse      [URL, main frame, transition, redirect, user gesture, frame id]
//                                                           -> (browser id, the first five)
//   OnBeforePopup       [URL, no position and no size, disposition]
//                                                           -> (browser id, all three)
//   OnFaviconUrlChange  [JSON text of the icon URLs]        -> (the text)
//   OnLoadEnd           [main frame, URL, HTTP status]      -> (main frame, URL, browser id,
//                                                               status)
//   OnLoadError         [main frame, error code, URL, error text]
//                                                           -> (browser id, all four)
//   OnAddressChange, OnTitleChange, OnStatusMessage
//                       [text]                              -> (text)
//   OnGetDownload       [URL, suggested name, MIME type, total bytes, method, request
//                        headers, "", POST body]            -> all eight
//   OnDownloadUpdated   [JSON text of the download]         -> (the download object)
//   OnCertificateError  [URL, error code, subject, issuer, serial, valid from, valid until,
//                        DER, PEM]                          -> (browser id, URL, code, then
//                                                               the certificate: one object
//                                                               of the last seven items)
//   OnResourceLoadComplete
//                       [URL, request status, HTTP status, received length]
//                                                           -> all four
std::span<const EventSchema> WinEventSchemas();

// Every message of dwin to the browser process: its items by name, of the kinds above, and
// how a waiting caller is answered.
std::span<const RequestSchema> WinRequests();

// The members of the certificate object an OnCertificateError listener gets, in item order
// from the event's third item.
std::span<const char* const> CertificateObjectMembers();

}  // namespace duvo3
