/*
 * Implements the host's context-menu and keyboard rules. ApplyContextMenuRule edits the engine's
 * menu in place: it strips forbidden stock actions, inserts host items built by the caller's
 * factory, then drops a trailing separator. Actions made by MakeMenuAction come back through
 * OnMenuActionActivated, which parses the command number out of the action name and runs
 * RunMenuCommand on the browser found by the id bound at creation. PreKeyEvent maps GDK keysyms to
 * Windows virtual-key codes and keeps the caller's held-key list in press order to catch F12 and
 * Alt+F4.
 */
#include "host/browser/input_handlers.h"

#include <gdk/gdkkeysyms.h>

#include <algorithm>

#include "host/browser/pdf_saver.h"
#include "lib/base/callback_guard.h"
#include "platform/xwindows/x_input.h"

namespace duvo3 {

namespace {

// A link, image, media, selection or editable field under the pointer: the engine's menu for
// it is left without the host's items.
inline constexpr unsigned kNotPlainContext =
    WEBKIT_HIT_TEST_RESULT_CONTEXT_LINK | WEBKIT_HIT_TEST_RESULT_CONTEXT_IMAGE |
    WEBKIT_HIT_TEST_RESULT_CONTEXT_MEDIA | WEBKIT_HIT_TEST_RESULT_CONTEXT_EDITABLE |
    WEBKIT_HIT_TEST_RESULT_CONTEXT_SELECTION;

// Action names are this prefix plus the decimal command, e.g. "duvo3-menu-26500" for print to PDF;
// OnMenuActionActivated parses the number back out.
inline constexpr const char* kMenuActionPrefix = "duvo3-menu-";

// Key-down events of a Windows key name the key in general, not its left or right copy.
struct GeneralKeyRow {
  unsigned keysym;
  std::uint32_t virtualKey;
};
// These are checked before the code search, so Alt_R yields kVkAlt (18) rather than a
// side-specific code; 0x10 and 0x11 are the general Shift and Control codes.
constexpr GeneralKeyRow kGeneralKeys[] = {
    {GDK_KEY_Alt_R, kVkAlt},  {GDK_KEY_Meta_L, kVkAlt},  {GDK_KEY_Meta_R, kVkAlt},
    {GDK_KEY_Shift_R, 0x10},  {GDK_KEY_Control_R, 0x11},
};
// Upper bound of the reverse search in VirtualKeyForKeysym; no code above it is ever returned.
inline constexpr std::uint32_t kLastVirtualKey = 0xFE;

void RemoveActions(WebKitContextMenu* menu, bool devMode) {
  // Iterates a copy because webkit_context_menu_remove changes the menu's own list during the
  // loop; g_list_free then frees only the copy's nodes, not the items.
  GList* items = g_list_copy(webkit_context_menu_get_items(menu));
  for (GList* item = items; item != nullptr; item = item->next) {
    auto* entry = WEBKIT_CONTEXT_MENU_ITEM(item->data);
    const WebKitContextMenuAction action = webkit_context_menu_item_get_stock_action(entry);
    const bool removed =
        std::find(std::begin(kRemovedMenuActions), std::end(kRemovedMenuActions), action) !=
            std::end(kRemovedMenuActions) ||
        (!devMode && action == WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT);
    if (removed) webkit_context_menu_remove(menu, entry);
  }
  g_list_free(items);
}

void DropTrailingSeparator(WebKitContextMenu* menu) {
  const guint count = webkit_context_menu_get_n_items(menu);
  // An empty menu has no last item, and count - 1 would wrap to the largest guint.
  if (count == 0) return;
  WebKitContextMenuItem* last = webkit_context_menu_get_item_at_position(menu, count - 1);
  if (webkit_context_menu_item_is_separator(last)) webkit_context_menu_remove(menu, last);
}

// browserId is the int packed with GINT_TO_POINTER in MakeMenuAction; the browser is looked up on
// each activation, and RunMenuCommand returns false if that lookup gives null.
void OnMenuActionActivated(GSimpleAction* action, GVariant*, gpointer browserId) {
  GuardCallback("OnContextMenuCommand", [&] {
    const gchar* name = g_action_get_name(G_ACTION(action));
    const std::string prefix = kMenuActionPrefix;
    // rfind(prefix, 0) is a starts-with test; names without the prefix are ignored.
    if (name == nullptr || std::string(name).rfind(prefix, 0) != 0) return;
    // The suffix "26501", for example, gives kMenuReloadNoCache.
    const int command = std::stoi(std::string(name).substr(prefix.size()));
    RunMenuCommand(command, Browser::FromId(GPOINTER_TO_INT(browserId)));
  });
}

}  // namespace

std::string MnemonicLabel(const char* label) {
  std::string text = label != nullptr ? label : "";
  // Every '&' becomes '_', e.g. "&查找" becomes "_查找"; a literal '&' cannot be kept.
  std::replace(text.begin(), text.end(), '&', '_');
  return text;
}

void ApplyContextMenuRule(WebKitContextMenu* menu, unsigned hitContext, bool devMode,
                          const MenuActionFactory& actions) {
  RemoveActions(menu, devMode);
  // Host items go in only when no bit of kNotPlainContext is set, e.g. a hit on plain page text or
  // background.
  if ((hitContext & kNotPlainContext) == 0) {
    for (const HostMenuItem& host : kHostMenuItems) {
      // A null action from the factory skips that item; the others keep their fixed positions.
      GRef<GAction> action = actions(host.command);
      if (!action) continue;
      const std::string label = MnemonicLabel(host.label);
      // Positions apply in table order to the menu as it stands after each insert, so 6 and 7
      // count the host items already inserted.
      webkit_context_menu_insert(
          menu, webkit_context_menu_item_new_from_gaction(action.get(), label.c_str(), nullptr),
          host.position);
    }
  }
  // Runs even when nothing was inserted, because removing stock actions can leave a separator
  // last.
  DropTrailingSeparator(menu);
}

bool RunMenuCommand(int command, const std::shared_ptr<Browser>& browser) {
  if (!browser) return false;
  switch (command) {
    case kMenuPrintToPdf:
      std::make_shared<PdfSaveCallback>(browser)->SaveAsPdf();
      return true;
    case kMenuReloadNoCache:
      browser->ReloadIgnoreCache();
      return true;
    case kMenuFind:
      browser->StartFind();
      return true;
    default:
      return false;
  }
}

GRef<GAction> MakeMenuAction(int command, int browserId) {
  const std::string name = kMenuActionPrefix + std::to_string(command);
  GSimpleAction* action = g_simple_action_new(name.c_str(), nullptr);
  g_signal_connect(action, "activate", G_CALLBACK(OnMenuActionActivated),
                   GINT_TO_POINTER(browserId));
  return GRef<GAction>(G_ACTION(action));
}

std::uint32_t VirtualKeyForKeysym(unsigned keysym) {
  // Keysym 0 means no key and is never searched for.
  if (keysym == 0) return 0;
  for (const GeneralKeyRow& row : kGeneralKeys) {
    if (row.keysym == keysym) return row.virtualKey;
  }
  // The lowest code wins: the general Alt, Shift and Control before their left copies.
  for (std::uint32_t code = 1; code <= kLastVirtualKey; ++code) {
    // At most 254 reverse lookups for a keysym with no code.
    if (KeysymForVirtualKey(code) == keysym) return code;
  }
  return 0;
}

KeyOutcome PreKeyEvent(std::vector<std::uint32_t>& heldKeys, const KeyEvent& event,
                       bool devMode) {
  // Keys pressed in editable fields never enter heldKeys, so they cannot trigger F12 or Alt+F4.
  if (event.inEditable) return KeyOutcome::kPass;
  const std::uint32_t code = VirtualKeyForKeysym(event.keysym);
  // Removing any earlier entry first means a repeated key-down moves the key to the end instead of
  // duplicating it, and a key-up removes it; keys with no code all share 0.
  auto same = std::find(heldKeys.begin(), heldKeys.end(), code);
  if (same != heldKeys.end()) heldKeys.erase(same);
  if (!event.keyDown) return KeyOutcome::kPass;
  heldKeys.push_back(code);
  // F12 is consumed either way; only developer mode opens the inspector.
  if (code == kVkF12) return devMode ? KeyOutcome::kShowInspector : KeyOutcome::kSwallow;
  // Alt must be the key pressed just before F4: after Alt then F4, heldKeys ends [..., 18, 115],
  // both are dropped and a close is requested; Alt, Shift, F4 does not match.
  if (code == kVkF4 && heldKeys.size() >= 2 && heldKeys[heldKeys.size() - 2] == kVkAlt) {
    heldKeys.resize(heldKeys.size() - 2);
    return KeyOutcome::kCloseRequest;
  }
  return KeyOutcome::kPass;
}

}  // namespace duvo3
