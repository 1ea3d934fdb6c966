// The browser process's side of dapp's messages: what each message changes and what it asks
// of the engine, through a recording stand-in for the engine.
#include "host/browser/app_executor.h"

#include <functional>
#include <set>

#include <gtest/gtest.h>

#include "host/browser/listeners.h"
#include "host/browser/object_operations.h"
#include "host/browser/browser_client.h"
#include "host/common/app_registry.h"
#include "host/common/call_semaphore.h"
#include "host/common/local_transports.h"
#include "host/common/peer_messaging.h"
#include "host/common/protocol/app_protocol.h"
#include "host/common/reply_store.h"
#include "host/common/shared_state.h"
#include "host/common/shared_state_fixture.h"
#include "host/startup/app_info.h"
#include "host/startup/browser_list.h"
#include "host/common/app_settings.h"
#include "host/browser/browser_process.h"
#include "lib/base/text.h"

namespace duvo3 {
namespace {

// The default sending browser, and the one whose shared state and call semaphore the fixture
// opens.
constexpr int kSender = 21;

// Records each engine request as a line in calls, while some requests go to their own vectors.
// RunWhenIdle queues its work instead of running it, so a test chooses when the idle point comes.
class RecordingEffects : public AppEffects {
 public:
  void ShowDevTools() override { calls.push_back("ShowDevTools"); }
  void CloseDevTools() override { calls.push_back("CloseDevTools"); }
  void Shutdown() override { calls.push_back("Shutdown"); }
  // Replaced whole on each call, so it mirrors the list the executor holds after every change.
  void ApplyCrossOriginWhitelist(const std::vector<CrossOriginEntry>& entries) override {
    whitelist = entries;
    calls.push_back("Whitelist");
  }
  // Key strokes go only to keys, which is why calls stays empty after the SendKeyEvent runs.
  void SendKeys(const std::vector<std::uint32_t>& virtualKeys) override {
    keys.push_back(virtualKeys);
  }
  void CollectCookies(const std::string& url, int browserId, std::uint64_t sequence) override {
    calls.push_back("Cookies " + url + " " + std::to_string(browserId) + " " + std::to_string(sequence));
  }
  void DeleteCookies(const std::string& url, const std::string& name) override {
    calls.push_back("Delete " + url + " " + name);
  }
  void SendCopyData(const std::string& className, const std::string& title,
                    const std::string& text) override {
    calls.push_back("CopyData " + className + "|" + title + "|" + text);
  }
  void RunScriptInAppBrowser(const ObjectMessage& message) override {
    frames.push_back(FrameChoiceOf(message));
    calls.push_back("Script " + message.Argument(0).asString());
  }
  void PublishExtraHeaders(const Json::Value& headers) override { published.push_back(headers); }
  void RunWhenIdle(std::function<void()> work) override { idle.push_back(std::move(work)); }
  // Ids come out in ascending order from the set, so the expected line is fixed regardless of call
  // order.
  void ReleaseMemory(const std::set<int>& callerBrowserIds) override {
    std::string line = "ReleaseMemory but";
    for (int id : callerBrowserIds) line += " " + std::to_string(id);
    calls.push_back(line);
  }
  // Runs the idle work as the main loop would once the messages before it are done.
  void RunIdle() {
    // Moved out before running, so any work queued while it runs waits for the next RunIdle; the
    // clear leaves idle empty whatever state the move left.
    std::vector<std::function<void()>> now = std::move(idle);
    idle.clear();
    for (auto& work : now) work();
  }

