/*
 * Tests the host's input rules. Context menus are built from short words by MakeMenu, passed to
 * ApplyContextMenuRule with TestAction as the maker of host items, and read back by Describe
 * through the same kActionNames table, so host items show as their command number. MnemonicLabel's
 * mapping of "&" to "_" is checked on non-ASCII labels. PreKeyEvent is fed one case's key presses
 * in order against a held-key vector the test owns, and both the outcome of each key and what is
 * held at the end are compared.
 */
#include "host/browser/input_handlers.h"

#include <gtk/gtk.h>
#include <X11/keysym.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace duvo3 {
namespace {

// What a menu holds, one word an item: the engine's items by a short name, the host's by
// their command, separators as "-".
struct ActionName {
  WebKitContextMenuAction action;
  const char* name;
};
// Read both ways: NameOf for reading a menu back and ActionOf for building one, so each word and
// each action appear once.
constexpr ActionName kActionNames[] = {
    {WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, "back"},
    {WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD, "forward"},
    {WEBKIT_CONTEXT_MENU_ACTION_RELOAD, "reload"},
    {WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT, "inspect"},
    {WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK, "open-link"},
    {WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW, "open-link-window"},
    {WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD, "copy-link"},
    {WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW, "open-image-window"},
    {WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD, "copy-image"},
    {WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW, "open-frame-window"},
    {WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW, "open-video-window"},
    {WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW, "open-audio-window"},
    {WEBKIT_CONTEXT_MENU_ACTION_MEDIA_PLAY, "play"},
    {WEBKIT_CONTEXT_MENU_ACTION_COPY, "copy"},
    {WEBKIT_CONTEXT_MENU_ACTION_CUT, "cut"},
    {WEBKIT_CONTEXT_MENU_ACTION_PASTE, "paste"},
};

// An action missing from the table reads as "?", so an unexpected engine item shows up in the
// compared list.
const char* NameOf(WebKitContextMenuAction action) {
  for (const ActionName& row : kActionNames) {
    if (row.action == action) return row.name;
  }
  return "?";
}

// ADD_FAILURE fails the test but goes on, and the no-action item lets the menu still be built and
// compared.
WebKitContextMenuAction ActionOf(const std::string& name) {
  for (const ActionName& row : kActionNames) {
    if (name == row.name) return row.action;
  }
  ADD_FAILURE() << "no action " << name;
  return WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION;
}

GRef<WebKitContextMenu> MakeMenu(const std::vector<std::string>& items) {
  GRef<WebKitContextMenu> menu(webkit_context_menu_new());
  for (const std::string& item : items) {
    webkit_context_menu_append(menu.get(), item == "-"
                                               ? webkit_context_menu_item_new_separator()
                                               : webkit_context_menu_item_new_from_stock_action(
                                                     ActionOf(item)));
  }
  return menu;
}

// Host items carry the custom stock action and are named by their GAction, which TestAction names
// after its command.
std::vector<std::string> Describe(WebKitContextMenu* menu) {
  std::vector<std::string> words;
  for (GList* item = webkit_context_menu_get_items(menu); item != nullptr; item = item->next) {
    auto* entry = WEBKIT_CONTEXT_MENU_ITEM(item->data);
    if (webkit_context_menu_item_is_separator(entry)) {
      words.push_back("-");
    } else if (webkit_context_menu_item_get_stock_action(entry) ==
               WEBKIT_CONTEXT_MENU_ACTION_CUSTOM) {
      words.push_back(g_action_get_name(webkit_context_menu_item_get_gaction(entry)));
    } else {
      words.push_back(NameOf(webkit_context_menu_item_get_stock_action(entry)));
    }
  }
  return words;
}

// The test's actions are named by their command, as the menu is read back.
GRef<GAction> TestAction(int command) {
  return GRef<GAction>(G_ACTION(g_simple_action_new(std::to_string(command).c_str(), nullptr)));
}

class InputHandlersTest : public ::testing::Test {
 protected:
  // Fails the whole suite once when GTK cannot start, before any menu is made.
  static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)); }
};

