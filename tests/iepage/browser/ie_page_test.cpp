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

#include "engine/engine_test_support.h"
#include "engine/local_http_server.h"
#include "engine/web_context.h"
#include "host/browser/app_scheme.h"
#include "host/browser/listeners.h"
#include "host/common/app_registry.h"
#include "host/common/browser_identity.h"
#include "host/browser/app_executor.h"
#include "host/common/call_semaphore.h"
#include "host/common/peer_messaging.h"
#include "host/common/protocol/app_protocol.h"
#include "host/common/protocol/iepage_protocol.h"
#include "host/common/protocol/win_protocol.h"
#include "host/common/reply_store.h"
#include "host/common/shared_state.h"
#include "iepage/browser/ie_event_rules.h"
#include "iepage/browser/ie_page_core.h"
#include "iepage/browser/ie_page_events.h"
#include "iepage/browser/ie_page_executor.h"
#include "host/common/app_settings.h"
#include "host/browser/browser_process.h"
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
    ProcessSettings().app_name = "iepage-test-app";
    ProcessSettings().app_id = "ie-app";
    OpenSharedState(kSender);
    CreateCallSemaphore(kSender);
    DrainCallSemaphore(kSender);
    InstallIePageOperations();
  }

  // The window message that makes (or, without options, removes) an IE page.
  static void SendWin(BrowserWinHost& win, const char* name, const std::string& page,
                      const Json::Value& options = Json::Value()) {
    ObjectMessage message = ObjectMessage::ForWin(name, false, win.name());
    message.Add(page);
    if (!options.isNull()) message.Add(JsonToText(options));
    WinExecutor().Execute(MessageSource{kSender, nullptr}, message);
  }

  static std::shared_ptr<BrowserPageHost> MakeIePage(BrowserWinHost& win, const std::string& name,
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
  BrowserWinHost& win = MakeWin("w1", kFramed);
  std::shared_ptr<BrowserPageHost> page = MakeIePage(win, "iep", PageOptionsAt(10, 20, 120, 80, ""));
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
  BrowserWinHost& win = MakeWin("w1", kFramed);
  std::shared_ptr<BrowserPageHost> page = MakeIePage(win, "iep", PageOptionsAt(10, 20, 120, 80, ""));
  ASSERT_TRUE(page);
  Listeners().Set(page->address(), "OnPing", kSender, 0);
  SendWin(win, kWinRemoveIEPageMessage, "iep");
  EXPECT_EQ(FindIePage("w1", "iep"), nullptr);
  EXPECT_TRUE(page->browser()->closed());
  EXPECT_TRUE(IeRecord("w1", "iep").isNull());
  EXPECT_FALSE(Listeners().Find(page->address(), "OnPing").exists());
  EXPECT_TRUE(RemoveIePageObject(win, "nothing"));
  EXPECT_FALSE(RemoveIePageObject(win, ""));

  std::shared_ptr<BrowserPageHost> second = MakeIePage(win, "second", PageOptionsAt(0, 0, 40, 40, ""));
  ASSERT_TRUE(second);
  RemoveWinObject("w1");
  EXPECT_TRUE(second->browser()->closed());
  EXPECT_TRUE(IeRecord("w1", "second").isNull());
}

