// The host's rules for what a user does in a browser: the context menu it shows and the keys
// it keeps from the page.
#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/browser.h"
#include "lib/script/gobject_ref.h"

namespace duvo3 {

// The host's own context-menu commands.
inline constexpr int kMenuPrintToPdf = 26500;
inline constexpr int kMenuReloadNoCache = 26501;
inline constexpr int kMenuFind = 26502;

struct HostMenuItem {
  int command;
  // "&" marks the mnemonic, as the labels are written.
  const char* label;
  // Where it goes in a plain page's menu, in this order; past the end it is appended.
  int position;
};

inline constexpr HostMenuItem kHostMenuItems[] = {
    {kMenuReloadNoCache, "&重新加载（忽略缓存）", 3},
    {kMenuPrintToPdf, "&打印成PDF", 6},
    {kMenuFind, "&查找", 7},
};

// The engine's items that are never shown: each opens a bare resource (an image, a frame,
// audio or video) in a new window of the engine's own, out of the application's hands.
inline constexpr WebKitContextMenuAction kRemovedMenuActions[] = {
    WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW,
    WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW,
    WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW,
    WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW,
};

// The label as GTK writes a mnemonic ("_" in place of "&").
std::string MnemonicLabel(const char* label);

// The action behind one of the host's items.
using MenuActionFactory = std::function<GRef<GAction>(int command)>;

// Changes the engine's menu in place: the removed items go, "Inspect Element" goes outside
// developer mode, and only for a plain page or frame (nothing of `hitContext` is a link,
// image, media, selection or editable field) the host's items are put in at their positions.
// A trailing separator left behind is dropped.
void ApplyContextMenuRule(WebKitContextMenu* menu, unsigned hitContext, bool devMode,
                          const MenuActionFactory& actions);

// Runs one of the host's commands in the browser; false for any other id.
bool RunMenuCommand(int command, const std::shared_ptr<Browser>& browser);

// The actions of the host's items for a browser, known by its id.
GRef<GAction> MakeMenuAction(int command, int browserId);

// Windows virtual-key codes the key rules speak of.
inline constexpr std::uint32_t kVkAlt = 18;
inline constexpr std::uint32_t kVkF4 = 115;
inline constexpr std::uint32_t kVkF12 = 123;

// The Windows virtual-key code of a key (0 when it has none here).
std::uint32_t VirtualKeyForKeysym(unsigned keysym);

enum class KeyOutcome {
  kPass,           // the page and the engine get the key
  kSwallow,        // nobody gets it
  kShowInspector,  // the developer tools open; the key is consumed
  kCloseRequest,   // Alt+F4: the browser's window is asked to close; the key is consumed
};

// The keys held down in the order they went down (`heldKeys`, Windows codes) are kept up to
// date by every event except those in editable fields, which are left to the page.
KeyOutcome PreKeyEvent(std::vector<std::uint32_t>& heldKeys, const KeyEvent& event,
                       bool devMode);

}  // namespace duvo3
