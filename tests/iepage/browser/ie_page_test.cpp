// IE pages in the browser process, on real native windows and views of the test display:
// made and removed by the window's messages in the separate engine context, laid out like
// pages, their url shown from the application folder, and their messages.
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/web_context.h"
#include "host/browser/app_scheme.h"
#include "host/browser/listeners.h"
#include "host/common/app_registry.h"
#include "host/common/browser_identity.h"
#include "host/common/call_semaphore.h"
#include "host/common/peer_messaging.h"
#include "host/common/protocol/iepage_protocol.h"
#include "host/common/protocol/win_protocol.h"
#include "host/common/shared_state.h"
#include "iepage/browser/ie_page_core.h"
#include "iepage/browser/ie_page_executor.h"
#include "lib/base/app_values.h"
#include "lib/base/text.h"
#include "windows/browser/native_window.h"
#include "windows/browser/page_core.h"
#include "windows/browser/posted_events.h"
#include "windows/browser/win_executor.h"
#include "windows/browser/window_views_fixture.h"

namespace duvo3 {
namespace {

// Far above the ids of the views that the tests make.
constexpr int kSender = 9042;

class IePageTest : public WindowViewsTest {
 protected:
  static void SetUpTestSuite() { StartEngine("/tmp/duvo3-iepage-test-XXXXXX"); }

  void SetUp() override {
    WindowViewsTest::SetUp();
    AppName() = "iepage-test-app";
    AppId() = "ie-app";
    OpenSharedState(kSender);
    CreateCallSemaphore(kSender);
    DrainCallSemaphore(kSender);
    InstallIePageOperations();
  }

  // The window message that makes (or, without options, removes) an IE page.
  static void SendWin(WinHost& win, const char* name, const std::string& page,
                      const Json::Value& options = Json::Value()) {
    ObjectMessage message = ObjectMessage::ForWin(name, false, win.name());
    message.Add(page);
    if (!options.isNull()) message.Add(JsonToText(options));
    WinExecutor().Execute(MessageSource{kSender, nullptr}, message);
  }

  static std::shared_ptr<PageHost> MakeIePage(WinHost& win, const std::string& name,
                                              const Json::Value& options) {
    SendWin(win, kWinCreateIEPageMessage, name, options);
    return FindIePage(win.name(), name);
  }

  // Runs the loop until `done` holds or ten seconds pass: the first view of the IE context
  // starts its web process.
  static bool RunLong(const std::function<bool()>& done) {
    for (int i = 0; i < 5 && !RunUntil(done);) ++i;
    return done();
  }

  static Json::Value IeRecord(const std::string& winName, const std::string& name) {
    return RegistryGet(kRegistryKindIePage, name, winName);
  }