// Anchored IE pages follow the window's view as pages do: by the change of its client size,
// so a framed window moves them by exactly the size change.
TEST_F(IePageTest, AnchoredIePagesFollowTheWindowsClientSize) {
  BrowserWinHost& win = MakeWin("w1", kFramed);
  Json::Value right = PageOptionsAt(300, 10, 50, 40, "");
  right["anchors"] = ParseJsonText(R"({"akLeft":false,"akTop":true,"akRight":true,"akBottom":false})");
  Json::Value grow = PageOptionsAt(10, 100, 100, 40, "");
  grow["anchors"] = ParseJsonText(R"({"akLeft":true,"akTop":true,"akRight":true,"akBottom":false})");
  std::shared_ptr<BrowserPageHost> moving = MakeIePage(win, "right", right);
  std::shared_ptr<BrowserPageHost> growing = MakeIePage(win, "grow", grow);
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
  BrowserProcess().scheme_factory = std::make_shared<AppSchemeHandlerFactory>(settings);

  BrowserWinHost& win = MakeWin("w1", kFramed);
  std::shared_ptr<BrowserPageHost> page = MakeIePage(win, "iep", PageOptionsAt(0, 0, 100, 100, "ie.html"));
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
  BrowserProcess().scheme_factory.reset();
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
// application's, before the url is loaded. The url's host is one that no other test's server
// uses: the store outlives the test, and cookies ignore the port.
TEST_F(IePageTest, TheCookieOptionGoesIntoTheIeContextsOwnStore) {
  constexpr const char* kUrl = "http://localhost:9/ie-cookie.html";
  BrowserWinHost& win = MakeWin("w1", kFramed);
  Json::Value options = PageOptionsAt(0, 0, 40, 40, kUrl);
  options["cookie"] = "iecookie=1; path=/";
  std::shared_ptr<BrowserPageHost> page = MakeIePage(win, "iep", options);
  ASSERT_TRUE(page);
  EXPECT_TRUE(RunLong([&] { return page->browser()->Url() == kUrl; })) << page->browser()->Url();
  EXPECT_EQ(CookieNames(ContextKind::kSeparate, kUrl), "iecookie;");
  EXPECT_EQ(CookieNames(ContextKind::kApplication, kUrl), "");
}

// The message table in its order, compared exactly: a lower-case name finds no row; every
// decision ("Continue_" + event) finds the one row of the decisions.
TEST_F(IePageTest, TheMessageTableNamesEveryRowExactly) {
  std::vector<std::string> names;
  for (const ExecutorRow<BrowserPageHost>& row : IePageMessageTable()) names.push_back(row.name);
  const std::vector<std::string> expected = {
      "ExecuteJavaScript", "ModifyPageProperty", "BringToFront", "SetFocus",
      "Print",             "GoBack",             "GoForward",    "Reload",
      "ReloadIgnoreCache", "StopLoad",           "AddListener",  "RemoveListener",
      "RaiseEvent",        "Continue_"};
  EXPECT_EQ(names, expected);

  BrowserWinHost& win = MakeWin("w1", kFramed);
  ASSERT_TRUE(MakeIePage(win, "iep", PageOptionsAt(0, 0, 40, 40, "")));
  EXPECT_EQ(Run(kSender, "reload", "iep"), std::nullopt);
  // Every "Continue_" answer has the one row; without the page's listener it does nothing.
  EXPECT_EQ(Run(kSender, "Continue_OnBeforeNavigate2", "iep", {"http://x/", true}),
            ReplyRule::kNoReply);
  EXPECT_EQ(Run(kSender, "continue_OnBeforeNavigate2", "iep", {"http://x/", true}), std::nullopt);
  EXPECT_EQ(Run(kSender, kIePageReloadMessage, "missing"), std::nullopt);
  EXPECT_EQ(Run(kSender, kIePageReloadIgnoreCacheMessage, "iep"), ReplyRule::kNoReply);
}

// The IE page's own document raises its event: the listener of "On" + name gets the raised
// event with the name and ten texts, and the document is answered true. Without a listener,
// or from any other browser than the IE page's view, nothing goes and the answer is false.
TEST_F(IePageTest, ARaisedEventGoesToItsListenerOnlyFromTheIePagesOwnView) {
  BrowserWinHost& win = MakeWin("w1", kFramed);
  std::shared_ptr<BrowserPageHost> page = MakeIePage(win, "iep", PageOptionsAt(0, 0, 40, 40, ""));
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
    ExpectCallAnswer(sender, message.sequence);
    EXPECT_EQ(IePageExecutor().Execute(MessageSource{sender, nullptr}, message),
              ReplyRule::kAnsweredNow);
    return FiledCallAnswer(sender, message.sequence);
  };

  EXPECT_EQ(raise(view), false);
  EXPECT_TRUE(posts.posted.empty());

  Run(kSender, kIePageAddListenerMessage, "iep", {"OnPing", 5});
  EXPECT_EQ(raise(kSender), false);
  EXPECT_TRUE(posts.posted.empty());
  EXPECT_EQ(raise(view), true);
  ASSERT_EQ(posts.posted.size(), 1u);
  EXPECT_EQ(posts.posted.front().message.name, "Callback_RaisedEvent");
  Json::Value address(Json::arrayValue);
  for (const char* item : {"iepage", "", "iep", "w1"}) address.append(item);
  address[1] = false;
  EXPECT_EQ(posts.TakeItems(address, kSender, 5), ParseJsonText(R"(["Ping","1","text","","","","","","","",""])"));

  Run(kSender, kIePageRemoveListenerMessage, "iep", {"OnPing"});
  EXPECT_EQ(raise(view), false);
  EXPECT_TRUE(posts.posted.empty());
}