// Every other context is this page bit plus one more, so the rule must tell a plain page apart
// from a link, image, media, selection or editable field.
constexpr unsigned kPage = WEBKIT_HIT_TEST_RESULT_CONTEXT_DOCUMENT;
constexpr unsigned kLink = kPage | WEBKIT_HIT_TEST_RESULT_CONTEXT_LINK;
constexpr unsigned kImage = kPage | WEBKIT_HIT_TEST_RESULT_CONTEXT_IMAGE;
constexpr unsigned kMedia = kPage | WEBKIT_HIT_TEST_RESULT_CONTEXT_MEDIA;
constexpr unsigned kSelection = kPage | WEBKIT_HIT_TEST_RESULT_CONTEXT_SELECTION;
constexpr unsigned kEditable = kPage | WEBKIT_HIT_TEST_RESULT_CONTEXT_EDITABLE;

// Only a plain page or frame gets the host's three items (at 3, then 6 and 7 or the end);
// the engine's new-window items for bare resources always go; "Inspect Element" only outside
// developer mode; no menu ends in a separator.
TEST_F(InputHandlersTest, ContextMenuRule) {
  struct Case {
    const char* what;
    std::vector<std::string> engine;
    unsigned context;
    bool devMode;
    std::vector<std::string> shown;
  };
  // For the long plain menu, 26501 goes in at index 3, after reload. 26500 and 26502 then take
  // indexes 6 and 7, after copy and cut, and paste, copy-link and play follow them. In shorter
  // menus those two go at the end, and a separator left last when inspect is removed is dropped.
  const Case cases[] = {
      {"plain page", {"back", "forward", "reload"}, kPage, false,
       {"back", "forward", "reload", "26501", "26500", "26502"}},
      {"plain page with inspect outside developer mode",
       {"back", "forward", "reload", "-", "inspect"}, kPage, false,
       {"back", "forward", "reload", "26501", "-", "26500", "26502"}},
      {"plain page in developer mode", {"back", "forward", "reload", "-", "inspect"}, kPage, true,
       {"back", "forward", "reload", "26501", "-", "inspect", "26500", "26502"}},
      {"long plain menu: exact positions",
       {"back", "forward", "reload", "copy", "cut", "paste", "copy-link", "play"}, kPage, false,
       {"back", "forward", "reload", "26501", "copy", "cut", "26500", "26502", "paste",
        "copy-link", "play"}},
      {"plain frame", {"back", "forward", "reload", "open-frame-window"}, kPage, false,
       {"back", "forward", "reload", "26501", "26500", "26502"}},
      {"link", {"open-link", "open-link-window", "copy-link", "-", "inspect"}, kLink, false,
       {"open-link", "open-link-window", "copy-link"}},
      {"link in developer mode", {"open-link", "copy-link", "-", "inspect"}, kLink, true,
       {"open-link", "copy-link", "-", "inspect"}},
      {"image", {"open-image-window", "copy-image"}, kImage, false, {"copy-image"}},
      {"video", {"open-video-window", "play"}, kMedia, false, {"play"}},
      {"audio", {"open-audio-window", "play"}, kMedia, false, {"play"}},
      {"selection", {"copy"}, kSelection, false, {"copy"}},
      {"editable field", {"cut", "copy", "paste"}, kEditable, false, {"cut", "copy", "paste"}},
  };
  for (const Case& c : cases) {
    GRef<WebKitContextMenu> menu = MakeMenu(c.engine);
    ApplyContextMenuRule(menu.get(), c.context, c.devMode, TestAction);
    EXPECT_EQ(Describe(menu.get()), c.shown) << c.what;
  }
}

TEST(MnemonicLabelTest, AmpersandBecomesUnderscore) {
  struct Case {
    const char* label;
    const char* gtk;
  };
  const Case cases[] = {
      {"&重新加载（忽略缓存）", "_重新加载（忽略缓存）"},
      {"&打印成PDF", "_打印成PDF"},
      {"&查找", "_查找"},
      {"", ""},
  };
  // The multibyte text after the ampersand must come through unchanged, and an empty label stays
  // empty.
  for (const Case& c : cases) EXPECT_EQ(MnemonicLabel(c.label), c.gtk) << c.label;
}

