// The messages that dapp's methods send to the browser process. Each is an ObjectMessage of
// kind "app" named after its method (first letter upper-cased) that nobody waits for; its own
// items start at [2]:
//
//   "CreateWin"        [2] window name, [3] JSON text of the options (whatever they were)
//   "CreateChromeWin"  [2] URL
//   "RemoveWin"        [2] window name
//   "CreateTray"       [2] tray name
//   "RemoveTray"       [2] tray name
//
// Windows and trays go out after this process has registered or removed them, so the browser
// process always finds the registry ahead of the message. The other methods for the
// application's objects and its shared values send nothing.
//
// Listeners, browser services (none waits unless marked):
//   "AddListener"                 [2] event name, [3] the registering frame's id (the host
//                                 sees main frames only, so the frame is named here)
//   "RemoveListener"              [2] event name
//   "ShowDevTools", "CloseDevTools", "ClearCrossOriginWhitelist", "Close", "ClearHeaderMap"
//   "AddCrossOriginWhitelist",
//   "RemoveCrossOriginWhitelist"  [2] source origin, [3] target protocol, [4] target domain,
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
//
// The browser process hands the application's headers on to the application browser's web
// process as "SetHeaderMap" of kind "app" with [2] the JSON text ("" for none):
// ApplyHeaderMapMessage takes them into this process's AppObject.
#pragma once

namespace duvo3 {

inline constexpr const char* kCreateWinMessage = "CreateWin";
inline constexpr const char* kCreateChromeWinMessage = "CreateChromeWin";
inline constexpr const char* kRemoveWinMessage = "RemoveWin";
inline constexpr const char* kCreateTrayMessage = "CreateTray";
inline constexpr const char* kRemoveTrayMessage = "RemoveTray";
inline constexpr const char* kAddListenerMessage = "AddListener";
inline constexpr const char* kRemoveListenerMessage = "RemoveListener";
inline constexpr const char* kGetCookieMessageName = "GetCookie";
inline constexpr const char* kExecuteJavaScriptMessage = "ExecuteJavaScript";
inline constexpr const char* kSetHeaderMapMessageName = "SetHeaderMap";

}  // namespace duvo3