// The IE page's events on a page of a local server. The listener is a view of its own (a live
// view: the events of a listener whose view has gone are not sent).
class IePageEventsTest : public IePageTest {
 protected:
  void SetUp() override {
    IePageTest::SetUp();
    win_ = &MakeWin("w1", kFramed);
    page_ = MakeIePage(*win_, "iep", PageOptionsAt(0, 0, 200, 150, ""));
    ASSERT_TRUE(page_);
    listenerView_ = Browser::Create(BrowserOptions{}, std::make_shared<QuietHandler>());
    ASSERT_TRUE(listenerView_);
    listener_ = listenerView_->id();
    posts_.Catch();
  }
  void TearDown() override {
    if (listenerView_) listenerView_->Destroy();
    IePageTest::TearDown();
  }

  void Listen(const std::string& event) {
    Run(listener_, kIePageAddListenerMessage, "iep", {event, 0});
  }
  // The url written to the IE page, as a script writes the property.
  void Show(const std::string& url) {
    Json::Value record = IeRecord("w1", "iep");
    record["url"] = url;
    Run(listener_, kIePageModifyPropertyMessage, "iep", {"url", JsonToText(record)});
  }
  void Answer(const std::string& event, std::vector<Json::Value> items) {
    Run(listener_, std::string(kContinuePrefix) + event, "iep", std::move(items));
  }
  // Waits for the next event the listener is sent and gives its name and items.
  std::pair<std::string, Json::Value> NextEvent() {
    if (!RunLong([&] { return !posts_.posted.empty(); })) return {};
    const PeerDelivery delivery = posts_.posted.front();
    posts_.posted.erase(posts_.posted.begin());
    EXPECT_EQ(delivery.browserId, listener_);
    Json::Value items(Json::arrayValue);
    for (Json::ArrayIndex i = 4; i < delivery.message.arguments.size(); ++i) {
      items.append(delivery.message.arguments[i]);
    }
    EXPECT_EQ(delivery.message.arguments[2], "iep");
    return {delivery.message.name.substr(std::string("Callback_").size()), items};
  }
  std::string Title() const {
    const char* title = webkit_web_view_get_title(page_->browser()->view());
    return title != nullptr ? title : "";
  }
  static Json::Value Items(std::initializer_list<Json::Value> values) {
    Json::Value items(Json::arrayValue);
    for (const Json::Value& value : values) items.append(value);
    return items;
  }

  LocalHttpServer server_;
  std::shared_ptr<Browser> listenerView_;
  BrowserWinHost* win_ = nullptr;
  std::shared_ptr<BrowserPageHost> page_;
  int listener_ = 0;
  PostedEvents posts_;
};

// A held navigation is reported with its URL unchanged (an "http://" in its query does not cut
// it) and made only when the listener answers; a second answer does not make it again. The
// document it shows completes once.
TEST_F(IePageEventsTest, AHeldNavigationGoesOnOnceOnTheAnswer) {
  const std::string path = "/held.html";
  server_.Serve(path, 200, "text/html", "<title>held</title>");
  const std::string url = server_.Url(path) + "?next=http://elsewhere.example/";
  Listen(kIePageEventBeforeNavigate2);
  Listen(kIePageEventDocumentComplete);
  Show(url);
  EXPECT_EQ(NextEvent(), std::make_pair(std::string(kIePageEventBeforeNavigate2), Items({url, true})));
  EXPECT_EQ(server_.Count(path), 0);
  Answer(kIePageEventBeforeNavigate2, {url, true});
  Answer(kIePageEventBeforeNavigate2, {url, true});
  EXPECT_EQ(NextEvent(), std::make_pair(std::string(kIePageEventDocumentComplete), Items({true, url})));
  EXPECT_TRUE(RunLong([&] { return Title() == "held"; })) << Title();
  EXPECT_EQ(server_.Count(path), 1);
  EXPECT_TRUE(posts_.posted.empty());
}