// One browser's keys in order; each with what the host makes of it.
struct Press {
  unsigned keysym;
  bool down;
  bool editable;
  KeyOutcome outcome;
};
Press Down(unsigned keysym, KeyOutcome outcome = KeyOutcome::kPass) {
  return {keysym, true, false, outcome};
}
// A release is always expected to pass.
Press Up(unsigned keysym) { return {keysym, false, false, KeyOutcome::kPass}; }
// A key pressed in an editable field is always expected to pass to the page.
Press EditableDown(unsigned keysym) { return {keysym, true, true, KeyOutcome::kPass}; }

TEST(KeyRulesTest, FunctionKeysAndHeldKeys) {
  struct Case {
    const char* what;
    bool devMode;
    std::vector<Press> presses;
    // Key codes still held after the last press, in press order; a letter key is held as its
    // uppercase character, so XK_x is held as 'X'.
    std::vector<std::uint32_t> heldAfter;
  };
  const Case cases[] = {
      {"F12 swallowed outside developer mode", false,
       {Down(XK_F12, KeyOutcome::kSwallow), Up(XK_F12)}, {}},
      {"F12 opens the inspector in developer mode", true,
       {Down(XK_F12, KeyOutcome::kShowInspector), Up(XK_F12)}, {}},
      {"F12 in an editable field goes to the page", false, {EditableDown(XK_F12)}, {}},
      {"Alt+F4 asks for the close and forgets both keys", false,
       {Down(XK_Alt_L), Down(XK_F4, KeyOutcome::kCloseRequest)}, {}},
      {"right Alt counts as Alt", false,
       {Down(XK_Alt_R), Down(XK_F4, KeyOutcome::kCloseRequest)}, {}},
      {"Alt repeating while held", false,
       {Down(XK_Alt_L), Down(XK_Alt_L), Down(XK_Alt_L), Down(XK_F4, KeyOutcome::kCloseRequest)},
       {}},
      {"F4 alone", false, {Down(XK_F4), Up(XK_F4)}, {}},
      {"another key between Alt and F4", false, {Down(XK_Alt_L), Down(XK_x), Down(XK_F4)},
       {kVkAlt, 'X', kVkF4}},
      {"Alt let go before F4", false, {Down(XK_Alt_L), Up(XK_Alt_L), Down(XK_F4)}, {kVkF4}},
      {"Alt typed in an editable field is not tracked", false,
       {EditableDown(XK_Alt_L), Down(XK_F4)}, {kVkF4}},
      {"F4 typed in an editable field is left to the page", false,
       {Down(XK_Alt_L), EditableDown(XK_F4)}, {kVkAlt}},
      {"Ctrl+F4 is no close", false, {Down(XK_Control_L), Down(XK_F4)}, {0x11, kVkF4}},
      {"a second Alt+F4 after the first", false,
       {Down(XK_Alt_L), Down(XK_F4, KeyOutcome::kCloseRequest), Down(XK_Alt_L),
        Down(XK_F4, KeyOutcome::kCloseRequest)},
       {}},
  };
  for (const Case& c : cases) {
    // Fresh for each case and shared by that case's presses, since PreKeyEvent both reads and
    // updates it; only the exact sequence Alt then F4 asks for the close and clears both keys.
    std::vector<std::uint32_t> held;
    for (std::size_t i = 0; i < c.presses.size(); ++i) {
      const Press& press = c.presses[i];
      const KeyEvent event{press.keysym, press.down, press.editable};
      EXPECT_EQ(PreKeyEvent(held, event, c.devMode), press.outcome) << c.what << ", key " << i;
    }
    EXPECT_EQ(held, c.heldAfter) << c.what;
  }
}

}  // namespace
}  // namespace duvo3
