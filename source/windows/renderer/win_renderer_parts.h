// What ties the windows and their pages to the extension, for RegisterRendererParts: "dwin" on
// the contexts of a window's own browser and of its pages' browsers, "dpage" on those of a
// page's browser, and the window and page kinds' message rows.
#pragma once

namespace duvo3 {

void RegisterWinObjectInstaller();
void RegisterWinMessages();
void RegisterPageObjectInstaller();
void RegisterPageMessages();

}  // namespace duvo3
