// The context menu of an IE view: the engine's own menu, cut by the IE page's options.
// "disabledPopupMenus" lists IE's context kinds for which no menu is shown at all;
// "disabledPopupMenuItems" lists indices of IE's menu commands to remove, and an index takes
// out the engine's items that do what that IE command does (kIeMenuItemActions). Indices
// whose command has no such item, and indices outside 0 to 17, remove nothing. The page's
// script still gets its contextmenu event first, as on any page: the menu is asked for only
// when the script let it come.
//
// Used on the main thread only.
#pragma once

#include <webkit2/webkit2.h>

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include <json/json.h>

#include "engine/browser.h"

namespace duvo3 {

// IE's context kinds, as "disabledPopupMenus" lists them.
enum class IeContextKind : int {
  kDefault = 0,
  kImage = 1,
  kControl = 2,
  kTable = 3,
  kTextSelection = 4,
  kAnchor = 5,
  kUnknown = 6,
  kVerticalScroll = 9,
  kHorizontalScroll = 10,
};

// The IE context kind of what the engine's hit test found (WebKitHitTestResultContext
// flags), the first that applies of: an editable field (a control), an image, a link, a
// selection, media (an embedded control), a scroll bar (the engine does not tell which one:
// the vertical kind); otherwise a table when the node under the pointer lies in one
// (`inTable`, which the view's web process tells), else the document (default).
IeContextKind IeContextKindOf(unsigned hitContext, bool inTable);

// Whether the menu's user data, as the view's web process set it, says that the node under
// the pointer lies in a table; false for a menu without that data.
bool IeMenuHitInTable(WebKitContextMenu* menu);

// An index of "disabledPopupMenuItems" and one engine item that does what IE's command at
// that index does. Only five of IE's eighteen commands have such items: 0 back, 1 forward,
// 6 select all, 7 paste and 11 refresh; the others (the page background and desktop
// commands, shortcuts and favourites, the encoding menu, view source, properties, print and
// the like) have none.
struct IeMenuItemAction {
  int index;
  WebKitContextMenuAction action;
};
inline constexpr IeMenuItemAction kIeMenuItemActions[] = {
    {0, WEBKIT_CONTEXT_MENU_ACTION_GO_BACK},
    {1, WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD},
    {6, WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL},
    {7, WEBKIT_CONTEXT_MENU_ACTION_PASTE},
    {7, WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT},
    {11, WEBKIT_CONTEXT_MENU_ACTION_RELOAD},
};

// The IE page's menu options, read from its record.
struct IeMenuOptions {
  std::vector<int> disabledMenus;
  std::vector<int> disabledItems;
};

// The two arrays of the record; a member that is not an array gives an empty list, an
// element that is not a number is passed over.
IeMenuOptions IeMenuOptionsOf(const Json::Value& record);

// One item of the engine's menu: its stock action, or a separator.
struct IeMenuItem {
  WebKitContextMenuAction action = WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION;
  bool separator = false;
};

// The positions, in ascending order, of the menu items (in menu order) that the options take
// out for a menu of that kind: every item when the kind is disabled; otherwise the items of
// the disabled indices, and then the separators that would lead, end the menu or follow
// another separator.
std::vector<std::size_t> IeMenuRemovals(std::span<const IeMenuItem> items, IeContextKind kind,
                                        const IeMenuOptions& options);

// Cuts the engine's menu in place by the options, for the kind of the hit and of the menu's
// user data; an emptied menu is not shown.
void ApplyIeMenuOptions(WebKitContextMenu* menu, unsigned hitContext, const IeMenuOptions& options);

// The menu of an IE page's view, by the options of the IE page the view shows (read from its
// record at each menu); a view of no IE page keeps the engine's menu.
void ApplyIeContextMenu(const Browser& browser, WebKitContextMenu* menu, unsigned hitContext);

}  // namespace duvo3
