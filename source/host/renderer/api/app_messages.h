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
#pragma once

namespace duvo3 {

inline constexpr const char* kCreateWinMessage = "CreateWin";
inline constexpr const char* kCreateChromeWinMessage = "CreateChromeWin";
inline constexpr const char* kRemoveWinMessage = "RemoveWin";
inline constexpr const char* kCreateTrayMessage = "CreateTray";
inline constexpr const char* kRemoveTrayMessage = "RemoveTray";

}  // namespace duvo3