  std::vector<std::string> calls;
  std::vector<std::function<void()>> idle;
  std::vector<std::vector<std::uint32_t>> keys;
  std::vector<CrossOriginEntry> whitelist;
  std::vector<ScriptFrameChoice> frames;
  std::vector<Json::Value> published;
};

class RecordingWindows : public WindowOperations {
 public:
  void CreateWin(const std::string& name, const std::string& optionsText,
                 int makerBrowserId) override {
    calls.push_back(name + " " + optionsText + " by " + std::to_string(makerBrowserId));
  }
  void CreateChromeWin(const std::string& url) override { calls.push_back("chrome " + url); }
  void CloneWinForTab(const MessageSource& source, const std::string& newName,
                      const std::string& sourceName) override {
    calls.push_back("clone " + std::to_string(source.browserId) + " " + newName + " " +
                    sourceName);
  }
  void RemoveWin(const std::string& name) override { calls.push_back("remove " + name); }
  void RemoveWinsMadeBy(int browserId) override {
    calls.push_back("remove made by " + std::to_string(browserId));
  }
  std::vector<std::string> calls;
};

class RecordingTrays : public TrayOperations {
 public:
  void CreateTray(const std::string& name) override { calls.push_back("create " + name); }
  void RemoveTray(const std::string& name) override { calls.push_back("remove " + name); }
  void RemoveTrayForPage(const std::string& name) override { calls.push_back("remove for page " + name); }
  std::vector<std::string> calls;
};

// A cookie store that answers when the test says, as the engine's does from its callback.
class LaterIeCookies : public IeCookieOperations {
 public:
  void Get(const std::string& url, const std::string& name, TextAnswer answer) override {
    calls.push_back("get " + url + " " + name);
    text = std::move(answer);
  }
  void Set(const std::string& url, const std::string& data, FlagAnswer answer) override {
    calls.push_back("set " + url + " " + data);
    flag = std::move(answer);
  }
  std::vector<std::string> calls;
  TextAnswer text;
  FlagAnswer flag;
};

// Registrations are process-wide; SetUp and TearDown both clear them, so one test's recorders
// never serve another test.
void UnregisterOperations() {
  RegisterWindowOperations(nullptr);
  RegisterTrayOperations(nullptr);
  RegisterIeCookieOperations(nullptr);
}

class AppExecutorTest : public SharedStateTest {
 protected:
  void SetUp() override {
    SharedStateTest::SetUp();
    ProcessSettings().app_name = "exec-app";
    BrowserProcess().app_info.id = "exec-id";
    BrowserProcess().opener_win_name.clear();
    ProcessSettings().dev_mode = false;
    Listeners().Clear();
    BrowserList().clear();
    UnregisterOperations();
    app_ = BrowserAppState();
    // The sender's shared state must be open before any message whose answer is filed through it.
    OpenSharedState(kSender);
  }
  void TearDown() override {
    UnregisterOperations();
    Listeners().Clear();
    BrowserList().clear();
    ProcessSettings().app_name = kDefaultAppName;
    SharedStateTest::TearDown();
  }

  // Gives the rule of the message's row, nothing for a name the table lacks.
  std::optional<ReplyRule> Run(const std::string& name, std::vector<Json::Value> items,
                               int browserId = kSender, bool wait = false) {
    ObjectMessage message = ObjectMessage::ForApp(name, wait);
    for (const Json::Value& item : items) message.Add(item);
    // Kept so a test can read the sequence the message was sent with, which is the key its answer
    // is filed under.
    last_ = message;
    // A waiting message's caller awaits its answer from the moment it sends it.
    if (wait) ExpectCallAnswer(browserId, message.sequence);
    return executor_->Execute(MessageSource{browserId, nullptr}, message);
  }

