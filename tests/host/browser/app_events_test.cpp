/*
 * Tests how the browser process turns application events into messages for a renderer: an event
 * goes out only when the listener table holds an entry for it, and it is addressed to that
 * listener's browser and frame. The fixture swaps the process-wide peer transport for a
 * DirectTransport that collects every delivery in posted_, and swaps the sender's shutdown for a
 * counter. Downloads join the NavigationRecords kept for the requesting browser with a
 * RecordingControl that logs each continue or cancel. Later tests check every posted event against
 * AppEventSchemas() and check that each browser process context reads only its own listeners.
 */
#include "host/browser/app_events.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/browser/recording_download_control.h"
#include "host/common/local_transports.h"
#include "host/startup/app_info.h"
#include "host/common/app_settings.h"
#include "host/browser/browser_process.h"
#include "lib/base/text.h"

namespace duvo3 {
namespace {

// Every Listen registers this browser and frame, and TakePosted expects each delivery to be
// addressed to exactly these two values.
constexpr int kListenerBrowser = 5;
constexpr std::uint64_t kListenerFrame = 77;
// The browser whose navigations are recorded and whose downloads are raised; it differs from
// kListenerBrowser, so the download's source can be told apart from the delivery's target.
constexpr int kAppBrowser = 1;

// Appends the values in the order given; an empty list gives an empty array rather than null,
// which is the form EventItems returns for a message with no event items.
Json::Value Array(std::initializer_list<Json::Value> values) {
  Json::Value array(Json::arrayValue);
  for (const Json::Value& value : values) array.append(value);
  return array;
}

class AppEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The transport is process-wide; TearDown sets it back to null so that no later delivery can
    // reach this fixture's posted_ once the fixture is destroyed.
    SetPeerTransport(std::make_shared<DirectTransport>(
        [this](const PeerDelivery& delivery) { posted_.push_back(delivery); }));
    // OnWindowClosing calls this hook when no listener takes the close request, so shutdowns_
    // counts how often the application would have ended.
    sender_.SetShutdown([this](const std::shared_ptr<Browser>&) { ++shutdowns_; });
    // The download tests overwrite the manifest fields of app_info, so TearDown puts this copy
    // back for the next test.
    saved_ = BrowserProcess().app_info;
  }
  void TearDown() override {
    SetPeerTransport(nullptr);
    BrowserProcess().app_info = saved_;
  }

  void Listen(const std::string& event) {
    listeners_.Set(ObjectAddress::App(), event, kListenerBrowser, kListenerFrame);
  }

  // The one message posted since the last call, checked for its address and fixed items.
  ObjectMessage TakePosted() {
    // Exactly one message must be pending; a test that expects several reads posted_ directly
    // instead.
    EXPECT_EQ(posted_.size(), 1u);
    // A default message makes the caller's name and item checks fail instead of reading front() of
    // an empty vector.
    if (posted_.empty()) return {};
    PeerDelivery delivery = posted_.front();
    // Cleared, so the next call sees only what is posted after this one.
    posted_.clear();
    EXPECT_EQ(delivery.target, PeerProcess::kRenderer);
    EXPECT_EQ(delivery.browserId, kListenerBrowser);
    EXPECT_EQ(delivery.frameId, kListenerFrame);
    EXPECT_EQ(delivery.message.arguments[0], "app");
    EXPECT_EQ(delivery.message.arguments[1], false);
    return delivery.message;
  }
  // The items from [2] on.
  static Json::Value EventItems(const ObjectMessage& message) {
    Json::Value items(Json::arrayValue);
    // Indexes 0 and 1 hold the fixed items checked by TakePosted; anything shorter gives an empty
    // array.
    for (Json::ArrayIndex i = 2; i < message.arguments.size(); ++i) items.append(message.arguments[i]);
    return items;
  }

  // A fixed in-progress item. Its fullPath is what a download shown in the dialog continues to,
  // and its totalBytes of 1234 fits in 32 bits, so it travels unchanged.
  static DownloadItemInfo Download() {
    DownloadItemInfo item;
    item.id = 4;
    item.url = "http://127.0.0.1:8000/files/report.pdf";
    item.originalUrl = "http://127.0.0.1:8000/get?report";
    item.mimeType = "application/pdf";
    item.totalBytes = 1234;
    item.fullPath = "/home/u/Downloads/report.pdf";
    item.suggestedFileName = "report.pdf";
    item.inProgress = true;
    return item;
  }

