// What ties the windows and their pages to the extension, for RegisterRendererParts: "dwin" on
// the contexts of a window's own browser and of its pages' browsers, "dpage" on those of a
// page's browser, and the window and page kinds' message rows.
#pragma once

namespace duvo3 {

// "dwin"'s installer, and the resolver that finds the window and page of a new context.
void RegisterWinObjectInstaller();
// The window kind's message rows, and the sources of the extra request headers of windows'
// and pages' browsers (RegisterWinHeaderSources).
void RegisterWinMessages();
void RegisterWinHeaderSources();
void RegisterPageObjectInstaller();
void RegisterPageMessages();

}  // namespace duvo3