  RecordingEffects effects_;
  BrowserAppState app_;
  // Built from references to effects_ and app_, which are declared first and so already exist;
  // executor_ in turn is made from context_.
  AppExecutorContext context_{effects_, app_};
  std::shared_ptr<KindExecutor> executor_ = MakeAppExecutor(context_);
  ObjectMessage last_;
};

TEST_F(AppExecutorTest, NamesAreComparedExactly) {
  for (const char* name : {"createWin", "close", "getCookie", "CLOSE", "Close ", "Nothing", ""}) {
    // Only exact names run: lower case, upper case, a trailing space and unknown names all give no
    // rule and ask nothing of the engine.
    EXPECT_EQ(Run(name, {"x", "y"}), std::nullopt) << name;
  }
  EXPECT_TRUE(effects_.calls.empty());
  EXPECT_TRUE(effects_.keys.empty());
  Run("Close", {});
  EXPECT_EQ(effects_.calls, std::vector<std::string>{"Shutdown"});
}

TEST_F(AppExecutorTest, KeyStrokesFollowTheNumberOfItems) {
  // Between one and three items give one stroke of that many keys.
  Run("SendKeyEvent", {13});
  Run("SendKeyEvent", {17, 67});
  Run("SendKeyEvent", {16, 17, 65});
  Run("SendKeyEvent", {});            // no key: nothing
  Run("SendKeyEvent", {1, 2, 3, 4});  // more than the three the message can carry: nothing
  // A non-integer item counts as key 0, but the stroke is still sent.
  Run("SendKeyEvent", {"x"});         // not an integer: key 0
  EXPECT_EQ(effects_.keys, (std::vector<std::vector<std::uint32_t>>{{13}, {17, 67}, {16, 17, 65}, {0}}));
}

TEST_F(AppExecutorTest, CrossOriginWhitelistFillsInDefaultsAndKeepsEntriesOnce) {
  Run("AddCrossOriginWhitelist", {"", "", "", false});
  ASSERT_EQ(effects_.whitelist.size(), 1u);
  EXPECT_EQ(effects_.whitelist[0], (CrossOriginEntry{"duvo-app://exec-id", "http", "", false}));
  // The application's own pages read every "http" target, and nothing else.
  EXPECT_TRUE(WhitelistAdmits(effects_.whitelist, "duvo-app://exec-id", "http://any.test:81/x"));
  EXPECT_FALSE(WhitelistAdmits(effects_.whitelist, "duvo-app://exec-id", "https://any.test/x"));

  Run("AddCrossOriginWhitelist", {"https://a.test", "https", "example.com", true});
  // Adding the same entry twice keeps it once, so the list holds two entries.
  Run("AddCrossOriginWhitelist", {"https://a.test", "https", "example.com", true});
  EXPECT_EQ(effects_.whitelist.size(), 2u);
  for (const char* target : {"https://example.com/", "https://sub.example.com/"}) {
    EXPECT_TRUE(WhitelistAdmits(effects_.whitelist, "https://a.test", target)) << target;
  }

  // Removal fills in the same defaults, so empty items remove the default entry added first.
  Run("RemoveCrossOriginWhitelist", {"", "", "", false});
  EXPECT_EQ(effects_.whitelist,
            (std::vector<CrossOriginEntry>{{"https://a.test", "https", "example.com", true}}));
  Run("ClearCrossOriginWhitelist", {});
  EXPECT_TRUE(effects_.whitelist.empty());
}

TEST_F(AppExecutorTest, HeaderMapTakesObjectsAndEmptiesForAnythingElse) {
  struct Case {
    const char* text;
    const char* headers;  // JSON of what is kept; "null" for emptied
  } cases[] = {
      {R"({"X-App":"1","Accept":2})", R"({"Accept":2,"X-App":"1"})"},
      {"[1,2]", "null"},
      {"{}", "{}"},
      {"plain text", "null"},
      {"null", "null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A non-null value set before each case shows what replaces it.
    app_.extraHeaders() = Json::Value("something before");
    Run("SetHeaderMap", {c.text});
    // An object is kept and written with its members in name order. An array, plain text or null
    // leaves the headers null, which JsonToText turns into empty text, while {} stays an empty
    // object.
    EXPECT_EQ(JsonToText(app_.extraHeaders()), std::string(c.headers) == "null" ? "" : c.headers);
    EXPECT_EQ(app_.extraHeaders().isNull(), std::string(c.headers) == "null");
    ASSERT_FALSE(effects_.published.empty());
    // Every change, including one that empties the headers, is published to the engine.
    EXPECT_EQ(effects_.published.back(), app_.extraHeaders());
  }
  Run("SetHeaderMap", {R"({"A":"1"})"});
  Run("ClearHeaderMap", {});
  EXPECT_TRUE(app_.extraHeaders().isNull());
  EXPECT_TRUE(effects_.published.back().isNull());
}

TEST_F(AppExecutorTest, ListenersRecordTheSendingBrowserAndFrameAndTheLastOneWins) {
  // Browser 31 registers first and browser 32 second; the second registration replaces the first,
  // along with its frame.
  Run("AddListener", {"OnTitleChange", Json::UInt64(0)}, 31);
  Run("AddListener", {"OnTitleChange", Json::UInt64(77)}, 32);
  const ObjectAddress app = ObjectAddress::App();
  Listener listener = Listeners().Find(app, "OnTitleChange");
  EXPECT_EQ(listener.browserId, 32);
  EXPECT_EQ(listener.frameId, 77u);
  // The event name is taken as given, and the application's listeners are its own.
  EXPECT_FALSE(Listeners().Find(app, "ontitlechange").exists());
  EXPECT_FALSE(Listeners().Find(ObjectAddress{ObjectKind::kWin, "", ""}, "OnTitleChange").exists());

  // Removing a name that was never added leaves the other listeners alone.
  Run("RemoveListener", {"OnNeverAdded"});
  EXPECT_TRUE(Listeners().Find(app, "OnTitleChange").exists());
  Run("RemoveListener", {"OnTitleChange"});
  EXPECT_FALSE(Listeners().Find(app, "OnTitleChange").exists());
}

// The window's maker is the sender, whose page-process death takes the window with it.
TEST_F(AppExecutorTest, CreateWinNamesTheOpenerWindowOfAWindowOrPageSenderAndItsMaker) {
  // With no window operations registered the message is dropped, and it is not recorded later.
  Run("CreateWin", {"unregistered", "{}"}, 41);  // no window operations: nothing happens
  auto windows = std::make_shared<RecordingWindows>();
  RegisterWindowOperations(windows);
  // The fourth field gives a page's opener window: the app entry sets none, the window is named
  // main, and the page belongs to other.
  AddBrowserEntry(40, kBrowserTypeApp, "exec-app", "");
  AddBrowserEntry(41, kBrowserTypeWin, "main", "");
  AddBrowserEntry(42, kBrowserTypePage, "side", "other");

  // A sender with no window of its own, whether the app browser or an unknown id, leaves the
  // opener name as it was.
  BrowserProcess().opener_win_name = "before";
  Run("CreateWin", {"a", "{}"}, 40);
  EXPECT_EQ(BrowserProcess().opener_win_name, "before");
  Run("CreateWin", {"b", "{}"}, 41);
  EXPECT_EQ(BrowserProcess().opener_win_name, "main");
  Run("CreateWin", {"c", "{}"}, 42);
  EXPECT_EQ(BrowserProcess().opener_win_name, "other");
  Run("CreateWin", {"d", "{}"}, 99);  // a browser the list does not know
  EXPECT_EQ(BrowserProcess().opener_win_name, "other");
  EXPECT_EQ(windows->calls,
            (std::vector<std::string>{"a {} by 40", "b {} by 41", "c {} by 42", "d {} by 99"}));
}

TEST_F(AppExecutorTest, DeveloperToolsOpenOnlyInDeveloperMode) {
  Run("ShowDevTools", {});
  EXPECT_TRUE(effects_.calls.empty());
  ProcessSettings().dev_mode = true;
  Run("ShowDevTools", {});
  Run("CloseDevTools", {});
  EXPECT_EQ(effects_.calls, (std::vector<std::string>{"ShowDevTools", "CloseDevTools"}));
}

// The store answers later: the answer is filed under the call's own key when it comes (an
// empty text too) and only then is the caller released, once.
TEST_F(AppExecutorTest, IeCookieAnswersAreFiledUnderTheCallsKeyWhenTheStoreAnswers) {
  CreateCallSemaphore(kSender);
  // Drained once so the counts below start from zero.
  DrainCallSemaphore(kSender);
  // With no IE store the caller is released at once and nothing is filed.
  Run("GetIECookie", {"http://a/", "n"}, kSender, true);  // no IE store: nothing filed
  EXPECT_TRUE(FiledCallAnswer(kSender, last_.sequence).isNull());
  EXPECT_EQ(DrainCallSemaphore(kSender), 1);

  auto cookies = std::make_shared<LaterIeCookies>();
  RegisterIeCookieOperations(cookies);
  Run("GetIECookie", {"http://a/", "missing"}, kSender, true);
  const ObjectMessage get = last_;
  // With a store, the caller is not released until the store answers.
  EXPECT_EQ(DrainCallSemaphore(kSender), 0);
  ASSERT_TRUE(cookies->text);
  // An empty cookie text is still filed, and it releases the caller exactly once.
  cookies->text("");
  EXPECT_EQ(DrainCallSemaphore(kSender), 1);
  EXPECT_EQ(TakeCallAnswer(kSender, get.sequence), std::optional<Json::Value>(""));

  Run("SetIECookie", {"http://a/", "k=v; Path=/"}, kSender, true);
  const ObjectMessage set = last_;
  EXPECT_EQ(DrainCallSemaphore(kSender), 0);
  ASSERT_TRUE(cookies->flag);
  cookies->flag(true);
  EXPECT_EQ(DrainCallSemaphore(kSender), 1);
  EXPECT_EQ(TakeCallAnswer(kSender, set.sequence), std::optional<Json::Value>(true));
  EXPECT_EQ(cookies->calls,
            (std::vector<std::string>{"get http://a/ missing", "set http://a/ k=v; Path=/"}));
}

TEST_F(AppExecutorTest, GetCookieHandsTheCallToTheCookieReader) {
  // The reader gets the url, the sender's id and the call's sequence, which together are what it
  // needs to file the answer under the call's key.
  Run("GetCookie", {"http://127.0.0.1/"}, kSender, true);
  EXPECT_EQ(effects_.calls.back(),
            "Cookies http://127.0.0.1/ " + std::to_string(kSender) + " " + std::to_string(last_.sequence));
  Run("RemoveCookie", {"http://127.0.0.1/", "a"});
  EXPECT_EQ(effects_.calls.back(), "Delete http://127.0.0.1/ a");
}

TEST_F(AppExecutorTest, ScriptRunsInTheChosenFrameOfTheApplicationBrowser) {
  using K = ScriptFrameChoice::Kind;
  struct Case {
    std::vector<Json::Value> items;
    ScriptFrameChoice frame;
  } cases[] = {
      {{"s", true, "named", "9"}, {K::kMain, {}, {}}},
      {{"s", false, "named", "9"}, {K::kNamed, "named", {}}},
      {{"s", false, "", "9"}, {K::kIdentified, {}, "9"}},
      {{"s", false, "", ""}, {K::kFocused, {}, {}}},
  };
  for (const Case& c : cases) Run("ExecuteJavaScript", c.items);
  ASSERT_EQ(effects_.frames.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(effects_.frames[i], cases[i].frame) << i;
}

TEST_F(AppExecutorTest, SimpleSettingsAndRequests) {
  Run("SetProxy", {"user", "secret"});
  EXPECT_EQ(BrowserProcess().proxy_user_name, "user");
  EXPECT_EQ(BrowserProcess().proxy_password, "secret");

  Run("SendAppMessage", {"Cls", "Title", "text é"});
  EXPECT_EQ(effects_.calls.back(), "CopyData Cls|Title|text é");

  Json::Value record(Json::objectValue);
  record["name"] = "exec-app";
  record["isDetectIeFileDownload"] = false;
  ASSERT_TRUE(RegistryPut(kObjectKindApp, record));
  // Only that field of the app's record changes; the name, as the next checks show, survives the
  // rewrite.
  Run("SetDetectIeFileDownload", {true});
  EXPECT_TRUE(RegistryGet(kObjectKindApp, "exec-app")["isDetectIeFileDownload"].asBool());
  EXPECT_EQ(RegistryGet(kObjectKindApp, "exec-app")["name"].asString(), "exec-app");
}

TEST_F(AppExecutorTest, CustomFunctionCallsGoToTheOpenOwnerOfTheObject) {
  // Files a record with the given name and data in the registry of custom objects.
  auto share = [](const std::string& name, const Json::Value& data) {
    Json::Value record(Json::objectValue);
    record["name"] = name;
    record["data"] = data;
    ASSERT_TRUE(RegistryPut(kRegistryKindCustomObj, record));
  };
  Json::Value cart(Json::objectValue);
  cart["browserId"] = 5;
  cart["AppCustomObjName"] = "CART";
  share("CART", cart);
  share("NUM", 5);  // a number is no owner's id
  struct Case {
    const char* name;
    std::vector<int> open;
    std::optional<int> owner;
  } cases[] = {
      {"CART", {4, 5, 6}, 5},
      {"cart", {5}, 5},
      {"CART", {4, 6}, std::nullopt},  // the owner's page has closed
      {"MISSING", {5}, std::nullopt},
      {"NUM", {5}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindCustomObjectOwner(c.name, c.open), c.owner) << c.name;
  }

  std::vector<PeerDelivery> sent;
  SetPeerTransport(std::make_shared<DirectTransport>(
      [&sent](const PeerDelivery& delivery) { sent.push_back(delivery); }));
  ObjectMessage call = ObjectMessage::ForApp("CallCustomFunc", false);
  call.sequence = 77;
  // The items are the object's name, the function, the sender's id and an argument; all of them,
  // with the sequence, are forwarded unchanged to the owner's renderer.
  call.Add("cart").Add("cart.getTotal").Add(kSender).Add("3");
  EXPECT_EQ(ForwardCustomFunc(call, {4, 5}), 5);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].target, PeerProcess::kRenderer);
  EXPECT_EQ(sent[0].browserId, 5);
  EXPECT_EQ(sent[0].message.name, call.name);
  EXPECT_EQ(sent[0].message.arguments, call.arguments);
  EXPECT_EQ(sent[0].message.sequence, 77u);
  // Without an open owner the call is dropped.
  EXPECT_EQ(ForwardCustomFunc(call, {4}), std::nullopt);
  // Through the executor the call is not forwarded either: sent still holds only the first
  // delivery.
  Run("CallCustomFunc", {"CART", "CART.getTotal", kSender});
  EXPECT_EQ(sent.size(), 1u);
  // sent is a local captured by reference, so the transport is reset before the vector goes out of
  // scope.
  SetPeerTransport(nullptr);
}

TEST_F(AppExecutorTest, OtherSubsystemsOperationsRunOnlyOnceRegistered) {
  auto windows = std::make_shared<RecordingWindows>();
  auto trays = std::make_shared<RecordingTrays>();
  const auto runAll = [this] {
    Run("CreateChromeWin", {"http://a/"});
    Run("CopyDWinFromChrome", {"w_9", "w"});
    Run("RemoveWin", {"w"});
    Run("CreateTray", {"t"});
    Run("RemoveTray", {"t"});
  };
  // The first round runs with nothing registered and is dropped; the recorders see only the second
  // round.
  runAll();
  RegisterWindowOperations(windows);
  RegisterTrayOperations(trays);
  runAll();
  EXPECT_EQ(windows->calls, (std::vector<std::string>{"chrome http://a/",
                                                       "clone " + std::to_string(kSender) + " w_9 w",
                                                       "remove w"}));
  // A page's removeTray dropped the record itself.
  EXPECT_EQ(trays->calls, (std::vector<std::string>{"create t", "remove for page t"}));
}

// A flood of "ReleaseMemory" kept the host and every page trimming long after it: the calls
// that come before the release runs join it, and it runs once for them, leaving out every
// caller (each has trimmed itself); a call after it starts another.
TEST_F(AppExecutorTest, ReleaseMemoryCallsJoinTheReleaseToCome) {
  const std::string a = std::to_string(kSender + 1), b = std::to_string(kSender + 2);
  // A thousand calls alternate between browsers 22 and 23; they queue a single idle task and ask
  // nothing of the engine yet.
  for (int i = 0; i < 1000; ++i) Run("ReleaseMemory", {}, kSender + 1 + i % 2);
  EXPECT_TRUE(effects_.calls.empty());
  ASSERT_EQ(effects_.idle.size(), 1u);
  effects_.RunIdle();
  // The one release leaves out both callers, because each has already trimmed itself.
  EXPECT_EQ(effects_.calls, std::vector<std::string>{"ReleaseMemory but " + a + " " + b});

  Run("ReleaseMemory", {}, kSender + 2);
  // A call made after the release ran starts a new one, and the repeat call from the same browser
  // joins it.
  Run("ReleaseMemory", {}, kSender + 2);
  ASSERT_EQ(effects_.idle.size(), 1u);
  effects_.RunIdle();
  EXPECT_EQ(effects_.calls.back(), "ReleaseMemory but " + b);
  EXPECT_EQ(effects_.calls.size(), 2u);
  EXPECT_TRUE(effects_.idle.empty());
}

// Each row's reply rule: only the cookie calls are waited for, and their cookie stores answer
// after the body returns.
TEST_F(AppExecutorTest, TableRowsSayHowTheirCallerIsAnswered) {
  std::set<std::string> names;
  for (const ExecutorRow<AppExecutorContext>& row : AppMessageTable()) {
    // Names must be unique, because a duplicate row would make one of the two unreachable.
    EXPECT_TRUE(names.insert(row.name).second) << "twice: " << row.name;
    const std::string name = row.name;
    const bool cookies = name == kGetCookieMessage || name == kGetIECookieMessage ||
                         name == kSetIECookieMessage;
    // A white-list change is in force when its caller goes on.
    const bool whitelist = name == kAddCrossOriginWhitelistMessage ||
                           name == kRemoveCrossOriginWhitelistMessage ||
                           name == kClearCrossOriginWhitelistMessage;
    const ReplyRule expected = cookies     ? ReplyRule::kAnsweredLater
                               : whitelist ? ReplyRule::kAnsweredNow
                                           : ReplyRule::kNoReply;
    EXPECT_EQ(row.rule, expected) << name;
    EXPECT_NE(row.body, nullptr) << name;
  }
  // The number of rows in the application's table.
  EXPECT_EQ(names.size(), 27u);
}

// The router with the application's own table: a waiting "GetCookie" is released by the cookie
// reader, not after its row; a "GetIECookie" without an IE store is released once, at once.
TEST_F(AppExecutorTest, RouterReleasesTheApplicationsCallsByTheirRows) {
  auto client = BrowserClient::Create();
  BrowserClient::SetExecutor(ObjectKind::kApp, executor_);
  CreateCallSemaphore(kSender);
  DrainCallSemaphore(kSender);

  ObjectMessage cookie = ObjectMessage::ForApp("GetCookie", true);
  // The waiting GetCookie is not released by the router; it waits for the cookie reader, which was
  // asked exactly once.
  client->RouteBrowserMessage(MessageSource{kSender, nullptr}, cookie, true);
  EXPECT_EQ(DrainCallSemaphore(kSender), 0);
  EXPECT_EQ(effects_.calls.size(), 1u);

  ObjectMessage other = ObjectMessage::ForApp("GetIECookie", true);
  client->RouteBrowserMessage(MessageSource{kSender, nullptr}, other, true);
  // GetIECookie with no IE store registered is released exactly once, during routing.
  EXPECT_EQ(DrainCallSemaphore(kSender), 1);
  // The executor and client are process-wide, so they are cleared to keep them from reaching later
  // tests.
  BrowserClient::SetExecutor(ObjectKind::kApp, nullptr);
  BrowserProcess().client.reset();
}

}  // namespace
}  // namespace duvo3
