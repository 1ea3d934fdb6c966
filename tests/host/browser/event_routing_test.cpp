/*
 * Checks how engine events for a browser reach their owner. The fixture lists one application
 * browser and one window browser, and a direct peer transport captures in posted_ every message
 * the application's listeners are sent. A window browser's events go instead to a RecordingTarget
 * set for the window kind. Route hands an event over and returns the engine's answer, so tests
 * check both the answer and who heard it. Listeners, navigation records and the browser list are
 * cleared in both SetUp and TearDown, so each test starts from only what it sets.
 */
#include "host/browser/event_routing.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/browser/app_events.h"
#include "host/browser/listeners.h"
#include "host/browser/navigation_records.h"
#include "host/common/local_transports.h"
#include "host/common/shared_state_fixture.h"
#include "host/startup/app_info.h"
#include "host/startup/browser_list.h"
#include "host/common/app_settings.h"
#include "host/browser/browser_process.h"

namespace duvo3 {
namespace {

// SetUp enters the first two ids in the browser list and never enters kUnlisted, so kUnlisted
// stands for a browser the host does not know.
constexpr int kAppBrowser = 31;
constexpr int kWinBrowser = 32;
constexpr int kUnlisted = 39;

// The target of a made-up window kind: what reached it, answered by `cancel`.
class RecordingTarget : public BrowserEventTarget {
 public:
  // Writes one line per known kind. The decision kinds (browse, open from tab, popup, certificate)
  // leave the switch and take `cancel` as their answer. The notices (title, address, placed,
  // resource) return first and leave `taken` as the router set it. Any other kind is ignored.
  void Take(const RoutedBrowser& at, BrowserEvent& event) override {
    const std::string& name = at.entry.name;
    switch (event.kind) {
      case BrowserEventKind::kTitleChange:
        seen.push_back("title " + name + " " + event.Text());
        return;
      case BrowserEventKind::kAddressChange:
        seen.push_back("address " + name + " " + event.Text());
        return;
      case BrowserEventKind::kBeforeBrowse:
        seen.push_back("browse " + event.Get<NavigationRequest>().url);
        break;
      case BrowserEventKind::kNavigationPlaced:
        seen.push_back("told " + event.Get<NavigationRequest>().url);
        return;
      case BrowserEventKind::kOpenUrlFromTab:
        seen.push_back("open from tab " + name + " " + event.Get<PopupRequest>().url);
        break;
      case BrowserEventKind::kBeforePopup:
        seen.push_back("popup " + name + " " + event.Get<PopupRequest>().url);
        break;
      case BrowserEventKind::kCertificateError:
        seen.push_back("certificate " + name + " " + event.Get<CertificateError>().url);
        break;
      case BrowserEventKind::kResourceLoadComplete:
        seen.push_back("resource " + name + " " + event.Get<ResourceLoad>().url);
        return;
      default:
        return;
    }
    // Reached only by the kinds that break, so flipping `cancel` shows whether a decision's answer
    // really came from this target.
    event.taken = cancel;
  }
  // Lines in arrival order, such as "title main W", where the name is the browser entry's name;
  // tests clear it between cases.
  std::vector<std::string> seen;
  // False by default, so a decision the target hears is allowed unless a test sets this.
  bool cancel = false;
};

// The event as the engine hands it over, routed for a browser without a view; the answer.
bool Route(int browserId, BrowserEvent event) {
  // The event is a by-value copy, so whatever the router writes into `taken` is read back from it
  // as the answer.
  RouteEvent(browserId, nullptr, event);
  return event.taken;
}

// An empty answer means neither Continue nor Cancel was called, which the credentials test checks
// for every unanswered case.
class RecordingAuth : public AuthCallback {
 public:
  void Continue(const std::string& user, const std::string& password) override {
    answer = user + ":" + password;
  }
  void Cancel() override { answer = "cancelled"; }
  std::string answer;
};

// A file that was never created reads as an empty string, because nothing can be read through the
// unopened stream's buffer; the console test relies on this when nothing was logged.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class EventRoutingTest : public SharedStateTest {
 protected:
  // The base fixture is set up first. The app name matches the application browser's entry name,
  // which the console log test expects to see in its object label. The transport appends every
  // delivered message to posted_.
  void SetUp() override {
    SharedStateTest::SetUp();
    settings_.app_name = "routing-app";
    BrowserList().clear();
    AddBrowserEntry(kAppBrowser, kBrowserTypeApp, "routing-app", "");
    AddBrowserEntry(kWinBrowser, kBrowserTypeWin, "main", "");
    Listeners().Clear();
    LastNavigations().Clear();
    SetPeerTransport(std::make_shared<DirectTransport>(
        [this](const PeerDelivery& delivery) { posted_.push_back(delivery.message); }));
    OpenSharedState(kAppBrowser);
  }
  void TearDown() override {
    // Removes the window target and the transport, whose lambda holds `this`, so nothing from this
    // test can reach the next test or this destroyed fixture.
    SetBrowserEventTarget(kBrowserTypeWin, nullptr);
    SetPeerTransport(nullptr);
    Listeners().Clear();
    LastNavigations().Clear();
    BrowserList().clear();
    SharedStateTest::TearDown();
  }

