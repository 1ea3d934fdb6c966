// The context menu of a real IE view: the options come from the IE page's record, as
// createIEPage gave them and as property writes change them.
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/common/app_registry.h"
#include "host/common/app_settings.h"
#include "host/common/protocol/iepage_protocol.h"
#include "iepage/browser/ie_context_menu.h"
#include "iepage/browser/ie_menu_checks.h"
#include "iepage/browser/ie_page_core.h"
#include "iepage/browser/ie_page_executor.h"
#include "lib/base/text.h"
#include "windows/browser/window_views_fixture.h"

namespace duvo3 {
namespace {

// Far above the ids of the views that the tests make.
constexpr int kSender = 9043;

class IeContextMenuViewTest : public WindowViewsTest {
 protected:
  static void SetUpTestSuite() { StartEngine("/tmp/duvo3-iemenu-test-XXXXXX"); }

  void SetUp() override {
    WindowViewsTest::SetUp();
    ProcessSettings().app_name = "iemenu-test-app";
    OpenSharedState(kSender);
    InstallIePageOperations();
  }

  // The stock actions left of a menu of back, forward and reload after the view's rule.
  static std::vector<WebKitContextMenuAction> MenuLeft(const Browser& view, unsigned hit) {
    GRef<WebKitContextMenu> menu = BackForwardReloadMenu();
    ApplyIeContextMenu(view, menu.get(), hit);
    return MenuActions(menu.get());
  }

  // The IE page's property write as its script object sends it: the whole record with the
  // written member.
  static void Write(const std::string& property, const Json::Value& value) {
    Json::Value record = RegistryGet(kRegistryKindIePage, "iep", "w1");
    record[property] = value;
    ObjectMessage message = ObjectMessage::ForIePage(kIePageModifyPropertyMessage, false, "iep", "w1");
    message.Add(property);
    message.Add(JsonToText(record));
    IePageExecutor().Execute(MessageSource{kSender, nullptr}, message);
  }
};

TEST_F(IeContextMenuViewTest, TheMenuFollowsTheOptionsOfTheRecordAsWritesChangeThem) {
  constexpr unsigned kDocument = WEBKIT_HIT_TEST_RESULT_CONTEXT_DOCUMENT;
  constexpr unsigned kLink = kDocument | WEBKIT_HIT_TEST_RESULT_CONTEXT_LINK;
  const std::vector<WebKitContextMenuAction> whole(std::begin(kBackForwardReload), std::end(kBackForwardReload));
  const std::vector<WebKitContextMenuAction> withoutForward = {WEBKIT_CONTEXT_MENU_ACTION_GO_BACK,
                                                               WEBKIT_CONTEXT_MENU_ACTION_RELOAD};
  BrowserWinHost& win = MakeWin("w1", kFramed);
  Json::Value options = PageOptionsAt(10, 20, 120, 80, "");
  options["disabledPopupMenus"] = ParseJsonText("[0]");
  options["disabledPopupMenuItems"] = ParseJsonText("[1]");
  ASSERT_TRUE(CreateIePageObject(win, "iep", JsonToText(options)));
  std::shared_ptr<BrowserPageHost> page = FindIePage("w1", "iep");
  ASSERT_TRUE(page && page->browser());
  const Browser& view = *page->browser();

  EXPECT_EQ(MenuLeft(view, kDocument), std::vector<WebKitContextMenuAction>{});
  EXPECT_EQ(MenuLeft(view, kLink), withoutForward);

  Write("disabledPopupMenus", ParseJsonText("[5]"));
  EXPECT_EQ(MenuLeft(view, kDocument), withoutForward);
  EXPECT_EQ(MenuLeft(view, kLink), std::vector<WebKitContextMenuAction>{});

  Write("disabledPopupMenus", "none");
  Write("disabledPopupMenuItems", ParseJsonText("[]"));
  EXPECT_EQ(MenuLeft(view, kLink), whole);

  // A view of no IE page, and an IE page's view once the page is gone, keep the engine's menu.
  Write("disabledPopupMenus", ParseJsonText("[0]"));
  std::shared_ptr<Browser> kept = page->browser();
  ASSERT_TRUE(RemoveIePageObject(win, "iep"));
  EXPECT_EQ(MenuLeft(*kept, kDocument), whole);
}

}  // namespace
}  // namespace duvo3
