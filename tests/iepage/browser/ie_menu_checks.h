// Menus of the engine for the IE context menu's tests: made of stock items as a view proposes
// them, and read back as their stock actions.
#pragma once

#include <webkit2/webkit2.h>

#include <vector>

#include "lib/script/gobject_ref.h"

namespace duvo3 {

inline constexpr WebKitContextMenuAction kBackForwardReload[] = {
    WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD, WEBKIT_CONTEXT_MENU_ACTION_RELOAD};

// A menu of back, forward and reload.
inline GRef<WebKitContextMenu> BackForwardReloadMenu() {
  GRef<WebKitContextMenu> menu(webkit_context_menu_new());
  for (WebKitContextMenuAction action : kBackForwardReload) {
    webkit_context_menu_append(menu.get(), webkit_context_menu_item_new_from_stock_action(action));
  }
  return menu;
}

inline std::vector<WebKitContextMenuAction> MenuActions(WebKitContextMenu* menu) {
  std::vector<WebKitContextMenuAction> actions;
  for (GList* node = webkit_context_menu_get_items(menu); node != nullptr; node = node->next) {
    actions.push_back(webkit_context_menu_item_get_stock_action(WEBKIT_CONTEXT_MENU_ITEM(node->data)));
  }
  return actions;
}

}  // namespace duvo3