  static std::optional<ReplyRule> Run(int sender, const std::string& name, const std::string& page,
                                      std::vector<Json::Value> items = {}, bool wait = false) {
    ObjectMessage message = ObjectMessage::ForIePage(name, wait, page, "w1");
    for (const Json::Value& item : items) message.Add(item);
    return IePageExecutor().Execute(MessageSource{sender, nullptr}, message);
  }
};

// The window's message makes an IE page: a view of the separate context (not the
// application's), drawn at its rectangle over the window's view, kept apart from the window's
// pages, recorded as an "iepage" of type 3 and known to its web process by its identity.
TEST_F(IePageTest, TheWindowMessageMakesAViewOfTheSeparateContextAtItsRectangle) {
  WinHost& win = MakeWin("w1", kFramed);
  std::shared_ptr<PageHost> page = MakeIePage(win, "iep", PageOptionsAt(10, 20, 120, 80, ""));
  ASSERT_TRUE(page);
  EXPECT_EQ(FindPage("w1", "iep"), nullptr);
  EXPECT_EQ(page->kind(), ObjectKind::kIePage);
  WebKitWebContext* context = webkit_web_view_get_context(page->browser()->view());
  EXPECT_EQ(context, WebContext::Get(ContextKind::kSeparate));
  EXPECT_NE(context, WebContext::Get());
  EXPECT_TRUE(RunUntil([&] { return DrawnBand(*page) == Band{10, 20, 120, 80}; }))
      << DrawnBand(*page).x << "," << DrawnBand(*page).y;

  const Json::Value record = IeRecord("w1", "iep");
  EXPECT_EQ(record["type"], 3);
  EXPECT_EQ(record["name"], "iep");
  EXPECT_EQ(record["winName"], "w1");
  EXPECT_EQ(record["browserId"], page->browser()->id());
  EXPECT_EQ(record["width"], 120);
  const std::optional<BrowserIdentity> identity = ReadBrowserIdentity(page->browser()->id());
  ASSERT_TRUE(identity);
  EXPECT_EQ(identity->type, "iepage");
  EXPECT_EQ(identity->name, "iep");
  EXPECT_EQ(identity->pname, "w1");

  EXPECT_FALSE(CreateIePageObject(win, "", JsonToText(PageOptionsAt(0, 0, 10, 10))));
  EXPECT_FALSE(CreateIePageObject(win, "other", ""));
  EXPECT_EQ(FindIePage("w1", "other"), nullptr);
}

// The removal message ends the view and drops the IE page, its record and its listeners; a
// name the window does not have is no failure; the window's end ends its IE pages.
TEST_F(IePageTest, RemovalAndTheWindowsEndEndTheView) {
  WinHost& win = MakeWin("w1", kFramed);
  std::shared_ptr<PageHost> page = MakeIePage(win, "iep", PageOptionsAt(10, 20, 120, 80, ""));
  ASSERT_TRUE(page);
  Listeners().Set(page->address(), "OnPing", kSender, 0);
  SendWin(win, kWinRemoveIEPageMessage, "iep");
  EXPECT_EQ(FindIePage("w1", "iep"), nullptr);
  EXPECT_TRUE(page->browser()->closed());
  EXPECT_TRUE(IeRecord("w1", "iep").isNull());
  EXPECT_FALSE(Listeners().Find(page->address(), "OnPing").exists());
  EXPECT_TRUE(RemoveIePageObject(win, "nothing"));
  EXPECT_FALSE(RemoveIePageObject(win, ""));

  std::shared_ptr<PageHost> second = MakeIePage(win, "second", PageOptionsAt(0, 0, 40, 40, ""));
  ASSERT_TRUE(second);
  RemoveWinObject("w1");
  EXPECT_TRUE(second->browser()->closed());
  EXPECT_TRUE(IeRecord("w1", "second").isNull());
}

// Anchored IE pages follow the window's view as pages do: by the change of its client size,
// so a framed window moves them by exactly the size change.
TEST_F(IePageTest, AnchoredIePagesFollowTheWindowsClientSize) {
  WinHost& win = MakeWin("w1", kFramed);
  Json::Value right = PageOptionsAt(300, 10, 50, 40, "");
  right["anchors"] = ParseJsonText(R"({"akLeft":false,"akTop":true,"akRight":true,"akBottom":false})");
  Json::Value grow = PageOptionsAt(10, 100, 100, 40, "");
  grow["anchors"] = ParseJsonText(R"({"akLeft":true,"akTop":true,"akRight":true,"akBottom":false})");
  std::shared_ptr<PageHost> moving = MakeIePage(win, "right", right);
  std::shared_ptr<PageHost> growing = MakeIePage(win, "grow", grow);
  ASSERT_TRUE(moving && growing);
  ResizeNativeWindow(win.window(), Size{500, 350});
  ASSERT_TRUE(RunUntil([&] { return win.clientRect().width == 500; }));
  EXPECT_TRUE(RunUntil([&] { return DrawnBand(*moving) == Band{400, 10, 50, 40}; }));
  EXPECT_TRUE(RunUntil([&] { return DrawnBand(*growing) == Band{10, 100, 200, 40}; }));
  EXPECT_EQ(IeRecord("w1", "right")["left"], 400);
  EXPECT_EQ(IeRecord("w1", "grow")["width"], 200);
}

// A url written to the IE page names an application file: it is shown as the document of its
// application URL, read from the application folder; a path that leaves the folder shows
// nothing new. The write is recorded either way.
TEST_F(IePageTest, AUrlOfTheApplicationIsShownFromTheApplicationFolderOnly) {
  char folderTemplate[] = "/tmp/duvo3-iepage-app-XXXXXX";
  const std::string root = mkdtemp(folderTemplate);
  ASSERT_EQ(system(("mkdir -p " + root + "/app").c_str()), 0);
  std::ofstream(root + "/app/ie.html") << "<title>inside</title>";
  std::ofstream(root + "/outside.html") << "<title>outside</title>";
  AppSchemeHandlerFactory::Settings settings;
  settings.appFolder = root + "/app/";
  settings.appId = "ie-app";
  AppSchemeFactoryInstance() = std::make_shared<AppSchemeHandlerFactory>(settings);

  WinHost& win = MakeWin("w1", kFramed);
  std::shared_ptr<PageHost> page = MakeIePage(win, "iep", PageOptionsAt(0, 0, 100, 100, "ie.html"));
  ASSERT_TRUE(page);
  auto title = [&] {
    const char* text = webkit_web_view_get_title(page->browser()->view());
    return std::string(text != nullptr ? text : "");
  };
  EXPECT_TRUE(RunLong([&] { return title() == "inside"; })) << title();
  EXPECT_EQ(page->browser()->Url(), "duvo-app://ie-app/ie.html");
  // The completed navigation ran the error script; the page's script runs in its document.
  Run(kSender, kIePageExecuteJavaScriptMessage, "iep",
      {"document.title = typeof window.onerror + ' ' + window.onerror()"});
  EXPECT_TRUE(RunLong([&] { return title() == "function true"; })) << title();

  Json::Value record = IeRecord("w1", "iep");
  record["url"] = "../outside.html";
  Run(kSender, kIePageModifyPropertyMessage, "iep", {"url", JsonToText(record)});
  EXPECT_EQ(IeRecord("w1", "iep")["url"], "../outside.html");
  DrainEvents();
  EXPECT_EQ(title(), "function true");
  EXPECT_EQ(page->browser()->Url(), "duvo-app://ie-app/ie.html");
  AppSchemeFactoryInstance().reset();
  system(("rm -rf " + root).c_str());
}

// The names of the cookies the context's store gives for the URL, read from its manager.
std::string CookieNames(ContextKind kind, const char* url) {
  struct Read {
    bool done = false;
    std::string names;
  } read;
  WebKitCookieManager* manager = webkit_website_data_manager_get_cookie_manager(
      webkit_web_context_get_website_data_manager(WebContext::Get(kind)));
  webkit_cookie_manager_get_cookies(
      manager, url, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* read = static_cast<Read*>(data);
        GList* cookies =
            webkit_cookie_manager_get_cookies_finish(WEBKIT_COOKIE_MANAGER(source), result, nullptr);
        for (GList* item = cookies; item != nullptr; item = item->next) {
          read->names += soup_cookie_get_name(static_cast<SoupCookie*>(item->data));
          read->names += ";";
        }
        g_list_free_full(cookies, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
        read->done = true;
      },
      &read);
  RunUntil([&] { return read.done; });
  return read.names;
}

// The cookie option is stored for the url in the IE context's own store, not the
// application's, before the url is loaded.
TEST_F(IePageTest, TheCookieOptionGoesIntoTheIeContextsOwnStore) {
  constexpr const char* kUrl = "http://127.0.0.1:9/ie-cookie.html";
  WinHost& win = MakeWin("w1", kFramed);
  Json::Value options = PageOptionsAt(0, 0, 40, 40, kUrl);
  options["cookie"] = "iecookie=1; path=/";
  std::shared_ptr<PageHost> page = MakeIePage(win, "iep", options);
  ASSERT_TRUE(page);
  EXPECT_TRUE(RunLong([&] { return page->browser()->Url() == kUrl; })) << page->browser()->Url();
  EXPECT_EQ(CookieNames(ContextKind::kSeparate, kUrl), "iecookie;");
  EXPECT_EQ(CookieNames(ContextKind::kApplication, kUrl), "");
}

// The message table in its order, compared exactly: a lower-case name finds no row; every
// decision ("Continue_" + event) finds the one row of the decisions.
TEST_F(IePageTest, TheMessageTableNamesEveryRowExactly) {
  std::vector<std::string> names;
  for (const ExecutorRow<PageHost>& row : IePageMessageTable()) names.push_back(row.name);
  const std::vector<std::string> expected = {
      "ExecuteJavaScript", "ModifyPageProperty", "BringToFront", "SetFocus",
      "Print",             "GoBack",             "GoForward",    "Reload",
      "ReloadIgnoreCache", "StopLoad",           "AddListener",  "RemoveListener",
      "RaiseEvent",        "Continue_"};
  EXPECT_EQ(names, expected);

  WinHost& win = MakeWin("w1", kFramed);
  ASSERT_TRUE(MakeIePage(win, "iep", PageOptionsAt(0, 0, 40, 40, "")));
  EXPECT_EQ(Run(kSender, "reload", "iep"), std::nullopt);
  EXPECT_EQ(Run(kSender, "Continue_OnBeforeNavigate2", "iep", {"http://x/", true}),
            ReplyRule::kNoReply);
  EXPECT_EQ(Run(kSender, kIePageReloadMessage, "missing"), std::nullopt);
  EXPECT_EQ(Run(kSender, kIePageReloadIgnoreCacheMessage, "iep"), ReplyRule::kNoReply);
}

// The IE page's own document raises its event: the listener of "On" + name gets
// "RaiseEvent_" + name with the values, and the document is answered true. Without a listener,
// or from any other browser than the IE page's view, nothing goes and the answer is false.
TEST_F(IePageTest, ARaisedEventGoesToItsListenerOnlyFromTheIePagesOwnView) {
  WinHost& win = MakeWin("w1", kFramed);
  std::shared_ptr<PageHost> page = MakeIePage(win, "iep", PageOptionsAt(0, 0, 40, 40, ""));
  ASSERT_TRUE(page);
  const int view = page->browser()->id();
  CreateCallSemaphore(view);
  PostedEvents posts;
  posts.Catch();
  auto raise = [&](int sender) {
    ObjectMessage message = ObjectMessage::ForIePage(kIePageRaiseEventMessage, true, "iep", "w1");
    message.Add("Ping");
    message.Add("1");
    message.Add("text");
    EXPECT_EQ(IePageExecutor().Execute(MessageSource{sender, nullptr}, message),
              ReplyRule::kAnsweredNow);
    return TakeCallReply(ReplyBaseKey(*message.Address(), message.name), sender, message);
  };

  EXPECT_EQ(raise(view), false);
  EXPECT_TRUE(posts.posted.empty());

  Run(kSender, kIePageAddListenerMessage, "iep", {"OnPing", 5});
  EXPECT_EQ(raise(kSender), false);
  EXPECT_TRUE(posts.posted.empty());
  EXPECT_EQ(raise(view), true);
  ASSERT_EQ(posts.posted.size(), 1u);
  EXPECT_EQ(posts.posted.front().message.name, "RaiseEvent_Ping");
  Json::Value address(Json::arrayValue);
  for (const char* item : {"iepage", "", "iep", "w1"}) address.append(item);
  address[1] = false;
  EXPECT_EQ(posts.TakeItems(address, kSender, 5), ParseJsonText(R"(["1","text"])"));

  Run(kSender, kIePageRemoveListenerMessage, "iep", {"OnPing"});
  EXPECT_EQ(raise(view), false);
  EXPECT_TRUE(posts.posted.empty());
}

}  // namespace
}  // namespace duvo3
