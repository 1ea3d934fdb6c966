// What ties the windows to the extension, for RegisterRendererParts: "dwin" on the contexts
// of a window's own browser and of its pages' browsers, and the window kind's message rows.
#pragma once

namespace duvo3 {

void RegisterWinObjectInstaller();
void RegisterWinMessages();

}  // namespace duvo3