// A form's POST held for the listener is sent, when answered, as the form sent it.
TEST_F(IePageEventsTest, AHeldFormPostArrivesAsAPost) {
  server_.Serve("/form.html", 200, "text/html",
                "<form method=post action=/posted.html><input name=a value=1>"
                "</form><script>document.forms[0].submit()</script>");
  server_.Serve("/posted.html", 200, "text/html", "<title>posted</title>");
  Listen(kIePageEventBeforeNavigate2);
  Show(server_.Url("/form.html"));
  ASSERT_EQ(NextEvent().second, Items({server_.Url("/form.html"), true}));
  Answer(kIePageEventBeforeNavigate2, {server_.Url("/form.html"), true});
  ASSERT_EQ(NextEvent().second, Items({server_.Url("/posted.html"), true}));
  EXPECT_EQ(server_.Count("/posted.html"), 0);
  Answer(kIePageEventBeforeNavigate2, {server_.Url("/posted.html"), true});
  EXPECT_TRUE(RunLong([&] { return Title() == "posted"; })) << Title();
  ASSERT_EQ(server_.Count("/posted.html"), 1);
  EXPECT_EQ(server_.Last("/posted.html").method, "POST");
  EXPECT_EQ(server_.Last("/posted.html").body, "a=1");
}

// An HTTP status of 400 or more is reported and its page held back until the answer shows it,
// without asking the server again; a port nobody listens on is reported in the internet error
// code, and the answer's replay does not report its own failure again, but the next failing
// navigation is reported as usual.
TEST_F(IePageEventsTest, NavigationErrorsReportTheStatusOrTheInternetErrorCode) {
  server_.Serve("/gone.html", 404, "text/html", "<title>gone</title>");
  Listen(kIePageEventNavigateError);
  Listen(kIePageEventDocumentComplete);
  const std::string gone = server_.Url("/gone.html");
  Show(gone);
  EXPECT_EQ(NextEvent(), std::make_pair(std::string(kIePageEventNavigateError), Items({404, gone, true})));
  EXPECT_NE(Title(), "gone");
  Answer(kIePageEventNavigateError, {404, gone, true});
  EXPECT_EQ(NextEvent(), std::make_pair(std::string(kIePageEventDocumentComplete), Items({true, gone})));
  EXPECT_TRUE(RunLong([&] { return Title() == "gone"; })) << Title();
  EXPECT_EQ(server_.Count("/gone.html"), 1);

  const std::string closed = "http://127.0.0.1:" + std::to_string(ClosedPort());
  const std::string refused = closed + "/refused.html";
  Show(refused);
  EXPECT_EQ(NextEvent().second, Items({kIeCannotConnect, refused, true}));
  Answer(kIePageEventNavigateError, {kIeCannotConnect, refused, true});
  const std::string other = closed + "/other.html";
  EXPECT_TRUE(RunLong([&] { return page_->browser()->Url() == refused; }));
  Show(other);
  EXPECT_EQ(NextEvent().second, Items({kIeCannotConnect, other, true}));
  EXPECT_TRUE(posts_.posted.empty());
}
// A page with a frame completes once, with the page's URL; the frame's navigation is reported
// before-navigate like the page's own and goes on by its answer.
TEST_F(IePageEventsTest, AFramedPageCompletesOnce) {
  server_.Serve("/framed.html", 200, "text/html", "<iframe src=/inner.html></iframe>");
  server_.Serve("/inner.html", 200, "text/html", "inner");
  server_.Serve("/next.html", 200, "text/html", "next");
  Listen(kIePageEventBeforeNavigate2);
  Listen(kIePageEventDocumentComplete);
  Show(server_.Url("/framed.html"));
  EXPECT_EQ(NextEvent().second, Items({server_.Url("/framed.html"), true}));
  Answer(kIePageEventBeforeNavigate2, {server_.Url("/framed.html"), true});
  EXPECT_EQ(NextEvent().second, Items({server_.Url("/inner.html"), true}));
  Answer(kIePageEventBeforeNavigate2, {server_.Url("/inner.html"), true});
  EXPECT_EQ(NextEvent(), std::make_pair(std::string(kIePageEventDocumentComplete),
                                        Items({true, server_.Url("/framed.html")})));
  EXPECT_EQ(server_.Count("/inner.html"), 1);
  Run(listener_, kIePageRemoveListenerMessage, "iep", {kIePageEventBeforeNavigate2});
  Show(server_.Url("/next.html"));
  EXPECT_EQ(NextEvent(), std::make_pair(std::string(kIePageEventDocumentComplete),
                                        Items({true, server_.Url("/next.html")})));
}