  // The test's own browser process context: its manifest settings, lists and proxy.
  BrowserProcessContext browser_process_;
  // Declared after browser_process_, so it is built after it and destroyed before it. For the
  // whole test it makes browser_process_ the context that routing reads and writes, such as
  // app_info.url and the proxy user.
  ScopedBrowserProcess browser_in_use_{browser_process_};
  // Every message delivered through the peer transport, in delivery order.
  std::vector<ObjectMessage> posted_;
};

// Only events with a listener post: kLoadComplete goes to OnLoadEnd, and both kLoadError and
// kFrameLoadError go to OnLoadError.
TEST_F(EventRoutingTest, EventsOfTheApplicationBrowserReachTheApplicationsListeners) {
  Listeners().Set(ObjectAddress::App(), "OnTitleChange", kAppBrowser, 0);
  Listeners().Set(ObjectAddress::App(), "OnFaviconUrlChange", kAppBrowser, 0);
  Listeners().Set(ObjectAddress::App(), "OnLoadEnd", kAppBrowser, 0);
  Listeners().Set(ObjectAddress::App(), "OnLoadError", kAppBrowser, 0);
  Route(kAppBrowser, {BrowserEventKind::kTitleChange, "Hello"});
  Route(kAppBrowser, {BrowserEventKind::kFaviconUrlChange,
                     std::vector<std::string>{"http://h/a.ico", "http://h/b.png"}});
  Route(kAppBrowser, {BrowserEventKind::kLoadComplete, LoadEnd{"http://h/", 200}});
  Route(kAppBrowser, {BrowserEventKind::kLoadError,
                     FailedLoad{LoadError{-102, "ERR_CONNECTION_REFUSED"}, "http://h:1/",
                                "http://h:1/"}});
  // A frame's failure, as no main frame's.
  Route(kAppBrowser, {BrowserEventKind::kFrameLoadError,
                     FailedLoad{LoadError{-102, "ERR_CONNECTION_REFUSED"}, "http://h:2/f",
                                "http://h:2/f"}});
  // Browsers the host did not list, or of a kind without senders, raise nothing.
  Route(kUnlisted, {BrowserEventKind::kTitleChange, "nobody"});
  Route(kWinBrowser, {BrowserEventKind::kTitleChange, "no window senders yet"});
  // Five posts: title, favicon, load end, main-frame error and frame error. The unlisted browser
  // and the window browser add none.
  ASSERT_EQ(posted_.size(), 5u);
  EXPECT_EQ(posted_[0].name, "Callback_OnTitleChange");
  EXPECT_EQ(posted_[0].arguments[2], "Hello");
  // The favicon list arrives as one JSON array text.
  EXPECT_EQ(posted_[1].arguments[2], "[\"http://h/a.ico\",\"http://h/b.png\"]");
  EXPECT_EQ(posted_[2].arguments[2], true);
  EXPECT_EQ(posted_[2].arguments[4], 200);
  // For OnLoadError, arguments[2] tells the main frame's failure (true) from a frame's (false),
  // and arguments[3] holds the error code.
  EXPECT_EQ(posted_[3].arguments[2], true);
  EXPECT_EQ(posted_[3].arguments[3], -102);
  EXPECT_EQ(posted_[4].name, "Callback_OnLoadError");
  EXPECT_EQ(posted_[4].arguments[2], false);
  EXPECT_EQ(posted_[4].arguments[3], -102);
  EXPECT_EQ(posted_[4].arguments[4], "http://h:2/f");
}

TEST_F(EventRoutingTest, AnAddressChangeIsRecordedInTheRegistryAndTheOwnersOptions) {
  Json::Value record(Json::objectValue);
  record["name"] = "routing-app";
  record["version"] = "1.0";
  // The record exists before the change, so the test can show that the change keeps the fields it
  // does not touch.
  ASSERT_TRUE(RegistryPut(kObjectKindApp, record));
  Listeners().Set(ObjectAddress::App(), "OnAddressChange", kAppBrowser, 0);

  Route(kAppBrowser, {BrowserEventKind::kAddressChange, "http://127.0.0.1:9/next.html"});
  Json::Value stored = RegistryGet(kObjectKindApp, "");
  // "url" lands at the root of the document; the rest stays.
  EXPECT_EQ(stored["url"], "http://127.0.0.1:9/next.html");
  EXPECT_EQ(stored["version"], "1.0");
  // The address also updates the process context's app info.
  EXPECT_EQ(browser_process_.app_info.url, "http://127.0.0.1:9/next.html");
  ASSERT_EQ(posted_.size(), 1u);
  EXPECT_EQ(posted_[0].arguments[2], "http://127.0.0.1:9/next.html");

  // A window's browser goes to the window kind's target, after its record.
  auto target = std::make_shared<RecordingTarget>();
  SetBrowserEventTarget(kBrowserTypeWin, target);
  Route(kWinBrowser, {BrowserEventKind::kAddressChange, "http://h/w"});
  Route(kWinBrowser, {BrowserEventKind::kTitleChange, "W"});
  // Both events reach the window kind's target under the entry name "main".
  EXPECT_EQ(target->seen, (std::vector<std::string>{"address main http://h/w", "title main W"}));
  // An unlisted browser changes nothing.
  Route(kUnlisted, {BrowserEventKind::kAddressChange, "http://h/elsewhere"});
  EXPECT_EQ(RegistryGet(kObjectKindApp, "")["url"], "http://127.0.0.1:9/next.html");
  // Still one post: neither the window browser's events nor the unlisted browser's reached the
  // application's listeners.
  EXPECT_EQ(posted_.size(), 1u);
}

// The decisions the engine asks for reach the owner's senders, whose answer is the engine's;
// browsers without an owner with senders (the application's, unlisted ones) decide nothing.
TEST_F(EventRoutingTest, DecisionsOfNewBrowsersCertificatesAndResourcesReachTheOwner) {
  auto target = std::make_shared<RecordingTarget>();
  SetBrowserEventTarget(kBrowserTypeWin, target);
  PopupRequest popup;
  popup.url = "http://h/new";
  CertificateError certificate;
  certificate.url = "https://h/";
  // Each case routes one event kind for a browser id and returns the engine's answer; `seen` is
  // the one line the window target should record.
  struct Case {
    const char* name;
    std::function<bool(int browserId)> route;
    std::string seen;
  };
  const std::vector<Case> cases = {
      {"open from tab",
       [&](int id) { return Route(id, {BrowserEventKind::kOpenUrlFromTab, popup}); },
       "open from tab main http://h/new"},
      {"popup", [&](int id) { return Route(id, {BrowserEventKind::kBeforePopup, popup}); },
       "popup main http://h/new"},
      {"certificate",
       [&](int id) { return Route(id, {BrowserEventKind::kCertificateError, certificate}); },
       "certificate main https://h/"},
      {"resource",
       // A notice decides nothing: "reached" stands for the decision here.
       [&](int id) {
         // A resource notice returns before `taken` is set, so Route's answer cannot show the
         // target's choice. Reporting "reached and cancel set" makes this case comparable with the
         // decision cases.
         const std::size_t before = target->seen.size();
         Route(id, {BrowserEventKind::kResourceLoadComplete, ResourceLoad{"http://h/r.js"}});
         return target->seen.size() > before && target->cancel;
       },
       "resource main http://h/r.js"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both values of `cancel` are tried, so a fixed answer of true or of false cannot pass.
    for (bool decision : {false, true}) {
      target->cancel = decision;
      target->seen.clear();
      EXPECT_EQ(c.route(kWinBrowser), decision);
      EXPECT_EQ(target->seen, std::vector<std::string>{c.seen});
      // The application and unlisted browsers answer false and record nothing: `seen` stays at its
      // one line.
      EXPECT_FALSE(c.route(kAppBrowser));
      EXPECT_FALSE(c.route(kUnlisted));
      EXPECT_EQ(target->seen.size(), 1u);
    }
  }
  // Nothing was posted for any of these routes.
  EXPECT_TRUE(posted_.empty());
}

TEST_F(EventRoutingTest, ACopiedTextIsTheApplicationsProcessMessageUpToItsFirstNul) {
  // The explicit length 12 keeps the NUL at index 7 and the four bytes after it. Without a
  // listener for OnProcessMessage, nothing is posted.
  RouteCopyData(std::string("[\"--x\"]\0junk", 12));
  EXPECT_TRUE(posted_.empty());
  Listeners().Set(ObjectAddress::App(), "OnProcessMessage", kAppBrowser, 0);
  RouteCopyData(std::string("[\"--x\"]\0junk", 12));
  ASSERT_EQ(posted_.size(), 1u);
  EXPECT_EQ(posted_[0].name, "Callback_OnProcessMessage");
  // Only the seven characters before the NUL are passed on.
  EXPECT_EQ(posted_[0].arguments[2], "[\"--x\"]");
}

TEST_F(EventRoutingTest, OnlyPagesFromOutsideTheApplicationTakeTheOwnersZoom) {
  // Both the app-scheme page and the outside page whose query holds an app-scheme address keep
  // their own zoom. The local page and the scheme followed by a single slash take the owner's
  // zoom.
  EXPECT_FALSE(TakesOwnerZoom("duvo-app://demo/index.html"));
  EXPECT_FALSE(TakesOwnerZoom("http://h/?back=duvo-app://demo/"));
  EXPECT_TRUE(TakesOwnerZoom("http://127.0.0.1:8000/"));
  EXPECT_TRUE(TakesOwnerZoom("duvo-app:/demo"));
}

TEST_F(EventRoutingTest, NavigationsAreRecordedPerBrowserAndTheDevToolsPageIsRefused) {
  auto target = std::make_shared<RecordingTarget>();
  // Every decision the target hears is answered with cancel, so a false answer means the target
  // was not asked.
  target->cancel = true;
  SetBrowserEventTarget(kBrowserTypeWin, target);

  NavigationRequest post;
  post.url = "http://h/form";
  post.method = "POST";
  post.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
  post.postData = "a=1";
  // The application browser never cancels; a window's senders decide for it.
  EXPECT_FALSE(Route(kAppBrowser, {BrowserEventKind::kBeforeBrowse, post}));
  EXPECT_TRUE(Route(kWinBrowser, {BrowserEventKind::kBeforeBrowse, post}));
  EXPECT_EQ(target->seen, std::vector<std::string>{"browse http://h/form"});

  NavigationRequest get;
  get.url = "http://h/next";
  get.method = "GET";
  EXPECT_FALSE(Route(kAppBrowser, {BrowserEventKind::kBeforeBrowse, get}));
  // The GET replaces the method and headers in the application browser's record, while the body
  // recorded with the earlier POST stays.
  NavigationRecord app = LastNavigations().Find(kAppBrowser);
  EXPECT_EQ(app.method, "GET");
  EXPECT_TRUE(app.headers.empty());
  ASSERT_TRUE(app.postData);
  EXPECT_EQ(*app.postData, "a=1");
  EXPECT_EQ(LastNavigations().Find(kWinBrowser).method, "POST");
  // Unlisted browsers are recorded too.
  EXPECT_FALSE(Route(kUnlisted, {BrowserEventKind::kBeforeBrowse, get}));
  EXPECT_EQ(LastNavigations().Find(kUnlisted).method, "GET");

  NavigationRequest tools;
  tools.url = kDevToolsFrontEndUrl;
  tools.method = "GET";
  ProcessSettings().dev_mode = false;
  // Outside developer mode the front-end page never reaches the target, so the answer is false
  // despite `cancel`, and the window's record keeps the POST.
  EXPECT_FALSE(Route(kWinBrowser, {BrowserEventKind::kBeforeBrowse, tools}));
  // Nor is it told once its frame shows.
  Route(kWinBrowser, {BrowserEventKind::kNavigationPlaced, tools});
  EXPECT_EQ(target->seen.size(), 1u);
  EXPECT_EQ(LastNavigations().Find(kWinBrowser).method, "POST");
  ProcessSettings().dev_mode = true;
  Route(kWinBrowser, {BrowserEventKind::kBeforeBrowse, tools});
  Route(kWinBrowser, {BrowserEventKind::kNavigationPlaced, tools});
  // In developer mode the target hears both the browse and the placed notice.
  EXPECT_EQ(target->seen, (std::vector<std::string>{"browse http://h/form", "browse " + std::string(kDevToolsFrontEndUrl),
                                                    "told " + std::string(kDevToolsFrontEndUrl)}));
}

// A popup of the developer tools' front end is cancelled in developer mode before any owner
// hears of it, from any browser; outside developer mode it is routed as any popup.
TEST_F(EventRoutingTest, TheDeveloperToolsPopupIsCancelledInDeveloperMode) {
  auto target = std::make_shared<RecordingTarget>();
  SetBrowserEventTarget(kBrowserTypeWin, target);
  PopupRequest tools;
  tools.url = kDevToolsFrontEndUrl;
  // In developer mode every browser's request answers cancelled and no target hears it. Outside
  // it, only the window browser's target hears it, and the answer is its own.
  struct Case {
    bool devMode;
    int browserId;
    bool cancelled;
    std::size_t heard;
  } cases[] = {
      {true, kWinBrowser, true, 0},
      {true, kAppBrowser, true, 0},
      {true, kUnlisted, true, 0},
      {false, kWinBrowser, false, 1},
      {false, kAppBrowser, false, 0},
      {false, kUnlisted, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.browserId) + (c.devMode ? " dev" : ""));
    settings_.dev_mode = c.devMode;
    // With `cancel` false, a true answer can only come from the developer-mode rule.
    target->cancel = false;
    target->seen.clear();
    EXPECT_EQ(Route(c.browserId, {BrowserEventKind::kBeforePopup, tools}), c.cancelled);
    EXPECT_EQ(target->seen.size(), c.heard);
  }
}

TEST_F(EventRoutingTest, OnlyProxyChallengesGetTheConfiguredCredentials) {
  // Only the first case has a proxy challenge, a user name, the basic scheme and no retry.
  // Changing any one of these makes the handler return false without calling the callback.
  struct Case {
    const char* user;
    bool isProxy;
    const char* scheme;
    bool answered;
    bool isRetry = false;
  };
  for (const Case& c : {Case{"alice", true, "basic", true}, Case{"alice", false, "basic", false},
                        Case{"", true, "basic", false}, Case{"alice", true, "duvo-app", false},
                        Case{"alice", true, "basic", false, true}}) {
    SCOPED_TRACE(std::string(c.user) + " " + c.scheme + (c.isProxy ? " proxy" : " server"));
    browser_process_.proxy_user_name = c.user;
    browser_process_.proxy_password = "s3cret";
    AuthChallenge challenge;
    challenge.isProxy = c.isProxy;
    challenge.isRetry = c.isRetry;
    challenge.scheme = c.scheme;
    auto callback = std::make_shared<RecordingAuth>();
    EXPECT_EQ(HandleAuthCredentials(challenge, callback), c.answered);
    EXPECT_EQ(callback->answer, c.answered ? "alice:s3cret" : "");
  }
}

TEST_F(EventRoutingTest, ConsoleMessagesReachTheApplicationLogOnlyInDeveloperMode) {
  // The pid in the name keeps test processes running at once from sharing a log; removing the file
  // first makes an absent file mean nothing was written.
  settings_.logs.app_log_path = "/tmp/duvo3-routing-test-" + std::to_string(getpid()) + ".log";
  std::remove(settings_.logs.app_log_path.c_str());

  settings_.dev_mode = false;
  // The handler returns false in every case; only the log shows the developer-mode rule.
  EXPECT_FALSE(HandleConsoleMessage(kAppBrowser, 2, "hidden", "duvo-app://x/a.js", 3));
  EXPECT_EQ(ReadFile(settings_.logs.app_log_path), "");

  settings_.dev_mode = true;
  EXPECT_FALSE(HandleConsoleMessage(kAppBrowser, 4, "shown", "duvo-app://x/a.js", 7));
  EXPECT_FALSE(HandleConsoleMessage(kUnlisted, 2, "stranger", "http://h/b.js", 1));
  const std::string log = ReadFile(settings_.logs.app_log_path);
  EXPECT_EQ(log.find("hidden"), std::string::npos);
  // The application browser's object label is "app-" followed by the app name set in SetUp, while
  // an unlisted browser is logged as "-".
  EXPECT_NE(log.find("Obj:\"app-routing-app\",Level:4"), std::string::npos) << log;
  EXPECT_NE(log.find("shown"), std::string::npos);
  EXPECT_NE(log.find("Obj:\"-\",Level:2"), std::string::npos) << log;
  std::remove(settings_.logs.app_log_path.c_str());
}

}  // namespace
}  // namespace duvo3
