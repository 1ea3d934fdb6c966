// The table around a context menu's hit, in the web processes of IE views: each page's menu
// carries whether the node under the pointer lies in a table (iepage/common/ie_menu_hit.h).
//
// Used on the render process's main thread.
#pragma once

#include <webkit2/webkit-web-extension.h>

namespace duvo3 {

// From now on, in a process that serves IE views, every page made tells its context menus.
void WatchIeContextMenus();

}  // namespace duvo3