// Titles and the document's close request are reported; the view stays. A listener whose
// view has gone is sent nothing.
TEST_F(IePageEventsTest, TitlesAndCloseRequestsGoToALiveListener) {
  server_.Serve("/titled.html", 200, "text/html", "<title>first</title>");
  Listen(kIePageEventTitleChange);
  Listen(kIePageEventWindowClosing);
  Show(server_.Url("/titled.html"));
  EXPECT_EQ(NextEvent(), std::make_pair(std::string(kIePageEventTitleChange), Items({"first"})));
  Run(listener_, kIePageExecuteJavaScriptMessage, "iep", {"document.title = 'second'; window.close()"});
  EXPECT_EQ(NextEvent(), std::make_pair(std::string(kIePageEventTitleChange), Items({"second"})));
  EXPECT_EQ(NextEvent(), std::make_pair(std::string(kIePageEventWindowClosing), Items({false})));
  EXPECT_FALSE(page_->browser()->closed());

  listenerView_->Destroy();
  Run(listener_, kIePageExecuteJavaScriptMessage, "iep", {"document.title = 'third'"});
  EXPECT_TRUE(RunLong([&] { return Title() == "third"; })) << Title();
  EXPECT_TRUE(posts_.posted.empty());
}

// The answer to a new window shows its URL in the IE page it names (none when the window has no
// such page) and drops the temporary new-window page, which itself never replays.
TEST_F(IePageEventsTest, ANewWindowsAnswerNavigatesTheNamedPageAndDropsTheTemporaryOne) {
  server_.Serve("/new.html", 200, "text/html", "<title>new</title>");
  const std::string url = server_.Url("/new.html");
  std::shared_ptr<BrowserPageHost> second = MakeIePage(*win_, "second", PageOptionsAt(0, 0, 50, 50, ""));
  ASSERT_TRUE(second && MakeIePage(*win_, "ie_pw_1", PageOptionsAt(0, 0, 50, 50, "")));
  Json::Value temp(Json::objectValue);
  temp["name"] = TempIePageKey();
  temp["data"] = "ie_pw_1";
  RegistryPut(kRegistryKindCustomObj, temp);
  Listen(kIePageEventNewWindow2);

  Answer(kIePageEventNewWindow2, {url, "missing"});
  Answer(kIePageEventNewWindow2, {url, "ie_pw_1"});
  EXPECT_TRUE(FindIePage("w1", "ie_pw_1"));
  Answer(kIePageEventNewWindow2, {url, "second"});
  EXPECT_EQ(FindIePage("w1", "ie_pw_1"), nullptr);
  EXPECT_TRUE(IeRecord("w1", "ie_pw_1").isNull());
  const auto title = [&] {
    const char* text = webkit_web_view_get_title(second->browser()->view());
    return std::string(text != nullptr ? text : "");
  };
  EXPECT_TRUE(RunLong([&] { return title() == "new"; })) << title();
  EXPECT_EQ(server_.Count("/new.html"), 1);
}