  ListenerTable listeners_;
  NavigationRecords navigations_;
  // Declared after listeners_ and navigations_, so both exist by the time the sender's constructor
  // is given references to them.
  AppEventSender sender_{listeners_, navigations_};
  std::vector<PeerDelivery> posted_;
  int shutdowns_ = 0;
  AppInfo saved_;
};

TEST_F(AppEventsTest, EachSenderPostsItsEventToTheListenersFrameOnlyWhenOneListens) {
  struct Case {
    const char* event;
    std::function<void(AppEventSender&)> raise;
    Json::Value items;
  };
  const std::vector<Case> cases = {
      {"OnProcessMessage", [](AppEventSender& s) { s.OnProcessMessage(nullptr, "[\"--x\"]"); },
       Array({"[\"--x\"]"})},
      {"OnFaviconUrlChange", [](AppEventSender& s) { s.OnFaviconUrlChange(nullptr, "[\"http://h/i.ico\"]"); },
       Array({"[\"http://h/i.ico\"]"})},
      {"OnLoadEnd", [](AppEventSender& s) { s.OnLoadEnd(nullptr, true, "http://h/p", 200); },
       Array({true, "http://h/p", 200})},
      // The frame's URL travels, not the failed one, and no error text.
      {"OnLoadError",
       [](AppEventSender& s) { s.OnLoadError(nullptr, true, -102, "ERR_CONNECTION_REFUSED", "http://failed/", "http://frame/"); },
       Array({true, -102, "http://frame/"})},
      {"OnAddressChange", [](AppEventSender& s) { s.OnAddressChange(nullptr, true, "http://h/a"); },
       Array({"http://h/a"})},
      {"OnTitleChange", [](AppEventSender& s) { s.OnTitleChange(nullptr, "Ünïcode title"); },
       Array({"Ünïcode title"})},
      {"OnStatusMessage", [](AppEventSender& s) { s.OnStatusMessage(nullptr, "http://h/link"); },
       Array({"http://h/link"})},
      {"OnGetIEDownload",
       [](AppEventSender& s) { s.OnGetIEDownload("ie", "win", "http://h/f", "f", "POST", "H: v", "c=1", "a=b"); },
       Array({"ie", "win", "http://h/f", "f", "POST", "H: v", "c=1", "a=b"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    // Cleared first, so the first raise shows that an event with no listener posts nothing.
    listeners_.Clear();
    c.raise(sender_);
    EXPECT_TRUE(posted_.empty());
    Listen(c.event);
    c.raise(sender_);
    ObjectMessage message = TakePosted();
    // Each event goes out under its own name with the prefix Callback_, for example OnLoadEnd
    // becomes Callback_OnLoadEnd.
    EXPECT_EQ(message.name, std::string("Callback_") + c.event);
    EXPECT_EQ(EventItems(message), c.items);
  }
  // A sub-frame's address change is no event.
  sender_.OnAddressChange(nullptr, false, "http://h/sub");
  EXPECT_TRUE(posted_.empty());
  // The IE page learns whether a listener took its download.
  EXPECT_TRUE(sender_.OnGetIEDownload("ie", "win", "u", "f", "", "", "", ""));
  listeners_.Clear();
  EXPECT_FALSE(sender_.OnGetIEDownload("ie", "win", "u", "f", "", "", "", ""));
  // The single message is the one posted at the previous call: TakePosted was not called, and the
  // unlistened call added nothing.
  EXPECT_EQ(posted_.size(), 1u);
}

TEST_F(AppEventsTest, ACloseRequestIsTheListenersDecisionOrEndsTheApplication) {
  // With no listener the sender still reports the request as handled, ends the application through
  // the hook, and posts nothing.
  EXPECT_TRUE(sender_.OnWindowClosing(nullptr));
  EXPECT_EQ(shutdowns_, 1);
  EXPECT_TRUE(posted_.empty());

  Listen("OnWindowClosing");
  // Once a listener exists, the count stays at 1: the decision is left to the listener's page,
  // which gets the event instead.
  EXPECT_TRUE(sender_.OnWindowClosing(nullptr));
  EXPECT_EQ(shutdowns_, 1);
  EXPECT_EQ(TakePosted().name, "Callback_OnWindowClosing");
}

TEST_F(AppEventsTest, BeforeCloseAndCloseGoOutEachOnlyToItsOwnListener) {
  Listen("OnClose");
  // OnBeforeClose with only an OnClose listener posts OnClose alone.
  sender_.OnBeforeClose(nullptr);
  EXPECT_EQ(TakePosted().name, "Callback_OnClose");
  Listen("OnBeforeClose");
  sender_.OnBeforeClose(nullptr);
  // With both listeners, OnBeforeClose goes out first and OnClose second.
  ASSERT_EQ(posted_.size(), 2u);
  EXPECT_EQ(posted_[0].message.name, "Callback_OnBeforeClose");
  EXPECT_EQ(posted_[1].message.name, "Callback_OnClose");
}

TEST_F(AppEventsTest, HeaderTextJoinsLinesAndDropsOnlyTheFinalLineFeed) {
  EXPECT_EQ(NavigationHeaderText({}), "");
  // Lines are ordered by name: B, A becomes "A: 1", then "B: 2". Each line ends in CRLF, except
  // that the last line loses its LF.
  EXPECT_EQ(NavigationHeaderText({{"B", "2"}, {"A", "1"}}), "A: 1\r\nB: 2\r");
  // Equal names keep their given order, so A: 1 comes before A: 0.
  EXPECT_EQ(NavigationHeaderText({{"A", "1"}, {"A", "0"}}), "A: 1\r\nA: 0\r");
}

// The page tells a posted form's body only after its navigation was decided and recorded.
TEST_F(AppEventsTest, AFormsBodyToldAfterItsNavigationWasRecordedReachesTheDownload) {
  Listen("OnGetDownload");
  struct Case {
    const char* name;
    std::vector<const char*> told;
    const char* body;
  } cases[] = {
      {"told once", {"a=1&b=2"}, "a=1&b=2"},
      {"the first told counts", {"a=1", "a=2"}, "a=1"},
      {"never told", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NavigationRequest post;
    post.method = "POST";
    // The body is still awaited when the request is recorded and is filled only after Record. The
    // expected bodies hold only if the recorded navigation sees these later fills.
    post.postData = PostBody::Awaited();
    navigations_.Record(kAppBrowser, post);
    for (const char* body : c.told) post.postData.Fill(body);
    EXPECT_TRUE(sender_.OnGetDownload(kAppBrowser, nullptr, Download(), "form.bin",
                                      std::make_shared<RecordingControl>()));
    const Json::Value items = EventItems(TakePosted());
    // The body is always the last item of the download event.
    EXPECT_EQ(items[items.size() - 1], c.body);
  }
}

TEST_F(AppEventsTest, ADownloadWithAListenerIsReportedWithItsBrowsersLastNavigationAndNeverSaved) {
  Listen("OnGetDownload");
  NavigationRequest post;
  post.method = "POST";
  post.headers = {{"A", "1"}, {"B", "2"}};
  // Eight bytes with a NUL in the middle; only q=1, the text before it, reaches the event.
  post.postData = std::string("q=1\0tail", 8);
  navigations_.Record(kAppBrowser, post);
  // Another browser's form is no business of this download.
  NavigationRequest other;
  other.method = "POST";
  other.postData = "secret=1";
  navigations_.Record(kAppBrowser + 1, other);
  NavigationRequest get;
  get.method = "GET";
  get.headers = {{"Accept", "*/*"}};
  // Recorded after the POST for the same browser, so this GET is the last navigation, while the
  // POST stays the last form posted.
  navigations_.Record(kAppBrowser, get);

  auto control = std::make_shared<RecordingControl>();
  DownloadItemInfo item = Download();
  // 5 × 2^30 = 5368709120; taking away 2^32 = 4294967296 leaves 1073741824, the size in the
  // expected items.
  item.totalBytes = 5LL * 1024 * 1024 * 1024;  // 5 GB: the low 32 bits travel
  EXPECT_TRUE(sender_.OnGetDownload(kAppBrowser, nullptr, item, "report.pdf", control));
  ObjectMessage message = TakePosted();
  EXPECT_EQ(message.name, "Callback_OnGetDownload");
  // The method of the last navigation with the body of the last POST, cut at its NUL.
  EXPECT_EQ(EventItems(message), Array({item.url, "report.pdf", "application/pdf", 1073741824,
                                        "GET", "Accept: */*\r", "", "q=1"}));
  // When a listener takes the download, the control is neither continued nor cancelled here.
  EXPECT_TRUE(control->calls.empty());

  // Every update is cancelled, even with an update listener.
  Listen("OnDownloadUpdated");
  // While an OnGetDownload listener exists, updates are cancelled and never posted; the schema
  // test removes that listener before it raises an update for this reason.
  sender_.OnDownloadUpdated(nullptr, item, control);
  EXPECT_EQ(control->calls, std::vector<std::string>{"cancel"});
  EXPECT_TRUE(posted_.empty());

  // A browser that never posted a form sends an empty body item.
  EXPECT_TRUE(sender_.OnGetDownload(kAppBrowser + 2, nullptr, Download(), "r.pdf", control));
  const Json::Value items = EventItems(TakePosted());
  ASSERT_EQ(items.size(), 8u);
  EXPECT_EQ(items[7], "");
}

TEST_F(AppEventsTest, WithoutAListenerTheManifestDecidesWhereADownloadGoes) {
  // A path for the application's folder, so that the case with no default folder can show it is
  // not used.
  BrowserProcess().app_info.path = "/apps/demo/";
  const std::string userFolder = UserDownloadFolder();
  ASSERT_FALSE(userFolder.empty());
  struct Case {
    bool silent;
    bool dialog;
    const char* folder;
    const char* suggested;
    bool handled;
    std::vector<std::string> calls;
  };
  // Without silent download nothing is handled and the control is not touched. The dialog case
  // continues to the item's fullPath and ignores the folder. Any suggested name that leaves no
  // file name after its last separator is cancelled.
  const std::vector<Case> cases = {
      {false, false, "", "report.pdf", false, {}},
      {true, true, "/dl/", "report.pdf", true, {"continue /home/u/Downloads/report.pdf dialog"}},
      // Never the application's folder: a file there would become its code.
      {true, false, "", "report.pdf", true, {"continue " + userFolder + "/report.pdf"}},
      {true, false, "/dl/", "report.pdf", true, {"continue /dl/report.pdf"}},
      // A folder without its trailing separator still takes the file inside it.
      {true, false, "/dl", "report.pdf", true, {"continue /dl/report.pdf"}},
      // The server's name keeps only its last component, whichever separator it uses.
      {true, false, "/dl/", "../../.bashrc", true, {"continue /dl/.bashrc"}},
      {true, false, "/dl/", "..\\..\\evil.exe", true, {"continue /dl/evil.exe"}},
      {true, false, "/dl/", "/etc/passwd", true, {"continue /dl/passwd"}},
      {true, false, "/dl/", "", true, {"cancel"}},
      {true, false, "/dl/", ".", true, {"cancel"}},
      {true, false, "/dl/", "a/..", true, {"cancel"}},
      {true, false, "/dl/", "dir/", true, {"cancel"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.suggested) + " in " + c.folder);
    BrowserProcess().app_info.silentDownload = c.silent;
    BrowserProcess().app_info.showDownloadDlg = c.dialog;
    BrowserProcess().app_info.defaultDownloadPath = c.folder;
    auto control = std::make_shared<RecordingControl>();
    EXPECT_EQ(sender_.OnGetDownload(kAppBrowser, nullptr, Download(), c.suggested, control), c.handled);
    EXPECT_EQ(control->calls, c.calls);
  }
  // No listener was registered, so every decision is made here and nothing is posted.
  EXPECT_TRUE(posted_.empty());
}

TEST_F(AppEventsTest, UpdatesReachAnUpdateListenerAsTheItemRecordText) {
  auto control = std::make_shared<RecordingControl>();
  sender_.OnDownloadUpdated(nullptr, Download(), control);
  // Without a listener, an update neither posts nor touches the control.
  EXPECT_TRUE(posted_.empty());

  Listen("OnDownloadUpdated");
  DownloadItemInfo item = Download();
  item.receivedBytes = 617;
  item.percentComplete = 50;
  // Larger than 32 bits, yet it appears whole in the record text, unlike totalBytes in the
  // download event.
  item.currentSpeed = 3000000000LL;
  item.contentDisposition = "attachment; filename=\"report.pdf\"";
  sender_.OnDownloadUpdated(nullptr, item, control);
  ObjectMessage message = TakePosted();
  EXPECT_EQ(message.name, "Callback_OnDownloadUpdated");
  ASSERT_TRUE(message.arguments[2].isString());
  // Compact, members in ascending name order.
  EXPECT_EQ(message.arguments[2].asString(),
            "{\"contentDisposition\":\"attachment; filename=\\\"report.pdf\\\"\","
            "\"currentSpeed\":3000000000,\"fullPath\":\"/home/u/Downloads/report.pdf\",\"id\":4,"
            "\"isValid\":true,\"mimeType\":\"application/pdf\","
            "\"originalUrl\":\"http://127.0.0.1:8000/get?report\",\"percentComplete\":50,"
            "\"receivedBytes\":617,\"state\":1,\"suggestedFileName\":\"report.pdf\","
            "\"totalBytes\":1234,\"url\":\"http://127.0.0.1:8000/files/report.pdf\"}");
  EXPECT_TRUE(control->calls.empty());

  struct StateCase {
    bool inProgress, complete, canceled;
    int state;
  };
  // The state follows the first flag that is set: inProgress gives 1 whatever the others are, then
  // complete gives 2, then canceled gives 3, and none gives 0.
  for (const StateCase& c : {StateCase{true, true, true, 1}, StateCase{false, true, true, 2},
                             StateCase{false, false, true, 3}, StateCase{false, false, false, 0}}) {
    item.inProgress = c.inProgress;
    item.complete = c.complete;
    item.canceled = c.canceled;
    EXPECT_EQ(DownloadItemRecord(item)["state"], c.state);
  }
}

}  // namespace
}  // namespace duvo3

namespace duvo3 {
namespace {

// Half of the contract between the two processes: every application event the sender can post
// carries items that fit the event's schema in AppEventSchemas(), which the render side reads
// them by. Every schema is covered.
TEST_F(AppEventsTest, EveryPostedEventFitsTheApplicationsSchema) {
  // Every schema's event gets a listener, so each sender call below posts its event.
  for (const EventSchema& schema : AppEventSchemas()) Listen(schema.event);
  NavigationRequest post;
  post.method = "POST";
  post.headers = {{"A", "1"}};
  post.postData = "q=1";
  navigations_.Record(kAppBrowser, post);
  auto control = std::make_shared<RecordingControl>();
  DownloadItemInfo huge = Download();
  huge.totalBytes = 5LL * 1024 * 1024 * 1024;

  sender_.OnProcessMessage(nullptr, "[\"--x\"]");
  sender_.OnWindowClosing(nullptr);
  sender_.OnBeforeClose(nullptr);
  sender_.OnFaviconUrlChange(nullptr, "[\"http://h/i.ico\"]");
  sender_.OnLoadEnd(nullptr, false, "http://h/p", 404);
  sender_.OnLoadError(nullptr, true, -105, "ERR_NAME_NOT_RESOLVED", "http://x/", "http://f/");
  sender_.OnAddressChange(nullptr, true, "http://h/a");
  sender_.OnTitleChange(nullptr, "t");
  sender_.OnStatusMessage(nullptr, "");
  // Two downloads: one from the browser with a recorded POST and a size above 32 bits, one from a
  // browser with no records.
  sender_.OnGetDownload(kAppBrowser, nullptr, huge, "r.pdf", control);
  sender_.OnGetDownload(kAppBrowser + 1, nullptr, Download(), "r.pdf", control);
  sender_.OnGetIEDownload("ie", "win", "http://h/f", "f", "GET", "", "", "");
  // Removed so that the update below is posted rather than cancelled.
  listeners_.Remove(ObjectAddress::App(), kEventGetDownload);
  sender_.OnDownloadUpdated(nullptr, Download(), control);

  std::set<std::string> sent;
  for (const PeerDelivery& delivery : posted_) {
    const ObjectMessage& message = delivery.message;
    SCOPED_TRACE(message.name);
    // rfind(prefix, 0) only matches at position 0, so this checks the name starts with the prefix.
    ASSERT_EQ(message.name.rfind(kCallbackPrefix, 0), 0u);
    const std::string event = message.name.substr(std::string(kCallbackPrefix).size());
    const EventSchema* schema = FindEventSchema(AppEventSchemas(), event);
    ASSERT_NE(schema, nullptr);
    EXPECT_TRUE(ItemsFitSchema(*schema, EventItems(message))) << JsonToText(message.arguments);
    EXPECT_EQ(message.Address(), ObjectAddress::App());
    sent.insert(event);
  }
  // The set holds each event once, so the count is 1 for every schema that was sent at least once,
  // however often it was sent.
  for (const EventSchema& schema : AppEventSchemas()) {
    EXPECT_EQ(sent.count(schema.event), 1u) << "never sent: " << schema.event;
  }
}

// Items that do not fit their schema are the sender's fault: logged, and nothing goes out.
TEST_F(AppEventsTest, ItemsThatDoNotFitTheSchemaAreLoggedAndNotSent) {
  // A per-process log file, removed before and after, so the search below finds only this test's
  // lines.
  ProcessSettings().logs.host_log_path = "/tmp/duvo3-events-test-" + std::to_string(getpid()) + ".log";
  std::remove(ProcessSettings().logs.host_log_path.c_str());
  EventSender sender(listeners_);
  Listen(kEventLoadEnd);
  Listen("OnNoSuchEvent");
  // The status code as text does not fit, a missing item does not fit, and an unknown event has no
  // schema; each call still returns true, and none is posted.
  EXPECT_TRUE(sender.Send(ObjectAddress::App(), kEventLoadEnd, Array({true, "u", "200"})));
  EXPECT_TRUE(sender.Send(ObjectAddress::App(), kEventLoadEnd, Array({true, "u"})));
  EXPECT_TRUE(sender.Send(ObjectAddress::App(), "OnNoSuchEvent", Array({})));
  EXPECT_TRUE(posted_.empty());
  std::ifstream in(ProcessSettings().logs.host_log_path);
  std::stringstream log;
  log << in.rdbuf();
  EXPECT_NE(log.str().find("[Event Schema Error]:app OnLoadEnd"), std::string::npos) << log.str();
  EXPECT_NE(log.str().find("[Event Schema Error]:app OnNoSuchEvent"), std::string::npos);
  std::remove(ProcessSettings().logs.host_log_path.c_str());

  // A fitting event reaches the listener, addressed to the object.
  EXPECT_TRUE(sender.Send(ObjectAddress::App(), kEventLoadEnd, Array({true, "u", 200})));
  EXPECT_EQ(TakePosted().name, "Callback_OnLoadEnd");
  // Without a listener for the title event, Send returns false, so its result tells whether a
  // listener was found rather than whether a message went out.
  EXPECT_FALSE(sender.Send(ObjectAddress::App(), kEventTitleChange, Array({"t"})));
}

// The process's sender reads the listeners of the browser process context it was made in, and
// each context has a sender of its own: one made while an earlier context was installed would
// still read that context's table (or, once it is gone, freed memory).
TEST(AppEventsOfContextsTest, EachBrowserProcessContextHasASenderOfItsOwnListeners) {
  std::vector<PeerDelivery> posted;
  SetPeerTransport(std::make_shared<DirectTransport>(
      [&posted](const PeerDelivery& delivery) { posted.push_back(delivery); }));
  BrowserProcessContext outer;
  ScopedBrowserProcess outer_in_use(outer);
  // AppEvents() and Listeners() follow whichever context is installed; the outer table is empty,
  // so nothing is posted.
  AppEvents().OnProcessMessage(nullptr, "outer, nobody listens");
  EXPECT_TRUE(posted.empty());
  {
    BrowserProcessContext inner;
    ScopedBrowserProcess inner_in_use(inner);
    Listeners().Set(ObjectAddress::App(), kEventProcessMessage, kListenerBrowser, kListenerFrame);
    AppEvents().OnProcessMessage(nullptr, "inner");
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].browserId, kListenerBrowser);
    EXPECT_EQ(posted[0].message.arguments[2], "inner");
  }
  // Back in the outer context, whose table still has no listener.
  AppEvents().OnProcessMessage(nullptr, "outer again");
  EXPECT_EQ(posted.size(), 1u);
  // posted is a local captured by reference, so the transport is reset before the vector goes out
  // of scope.
  SetPeerTransport(nullptr);
}

}  // namespace
}  // namespace duvo3
