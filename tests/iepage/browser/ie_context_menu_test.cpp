// The context menu of IE views: which IE context kind a hit test is (with the table its web
// process found or not), which of the engine's items the IE page's "disabledPopupMenus" and
// "disabledPopupMenuItems" take out, and that a real menu of the engine loses exactly those.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "iepage/browser/ie_context_menu.h"
#include "iepage/browser/ie_menu_checks.h"
#include "lib/base/text.h"

namespace duvo3::testing {
namespace {

using Kind = IeContextKind;

TEST(IeContextMenuTest, TheHitTestGivesIesContextKindByPrecedence) {
  struct Case {
    unsigned hit;
    bool inTable;
    Kind kind;
  };
  constexpr unsigned kDocument = WEBKIT_HIT_TEST_RESULT_CONTEXT_DOCUMENT;
  const std::vector<Case> cases = {
      {0, false, Kind::kDefault},
      {kDocument, false, Kind::kDefault},
      {kDocument | WEBKIT_HIT_TEST_RESULT_CONTEXT_LINK, false, Kind::kAnchor},
      {kDocument | WEBKIT_HIT_TEST_RESULT_CONTEXT_IMAGE, false, Kind::kImage},
      // An image inside a link is the image's menu, as in IE.
      {kDocument | WEBKIT_HIT_TEST_RESULT_CONTEXT_IMAGE | WEBKIT_HIT_TEST_RESULT_CONTEXT_LINK, false, Kind::kImage},
      {kDocument | WEBKIT_HIT_TEST_RESULT_CONTEXT_SELECTION, false, Kind::kTextSelection},
      {kDocument | WEBKIT_HIT_TEST_RESULT_CONTEXT_SELECTION | WEBKIT_HIT_TEST_RESULT_CONTEXT_LINK, false, Kind::kAnchor},
      {kDocument | WEBKIT_HIT_TEST_RESULT_CONTEXT_EDITABLE, false, Kind::kControl},
      {kDocument | WEBKIT_HIT_TEST_RESULT_CONTEXT_EDITABLE | WEBKIT_HIT_TEST_RESULT_CONTEXT_SELECTION, false, Kind::kControl},
      {kDocument | WEBKIT_HIT_TEST_RESULT_CONTEXT_MEDIA, false, Kind::kControl},
      {kDocument | WEBKIT_HIT_TEST_RESULT_CONTEXT_SCROLLBAR, false, Kind::kVerticalScroll},
      // A table is the kind of a plain spot inside one; what lies in its cells keeps its own.
      {kDocument, true, Kind::kTable},
      {0, true, Kind::kTable},
      {kDocument | WEBKIT_HIT_TEST_RESULT_CONTEXT_LINK, true, Kind::kAnchor},
      {kDocument | WEBKIT_HIT_TEST_RESULT_CONTEXT_IMAGE, true, Kind::kImage},
      {kDocument | WEBKIT_HIT_TEST_RESULT_CONTEXT_SELECTION, true, Kind::kTextSelection},
      {kDocument | WEBKIT_HIT_TEST_RESULT_CONTEXT_EDITABLE, true, Kind::kControl},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IeContextKindOf(c.hit, c.inTable), c.kind) << c.hit << (c.inTable ? " in a table" : "");
  }
}

TEST(IeContextMenuTest, TheRecordsArraysAreTheOptionsAndAnythingElseIsNone) {
  struct Case {
    const char* record;
    std::vector<int> menus;
    std::vector<int> items;
  };
  const std::vector<Case> cases = {
      {R"({"disabledPopupMenus":[0,5],"disabledPopupMenuItems":[7,0,18]})", {0, 5}, {7, 0, 18}},
      {R"({"name":"ie"})", {}, {}},
      {R"({"disabledPopupMenus":1,"disabledPopupMenuItems":"0"})", {}, {}},
      {R"({"disabledPopupMenus":[1,"2",null,3.0],"disabledPopupMenuItems":[true,-1]})", {1, 3}, {-1}},
      {"null", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    const IeMenuOptions options = IeMenuOptionsOf(ParseJsonText(c.record));
    EXPECT_EQ(options.disabledMenus, c.menus);
    EXPECT_EQ(options.disabledItems, c.items);
  }
}

constexpr IeMenuItem kBack{WEBKIT_CONTEXT_MENU_ACTION_GO_BACK};
constexpr IeMenuItem kForward{WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD};
constexpr IeMenuItem kReload{WEBKIT_CONTEXT_MENU_ACTION_RELOAD};
constexpr IeMenuItem kCopy{WEBKIT_CONTEXT_MENU_ACTION_COPY};
constexpr IeMenuItem kPaste{WEBKIT_CONTEXT_MENU_ACTION_PASTE};
constexpr IeMenuItem kPastePlain{WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT};
constexpr IeMenuItem kSelectAll{WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL};
constexpr IeMenuItem kOpenLink{WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK};
constexpr IeMenuItem kSeparator{WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION, true};

TEST(IeContextMenuTest, DisabledKindsEmptyTheMenuAndDisabledIndicesTakeOutTheirItems) {
  struct Case {
    const char* what;
    std::vector<IeMenuItem> items;
    Kind kind;
    IeMenuOptions options;
    std::vector<std::size_t> removed;
  };
  const std::vector<IeMenuItem> page = {kBack, kForward, kReload};
  const std::vector<IeMenuItem> field = {kCopy, kPaste, kPastePlain, kSeparator, kSelectAll};
  const std::vector<Case> cases = {
      {"no options", page, Kind::kDefault, {}, {}},
      {"the default kind disabled", page, Kind::kDefault, {{0}, {}}, {0, 1, 2}},
      {"another kind disabled", page, Kind::kDefault, {{5, 4}, {0}}, {0}},
      {"the anchor kind disabled", {kOpenLink, kSeparator, kCopy}, Kind::kAnchor, {{5}, {}}, {0, 1, 2}},
      {"back and forward", page, Kind::kDefault, {{}, {1, 0}}, {0, 1}},
      {"paste takes both pastes", field, Kind::kControl, {{}, {7}}, {1, 2}},
      {"select all, then a trailing separator", field, Kind::kControl, {{}, {6}}, {3, 4}},
      {"copy, paste and the separator before select all", field, Kind::kControl, {{}, {7, 6, 0}}, {1, 2, 3, 4}},
      {"refresh", page, Kind::kDefault, {{}, {11}}, {2}},
      {"indices without an item and out of range", page, Kind::kDefault, {{}, {2, 5, 8, 10, 12, 14, 17, 18, -1, 99}}, {}},
      {"a leading separator left alone", {kBack, kSeparator, kReload}, Kind::kDefault, {{}, {0}}, {0, 1}},
      {"two separators in a row", {kCopy, kSeparator, kBack, kSeparator, kReload}, Kind::kDefault, {{}, {0}}, {2, 3}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IeMenuRemovals(c.items, c.kind, c.options), c.removed) << c.what;
  }
}

// The user data an IE view's web process gives a menu: a dictionary with the boolean
// "inTable"; null when it gave none.
GVariant* HitData(const char* text) {
  return text == nullptr ? nullptr : g_variant_parse(nullptr, text, nullptr, nullptr, nullptr);
}

// The engine's own menu object, made of stock items as a view proposes them, with the user
// data its web process gave it.
TEST(IeContextMenuTest, TheEnginesMenuLosesTheItemsInPlace) {
  struct Case {
    unsigned hit;
    const char* data;
    IeMenuOptions options;
    std::vector<WebKitContextMenuAction> left;
  };
  const std::vector<WebKitContextMenuAction> whole = {
      WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD, WEBKIT_CONTEXT_MENU_ACTION_RELOAD};
  constexpr unsigned kDocument = WEBKIT_HIT_TEST_RESULT_CONTEXT_DOCUMENT;
  const std::vector<Case> cases = {
      {kDocument, nullptr, {{4}, {0}}, {WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD, WEBKIT_CONTEXT_MENU_ACTION_RELOAD}},
      {WEBKIT_HIT_TEST_RESULT_CONTEXT_SELECTION, nullptr, {{4}, {}}, {}},
      {kDocument, nullptr, {{}, {}}, whole},
      {kDocument, nullptr, {{}, {11}}, {WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD}},
      // The table kind comes of the web process's word alone.
      {kDocument, "{'inTable': <true>}", {{3}, {}}, {}},
      {kDocument, "{'inTable': <true>}", {{0}, {}}, whole},
      {kDocument, "{'inTable': <false>}", {{3}, {}}, whole},
      {kDocument, "{'inTable': <false>}", {{0}, {}}, {}},
      {kDocument, nullptr, {{3}, {}}, whole},
      // Data of another shape says nothing of a table.
      {kDocument, "{'inTable': <1>}", {{3}, {}}, whole},
      {kDocument, "true", {{3}, {}}, whole},
      {kDocument, "{'other': <true>}", {{3}, {}}, whole},
      // A link in a table is a link's menu.
      {kDocument | WEBKIT_HIT_TEST_RESULT_CONTEXT_LINK, "{'inTable': <true>}", {{3}, {}}, whole},
  };
  for (const Case& c : cases) {
    GRef<WebKitContextMenu> menu = BackForwardReloadMenu();
    if (GVariant* data = HitData(c.data)) webkit_context_menu_set_user_data(menu.get(), data);
    ApplyIeMenuOptions(menu.get(), c.hit, c.options);
    EXPECT_EQ(MenuActions(menu.get()), c.left) << c.hit << " " << (c.data ? c.data : "no data");
  }
}

}  // namespace
}  // namespace duvo3::testing