// The URLs of the downloads the IE views' context starts; each is cancelled at once, so that
// nothing is written.
struct StartedDownloads {
  StartedDownloads() {
    context = WebContext::Get(ContextKind::kSeparate);
    handler = g_signal_connect(context, "download-started",
                               G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download, gpointer data) {
                                 static_cast<StartedDownloads*>(data)->urls.push_back(
                                     webkit_uri_request_get_uri(webkit_download_get_request(download)));
                                 webkit_download_cancel(download);
                               }),
                               this);
  }
  ~StartedDownloads() { g_signal_handler_disconnect(context, handler); }
  WebKitWebContext* context;
  gulong handler;
  std::vector<std::string> urls;
};

void DetectIeDownloads(bool detect) {
  Json::Value app(Json::objectValue);
  app[kDetectIeFileDownloadMember] = detect;
  RegistryPut(kRegistryKindApp, app);
}

// Once the document has completed, a response the engine would save is reported with the name
// its headers give and the document's cookie (not the HTTP-only one), and held: the answer saves
// it without asking the server again. The application's listener is offered it first; with
// "isDetectIeFileDownload" off the engine saves it as usual and nobody is told.
TEST_F(IePageEventsTest, ADownloadIsReportedWithItsNameAndSavedOnTheAnswer) {
  server_.Serve("/start.html", 200, "text/html", "<script>document.cookie = 'seen=1'</script>",
                {{"Set-Cookie", "secret=2; HttpOnly"}});
  server_.Serve("/report", 200, "application/pdf", "%PDF-1.4",
                {{"Content-Disposition", "attachment; filename=\"Q3 Report.PDF\""}});
  const std::string report = server_.Url("/report");
  StartedDownloads downloads;
  DetectIeDownloads(true);
  Listen(kIePageEventDocumentComplete);
  Listen(kEventGetIEDownload);
  // Held, saved or ignored downloads are no navigation errors.
  Listen(kIePageEventNavigateError);
  Show(server_.Url("/start.html"));
  ASSERT_EQ(NextEvent().first, kIePageEventDocumentComplete);

  Show(report);
  const auto [event, items] = NextEvent();
  EXPECT_EQ(event, kEventGetIEDownload);
  ASSERT_EQ(items.size(), 6u);
  EXPECT_EQ(items[0], report);
  EXPECT_EQ(items[1], "q3report.pdf");
  EXPECT_EQ(items[2], "");
  EXPECT_TRUE(items[3].isString());
  EXPECT_EQ(items[4], "seen=1");
  EXPECT_EQ(items[5], "");
  EXPECT_TRUE(downloads.urls.empty());
  Answer(kEventGetIEDownload, {report});
  EXPECT_TRUE(RunLong([&] { return downloads.urls.size() == 1; }));
  EXPECT_EQ(server_.Count("/report"), 1);
  EXPECT_TRUE(posts_.posted.empty());

  Listeners().Set(ObjectAddress::App(), kEventGetIEDownload, listener_, 0);
  Show(report);
  ASSERT_TRUE(RunLong([&] { return !posts_.posted.empty(); }));
  EXPECT_EQ(posts_.posted.front().message.arguments[0], "app");
  EXPECT_EQ(posts_.posted.front().message.arguments[4], report);
  EXPECT_EQ(posts_.posted.front().message.arguments[5], "q3report.pdf");
  posts_.posted.clear();
  // The application's answer needs no listener of the page's.
  Run(listener_, kIePageRemoveListenerMessage, "iep", {kEventGetIEDownload});
  Answer(kEventGetIEDownload, {report});
  EXPECT_TRUE(RunLong([&] { return downloads.urls.size() == 2; }));
  EXPECT_EQ(server_.Count("/report"), 2);
  Listeners().Remove(ObjectAddress::App(), kEventGetIEDownload);

  DetectIeDownloads(false);
  Listen(kEventGetIEDownload);
  Show(report);
  EXPECT_TRUE(RunLong([&] { return downloads.urls.size() == 3; }));
  EXPECT_TRUE(posts_.posted.empty());
}

}  // namespace
}  // namespace duvo3
