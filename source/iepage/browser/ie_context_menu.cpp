/*
 * Cuts the engine's context menu of an IE view by the options in the IE page's record.
 * ApplyIeContextMenu looks up the record of the page the browser shows, IeMenuOptionsOf reads its
 * two index lists, and ApplyIeMenuOptions copies the menu's items, classifies the hit with
 * IeContextKindOf and IeMenuHitInTable, and removes the positions that IeMenuRemovals returns.
 * IeMenuRemovals works only on the copied actions and separator flags and touches no engine
 * object. The record is read again at every menu, so changed options apply from the next menu on.
 */
#include "iepage/browser/ie_context_menu.h"

#include <algorithm>
#include <optional>

#include "host/common/app_registry.h"
#include "host/common/shared_state.h"
#include "iepage/browser/ie_page_events.h"
#include "iepage/common/ie_menu_hit.h"
#include "windows/browser/page_host.h"
#include "windows/browser/win_host.h"

namespace duvo3 {

namespace {

// The first kind whose flags the hit test has wins.
struct HitKindRow {
  unsigned flags;
  IeContextKind kind;
};
// Row order decides mixed hits: a link around an image (IMAGE and LINK set) gives kImage, and a
// selected link gives kAnchor. Both EDITABLE and MEDIA map to kControl.
constexpr HitKindRow kHitKinds[] = {
    {WEBKIT_HIT_TEST_RESULT_CONTEXT_EDITABLE, IeContextKind::kControl},
    {WEBKIT_HIT_TEST_RESULT_CONTEXT_IMAGE, IeContextKind::kImage},
    {WEBKIT_HIT_TEST_RESULT_CONTEXT_LINK, IeContextKind::kAnchor},
    {WEBKIT_HIT_TEST_RESULT_CONTEXT_SELECTION, IeContextKind::kTextSelection},
    {WEBKIT_HIT_TEST_RESULT_CONTEXT_MEDIA, IeContextKind::kControl},
    {WEBKIT_HIT_TEST_RESULT_CONTEXT_SCROLLBAR, IeContextKind::kVerticalScroll},
};

constexpr const char* kDisabledMenusMember = "disabledPopupMenus";
constexpr const char* kDisabledItemsMember = "disabledPopupMenuItems";

std::vector<int> IntList(const Json::Value& value) {
  std::vector<int> list;
  if (!value.isArray()) return list;
  for (const Json::Value& element : value) {
    // Order and duplicates are kept; Contains only tests membership, so a repeated index is
    // harmless.
    if (element.isNumeric()) list.push_back(element.asInt());
  }
  return list;
}

bool Contains(const std::vector<int>& list, int value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// Every row is checked rather than the first match per index, because one index can cover several
// actions: 7 covers both paste and paste as plain text.
bool RemovedByIndex(WebKitContextMenuAction action, const std::vector<int>& disabledItems) {
  for (const IeMenuItemAction& row : kIeMenuItemActions) {
    if (row.action == action && Contains(disabledItems, row.index)) return true;
  }
  return false;
}

// The record of the IE page that the browser shows; null when it shows none.
Json::Value IePageRecordOf(const Browser& browser) {
  const std::shared_ptr<BrowserPageHost> page = IePageOf(browser);
  // An empty Json::Value is not an object, so ApplyIeContextMenu leaves the engine's menu as it
  // is.
  if (!page) return Json::Value();
  return RegistryGet(kRegistryKindIePage, page->name(), page->winName());
}

}  // namespace

IeContextKind IeContextKindOf(unsigned hitContext, bool inTable) {
  for (const HitKindRow& row : kHitKinds) {
    if ((hitContext & row.flags) != 0) return row.kind;
  }
  // Reached only when no flag of the table is set, e.g. a hit context of zero.
  return inTable ? IeContextKind::kTable : IeContextKind::kDefault;
}

bool IeMenuHitInTable(WebKitContextMenu* menu) {
  GVariant* data = webkit_context_menu_get_user_data(menu);
  if (data == nullptr || !g_variant_is_of_type(data, G_VARIANT_TYPE_VARDICT)) return false;
  GVariant* inTable = g_variant_lookup_value(data, kIeMenuHitInTable, G_VARIANT_TYPE_BOOLEAN);
  if (inTable == nullptr) return false;
  const bool found = g_variant_get_boolean(inTable) != FALSE;
  // g_variant_lookup_value hands back its own reference, which is released once the flag is read.
  g_variant_unref(inTable);
  return found;
}

IeMenuOptions IeMenuOptionsOf(const Json::Value& record) {
  if (!record.isObject()) return {};
  return {IntList(record[kDisabledMenusMember]), IntList(record[kDisabledItemsMember])};
}

std::vector<std::size_t> IeMenuRemovals(std::span<const IeMenuItem> items, IeContextKind kind,
                                        const IeMenuOptions& options) {
  std::vector<std::size_t> removed;
  // The kind is compared by its int value: a record listing 3 (kTable) empties every menu opened
  // inside a table.
  const bool wholeMenu = Contains(options.disabledMenus, static_cast<int>(kind));
  // A separator is kept only once an item follows it, and only after an item.
  bool afterItem = false;
  std::optional<std::size_t> pendingSeparator;
  for (std::size_t position = 0; position < items.size(); ++position) {
    const IeMenuItem& item = items[position];
    // A removed item leaves afterItem unchanged, so a separator that follows only removed items
    // still counts as leading and is dropped.
    if (wholeMenu || (!item.separator && RemovedByIndex(item.action, options.disabledItems))) {
      removed.push_back(position);
    } else if (item.separator) {
      // While a separator is pending, any further one is removed at once, so a run of separators
      // collapses to its first.
      if (!afterItem || pendingSeparator) {
        removed.push_back(position);
      } else {
        pendingSeparator = position;
      }
    } else {
      afterItem = true;
      pendingSeparator.reset();
    }
  }
  if (pendingSeparator) removed.push_back(*pendingSeparator);
  // The pending separator can be pushed after larger positions. For [item, separator, removed
  // item] the list is {2, 1} before sorting and {1, 2} after.
  std::sort(removed.begin(), removed.end());
  return removed;
}

void ApplyIeMenuOptions(WebKitContextMenu* menu, unsigned hitContext, const IeMenuOptions& options) {
  std::vector<WebKitContextMenuItem*> entries;
  std::vector<IeMenuItem> items;
  for (GList* node = webkit_context_menu_get_items(menu); node != nullptr; node = node->next) {
    auto* entry = WEBKIT_CONTEXT_MENU_ITEM(node->data);
    entries.push_back(entry);
    // items is filled in step with entries, so a position in items names the entry at the same
    // position.
    items.push_back({webkit_context_menu_item_get_stock_action(entry),
                     webkit_context_menu_item_is_separator(entry) != FALSE});
  }
  const std::vector<std::size_t> removed =
      IeMenuRemovals(items, IeContextKindOf(hitContext, IeMenuHitInTable(menu)), options);
  // From the end, so the positions still to come stay valid.
  for (auto position = removed.rbegin(); position != removed.rend(); ++position) {
    webkit_context_menu_remove(menu, entries[*position]);
  }
}

void ApplyIeContextMenu(const Browser& browser, WebKitContextMenu* menu, unsigned hitContext) {
  const Json::Value record = IePageRecordOf(browser);
  if (!record.isObject()) return;
  ApplyIeMenuOptions(menu, hitContext, IeMenuOptionsOf(record));
}

}  // namespace duvo3
