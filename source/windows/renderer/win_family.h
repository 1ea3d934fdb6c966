// The windows as the application's family: dapp's createChromeWin, createWin, getWin,
// getAllWin and removeWin. The native window is made by the browser process when the
// "CreateWin" message reaches it; this process records the window and holds its object.
#pragma once

#include <string>

namespace duvo3 {

class RendererWinHost;

// Adds the windows' methods to dapp.
void RegisterWinFamily();

// Windows keep their records under no parent; a window's pages and IE pages under the window.
std::string RecordParent(const RendererWinHost& win);

}  // namespace duvo3
