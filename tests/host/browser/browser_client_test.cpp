#include "host/browser/browser_client.h"

#include <fcntl.h>
#include <semaphore.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "host/common/browser_identity.h"
#include "host/browser/listeners.h"
#include "host/browser/main_window.h"
#include "host/browser/object_operations.h"
#include "host/common/app_registry.h"
#include "host/common/call_semaphore.h"
#include "host/common/popup_features.h"
#include "host/common/trusted_origins.h"
#include "host/common/shared_state_fixture.h"
#include "host/common/shared_state_objects.h"
#include "host/startup/app_info.h"
#include "host/browser/browser_process.h"
#include "host/common/app_settings.h"
#include "lib/base/error.h"
#include "lib/base/files.h"
#include "lib/base/private_folder.h"

namespace duvo3 {
namespace {

constexpr int kBrowserId = 41;

// What a test kind's rows work on: the kind's word and the record of what ran.
struct RecordingKind {
  const char* kind;
  std::vector<std::string>* executed;
};

void Record(RecordingKind& context, const MessageSource&, const ObjectMessage& message) {
  context.executed->push_back(std::string(context.kind) + ":" + message.name + " " +
                              message.ObjectName() + "/" + message.WindowName());
  if (message.name == "ThrowStd") throw std::runtime_error("std failure");
  if (message.name == "ThrowText") throw Error("text failure");
  if (message.name == "ThrowString") throw std::string("string failure");
  if (message.name == "ThrowOther") throw 42;
  if (message.name == "ThrowLater") throw std::runtime_error("later failure");
}

using Row = ExecutorRow<RecordingKind>;
#define DUVO3_TEST_COMMON_ROWS                                                              \
  {"Quiet", ReplyRule::kNoReply, Record}, {"Now", ReplyRule::kAnsweredNow, Record},          \
      {"Later", ReplyRule::kAnsweredLater, Record}, {"ThrowStd", ReplyRule::kAnsweredNow, Record}, \
      {"ThrowText", ReplyRule::kAnsweredNow, Record},                                      \
      {"ThrowString", ReplyRule::kAnsweredNow, Record},                                    \
      {"ThrowOther", ReplyRule::kAnsweredNow, Record},                                     \
      {"ThrowLater", ReplyRule::kAnsweredLater, Record}
constexpr Row kCommonRows[] = {DUVO3_TEST_COMMON_ROWS};
// Windows and pages pass "Source" and "Text" on to the web process that answers them.
constexpr Row kWindowRows[] = {DUVO3_TEST_COMMON_ROWS,
                               {"Source", ReplyRule::kAnsweredElsewhere, Record},
                               {"Text", ReplyRule::kAnsweredElsewhere, Record}};
#undef DUVO3_TEST_COMMON_ROWS

constexpr ObjectKind kTestKinds[] = {ObjectKind::kApp, ObjectKind::kWin, ObjectKind::kPage,
                                     ObjectKind::kIePage, ObjectKind::kTray};

class BrowserClientTest : public SharedStateTest {
 protected:
  void SetUp() override {
    SharedStateTest::SetUp();
    settings_.app_name = "client-app";
    settings_.logs.host_log_path = "/tmp/duvo3-client-test-" + std::to_string(getpid()) + ".log";
    std::remove(settings_.logs.host_log_path.c_str());
    BrowserList().clear();
    client_ = BrowserClient::Create();
    client_->SetQuitLoop([this] { ++quits_; });
    for (std::size_t i = 0; i < std::size(kTestKinds); ++i) {
      const ObjectKind kind = kTestKinds[i];
      contexts_[i] = RecordingKind{KindWord(kind), &executed_};
      const bool window = kind == ObjectKind::kWin || kind == ObjectKind::kPage;
      BrowserClient::SetExecutor(
          kind, window ? MakeTableExecutor<RecordingKind>(contexts_[i], kWindowRows)
                       : MakeTableExecutor<RecordingKind>(contexts_[i], kCommonRows));
    }
    OpenSharedState(kBrowserId);
    DrainCallSemaphore(kBrowserId);
  }
  void TearDown() override {
    for (const ObjectKind kind : kTestKinds) BrowserClient::SetExecutor(kind, nullptr);
    BrowserClient::SetBeforeCloseHandler("app", nullptr);
    BrowserClient::SetBeforeCloseHandler("win", nullptr);
    std::remove(settings_.logs.host_log_path.c_str());
    SharedStateTest::TearDown();
  }

  // The test's own browser process context: its open browsers, client and pending tab url.
  BrowserProcessContext browser_process_;
  ScopedBrowserProcess browser_in_use_{browser_process_};

  // Routes the message and tells whether the waiting sender was released.
  bool Route(const ObjectMessage& message, bool fromRenderer = true) {
    client_->RouteBrowserMessage(MessageSource{kBrowserId, nullptr}, message, fromRenderer);
    return DrainCallSemaphore(kBrowserId) > 0;
  }
  std::string HostLog() { return ReadFileText(settings_.logs.host_log_path); }

  std::shared_ptr<BrowserClient> client_;
  std::vector<std::string> executed_;
  RecordingKind contexts_[std::size(kTestKinds)];
  int quits_ = 0;
};

// The router releases a waiting sender by the message's row, and knows no message by name.
TEST_F(BrowserClientTest, RoutesByKindAndReleasesWaitingSendersByTheRow) {
  struct Case {
    const char* what;
    ObjectMessage message;
    const char* executed;  // "" when no row runs
    bool released;
  };
  Case cases[] = {
      {"answered now: released once",
       ObjectMessage::ForApp("Now", true).Add("first argument"), "app:Now /", true},
      {"answered later: left to the answerer", ObjectMessage::ForApp("Later", true),
       "app:Later /", false},
      {"no reply, nobody waits", ObjectMessage::ForApp("Quiet", false), "app:Quiet /", false},
      {"no reply but waited for: released", ObjectMessage::ForTray("Quiet", true, "t1"),
       "tray:Quiet t1/", true},
      {"name the kind lacks: released", ObjectMessage::ForApp("Unknown", true), "", true},
      {"window", ObjectMessage::ForWin("Now", true, "main"), "win:Now main/", true},
      {"page names page and window", ObjectMessage::ForPage("Now", true, "p1", "main"),
       "page:Now p1/main", true},
      {"iepage", ObjectMessage::ForIePage("Quiet", false, "ie1", "main"),
       "iepage:Quiet ie1/main", false},
      {"window Source is answered elsewhere", ObjectMessage::ForWin("Source", true, "main"),
       "win:Source main/", false},
      {"page Text is answered elsewhere", ObjectMessage::ForPage("Text", true, "p", "w"),
       "page:Text p/w", false},
      {"app has no Source row: released", ObjectMessage::ForApp("Source", true), "", true},
  };
  for (Case& c : cases) {
    executed_.clear();
    EXPECT_EQ(Route(c.message), c.released) << c.what;
    ASSERT_EQ(executed_.size(), std::string(c.executed).empty() ? 0u : 1u) << c.what;
    if (!executed_.empty()) {
      EXPECT_EQ(executed_[0], c.executed) << c.what;
    }
  }
}

TEST_F(BrowserClientTest, UnknownKindStillReleasesAndOtherSourcesAreIgnored) {
  ObjectMessage unknown{"Now", Json::Value(Json::arrayValue), 0};
  unknown.arguments.append("spaceship");
  unknown.arguments.append(true);
  unknown.sequence = NextCallSequence();
  EXPECT_TRUE(Route(unknown));
  EXPECT_TRUE(executed_.empty());

  // Not from a web process: nothing runs and nobody is released.
  EXPECT_FALSE(Route(ObjectMessage::ForApp("Now", true), false));
  EXPECT_TRUE(executed_.empty());

  // A kind without an executor runs nothing; the sender is released all the same.
  BrowserClient::SetExecutor(ObjectKind::kTray, nullptr);
  EXPECT_TRUE(Route(ObjectMessage::ForTray("Later", true, "t1")));
  EXPECT_TRUE(executed_.empty());
}

// A failed call has no answer coming: its waiting sender goes on at once, whatever the row
// said about who answers, and reads no answer.
TEST_F(BrowserClientTest, FailingExecutorIsLoggedAndReleasesTheSenderAtOnce) {
  struct Case {
    const char* name;
    const char* logged;
  } cases[] = {
      {"ThrowStd", "[ProcessMessageReceived Error]:std failure"},
      {"ThrowText", "[ProcessMessageReceived Error]:text failure"},
      // A thrown text is no failure of this program's own kind: it is not read.
      {"ThrowString", "[ProcessMessageReceived Error]:Error!"},
      {"ThrowOther", "[ProcessMessageReceived Error]:Error!"},
      // Its answerer was to release it later, but failed before it took over.
      {"ThrowLater", "[ProcessMessageReceived Error]:later failure"},
  };
  for (const Case& c : cases) {
    for (const ObjectMessage& message :
         {ObjectMessage::ForApp(c.name, true), ObjectMessage::ForTray(c.name, true, "t1")}) {
      SCOPED_TRACE(std::string(c.name) + " " + message.Kind());
      ExpectCallAnswer(kBrowserId, message.sequence);
      EXPECT_TRUE(Route(message));
      EXPECT_NE(HostLog().find(c.logged), std::string::npos) << HostLog();
      const std::optional<Json::Value> answer = TakeCallAnswer(kBrowserId, message.sequence);
      ASSERT_TRUE(answer.has_value());
      EXPECT_TRUE(answer->isNull());
    }
  }
}

TEST_F(BrowserClientTest, ClosingTheApplicationBrowserEndsTheLoopWhileWindowsAreOpen) {
  std::vector<std::string> closed;
  for (const char* type : {"app", "win"}) {
    BrowserClient::SetBeforeCloseHandler(
        type, [&closed](const BrowserEntry& entry, const std::shared_ptr<Browser>&) {
          closed.push_back(entry.type + ":" + entry.name);
        });
  }
  AddBrowserEntry(1, "app", "client-app", "");
  AddBrowserEntry(2, "win", "main", "");
  client_->BrowserCreated(1, nullptr);
  client_->BrowserCreated(2, nullptr);
  ASSERT_TRUE(RecordBrowserIdentity(BrowserIdentity{1, "app", "client-app", ""}));
  ASSERT_EQ(browser_process_.open_browsers.size(), 2u);

  client_->BrowserClosing(1, nullptr);
  EXPECT_EQ(quits_, 1);
  EXPECT_TRUE(browser_process_.open_browsers.empty());
  EXPECT_EQ(FindBrowserEntry(1).browserId, -1);
  EXPECT_EQ(FindBrowserEntry(2).browserId, 2);
  EXPECT_EQ(closed, std::vector<std::string>{"app:client-app"});
  EXPECT_FALSE(ReadBrowserIdentity(1).has_value());
}

TEST_F(BrowserClientTest, OnlyTheLastListedBrowserEndsTheLoop) {
  AddBrowserEntry(2, "win", "main", "");
  client_->BrowserCreated(2, nullptr);
  client_->BrowserCreated(7, nullptr);  // developer tools: never listed
  client_->BrowserClosing(2, nullptr);
  EXPECT_EQ(quits_, 0);
  EXPECT_EQ(browser_process_.open_browsers.size(), 1u);
  // The unlisted browser leaves the open list but does not end the loop, even as the last.
  client_->BrowserClosing(7, nullptr);
  EXPECT_EQ(quits_, 0);
  EXPECT_TRUE(browser_process_.open_browsers.empty());

  AddBrowserEntry(3, "win", "other", "");
  client_->BrowserCreated(3, nullptr);
  client_->BrowserClosing(3, nullptr);
  EXPECT_EQ(quits_, 1);
}

// Whatever a before-close handler throws, the browser leaves the lists and the last one
// still ends the loop; the failure is logged.
TEST_F(BrowserClientTest, ThrowingBeforeCloseHandlerNeverSkipsTheEndCheck) {
  struct Case {
    const char* what;
    const char* type;
    std::function<void()> fail;
    const char* logged;
  };
  const Case cases[] = {
      {"window, std exception", "win", [] { throw std::runtime_error("window gone wrong"); },
       "window gone wrong"},
      {"window, this program's error", "win", [] { throw Error("text gone wrong"); }, "text gone wrong"},
      {"application, std exception", "app", [] { throw std::runtime_error("app gone wrong"); },
       "app gone wrong"},
  };
  int browserId = 100;
  for (const Case& c : cases) {
    BrowserClient::SetBeforeCloseHandler(
        c.type, [&c](const BrowserEntry&, const std::shared_ptr<Browser>&) { c.fail(); });
    const int closing = ++browserId;
    AddBrowserEntry(closing, c.type, "closing", "");
    client_->BrowserCreated(closing, nullptr);
    const int quitsBefore = quits_;
    client_->BrowserClosing(closing, nullptr);
    EXPECT_EQ(quits_, quitsBefore + 1) << c.what;
    EXPECT_TRUE(browser_process_.open_browsers.empty()) << c.what;
    EXPECT_EQ(FindBrowserEntry(closing).browserId, -1) << c.what;
    EXPECT_NE(HostLog().find(c.logged), std::string::npos) << c.what << "\n" << HostLog();
    BrowserClient::SetBeforeCloseHandler(c.type, nullptr);
  }
}

// The temporary shared objects made for a browser's custom-function calls go with it; its
// other shared objects and other browsers' temporary ones stay.
TEST_F(BrowserClientTest, ClosingBrowserRemovesItsTemporaryCustomObjects) {
  struct Record {
    const char* name;
    Json::Value owner;  // null: a record without an owner
    bool removed;
  };
  const Record records[] = {
      {"CUS_TEMP_FUNC_0123456789ABCDEF0123456789ABCDEF", 2, true},
      {"CUS_TEMP_OBJ_0123456789ABCDEF0123456789ABCDEF", 2, true},
      {"cus_temp_obj_lower", 2, true},
      {"CUS_TEMP_FUNC_OTHERBROWSER", 3, false},
      {"CART", 2, false},
      {"CUS_TEMP_OBJ_NOOWNER", Json::Value(), false},
      // A popup let go is in no list; what its pages made goes with it all the same.
      {"CUS_TEMP_OBJ_OF_A_POPUP", 4, true},
  };
  for (const Record& record : records) {
    Json::Value entry(Json::objectValue);
    entry["name"] = record.name;
    entry["data"]["AppCustomObjName"] = record.name;
    if (!record.owner.isNull()) entry["data"]["browserId"] = record.owner;
    ASSERT_TRUE(RegistryPut("customObj", entry)) << record.name;
  }
  AddBrowserEntry(2, "win", "closing", "");
  AddBrowserEntry(3, "win", "staying", "");
  client_->BrowserCreated(2, nullptr);
  client_->BrowserCreated(3, nullptr);
  client_->BrowserCreated(4, nullptr);
  client_->BrowserClosing(2, nullptr);
  client_->BrowserClosing(4, nullptr);
  ASSERT_EQ(quits_, 0);
  for (const Record& record : records) {
    EXPECT_EQ(RegistryGet("customObj", record.name).isNull(), record.removed) << record.name;
  }
}

// Windows and trays as their subsystems hold them. The window side notes, when it is asked to
// remove a browser's windows, which subscriptions are still there: the windows' closing would
// call them.
class RecordingObjects : public WindowOperations, public TrayOperations {
 public:
  void CreateWin(const std::string&, const std::string&, int) override {}
  void CreateChromeWin(const std::string&) override {}
  void CloneWinForTab(const MessageSource&, const std::string&, const std::string&) override {}
  void RemoveWin(const std::string& name) override { calls.push_back("remove win " + name); }
  void RemoveWinsMadeBy(int browserId) override {
    calls.push_back("remove wins made by " + std::to_string(browserId));
    for (const auto& [object, event] : kSubscriptions) {
      if (Listeners().Find(object, event).exists()) listenedAtRemoval.push_back(event);
    }
  }
  void CreateTray(const std::string& name) override { calls.push_back("create tray " + name); }
  // As the trays' subsystem does, the record goes with the tray.
  void RemoveTray(const std::string& name) override {
    calls.push_back("remove tray " + name);
    RegistryRemove(kRegistryKindTray, name);
  }
  void RemoveTrayForPage(const std::string& name) override { calls.push_back("remove tray for page " + name); }

  static inline const std::pair<ObjectAddress, std::string> kSubscriptions[] = {
      {ObjectAddress::App(), "OnTitleChange"},
      {ObjectAddress{ObjectKind::kWin, "main", ""}, "OnClose"},
      {ObjectAddress{ObjectKind::kTray, "t-app", ""}, "OnDblClick"},
      {ObjectAddress{ObjectKind::kWin, "other", ""}, "OnClose"},
      {ObjectAddress{ObjectKind::kPage, "p", "other"}, "OnLoadEnd"},
  };
  std::vector<std::string> calls;
  std::vector<std::string> listenedAtRemoval;
};

// What the application browser's dead pages made goes before their page is loaded again:
// their subscriptions before anything closes, the windows they made, the trays whose records
// name them, the temporary objects of their calls. Other browsers' subscriptions and trays,
// and the values stored with putStr and putObj, stay.
TEST_F(BrowserClientTest, ReleasingADeadPagesObjectsDropsItsListenersFirst) {
  constexpr int kApp = 2;
  constexpr int kOther = 3;
  auto objects = std::make_shared<RecordingObjects>();
  RegisterWindowOperations(objects);
  RegisterTrayOperations(objects);
  Listeners().Clear();
  const int subscribers[] = {kApp, kApp, kApp, kOther, kOther};
  for (std::size_t i = 0; i < std::size(subscribers); ++i) {
    const auto& [object, event] = RecordingObjects::kSubscriptions[i];
    Listeners().Set(object, event, subscribers[i], 0);
  }
  struct Record {
    const char* kind;
    const char* name;
    Json::Value owner;  // null: a record without an owner
    bool removed;
  };
  const Record records[] = {
      {"tray", "t-app", kApp, true},
      {"tray", "t-other", kOther, false},
      {"tray", "t-none", Json::Value(), false},
      {"customObj", "CUS_TEMP_OBJ_OF_THE_APP", kApp, true},
      {"customObj", "CUS_TEMP_FUNC_OF_ANOTHER", kOther, false},
      {"customObj", "CART", kApp, false},  // putObj
  };
  for (const Record& record : records) {
    Json::Value entry(Json::objectValue);
    entry["name"] = record.name;
    Json::Value& owned = std::string(record.kind) == "tray" ? entry : entry["data"];
    if (!record.owner.isNull()) owned["browserId"] = record.owner;
    ASSERT_TRUE(RegistryPut(record.kind, entry)) << record.name;
  }
  Json::Value text(Json::objectValue);
  text["name"] = "NOTE";
  text["data"] = "kept";  // putStr
  ASSERT_TRUE(RegistryPut("customObj", text));

  BrowserClient::ReleaseWhatPagesMade(kApp);

  EXPECT_EQ(objects->calls,
            (std::vector<std::string>{"remove wins made by 2", "remove tray t-app"}));
  EXPECT_EQ(objects->listenedAtRemoval, (std::vector<std::string>{"OnClose", "OnLoadEnd"}));
  for (std::size_t i = 0; i < std::size(subscribers); ++i) {
    const auto& [object, event] = RecordingObjects::kSubscriptions[i];
    EXPECT_EQ(Listeners().Find(object, event).exists(), subscribers[i] == kOther) << event;
  }
  for (const Record& record : records) {
    EXPECT_EQ(RegistryGet(record.kind, record.name).isNull(), record.removed) << record.name;
  }
  EXPECT_EQ(RegistryGet("customObj", "NOTE"), "kept");
  RegisterWindowOperations(nullptr);
  RegisterTrayOperations(nullptr);
  Listeners().Clear();
}

// The features text a page's web extension left while the engine makes its popup is read
// into the request once; nothing left leaves the request without features.
TEST_F(BrowserClientTest, PopupFeaturesAreTakenFromTheOpenersRecord) {
  HostInstanceId() = "777";
  Json::Value record;
  record["data"] = "left=1,top=2,width=300,height=200";
  ASSERT_TRUE(ReplyStorePut(PopupFeaturesKey(5), record));
  record["data"] = "width=9";
  ASSERT_TRUE(ReplyStorePut(PopupFeaturesKey(6), record));

  PopupRequest request;
  BrowserClient::ReadPopupFeatures(5, request);
  EXPECT_EQ(request.x, 1);
  EXPECT_EQ(request.y, 2);
  EXPECT_EQ(request.width, 300);
  EXPECT_EQ(request.height, 200);
  PopupRequest again;
  BrowserClient::ReadPopupFeatures(5, again);
  EXPECT_FALSE(again.x || again.y || again.width || again.height);
  // Another page's record is its own.
  EXPECT_EQ(ReplyStoreTake(PopupFeaturesKey(6)).asString(), "width=9");
}

// A page that went in the middle of its window.open takes its features with it; another
// page's stay.
TEST_F(BrowserClientTest, ClosingBrowserDropsItsPopupFeatures) {
  HostInstanceId() = "778";
  Json::Value record;
  record["data"] = "width=1";
  ASSERT_TRUE(ReplyStorePut(PopupFeaturesKey(2), record));
  record["data"] = "width=2";
  ASSERT_TRUE(ReplyStorePut(PopupFeaturesKey(3), record));
  AddBrowserEntry(2, "win", "closing", "");
  AddBrowserEntry(3, "win", "staying", "");
  client_->BrowserCreated(2, nullptr);
  client_->BrowserCreated(3, nullptr);
  client_->BrowserClosing(2, nullptr);
  EXPECT_TRUE(ReplyStoreTake(PopupFeaturesKey(2)).isNull());
  EXPECT_EQ(ReplyStoreTake(PopupFeaturesKey(3)).asString(), "width=2");
}

// A popup the engine made goes to the opener type's step with the opener's entry, before
// anyone else sees it; a popup of an unlisted browser, or of a type without the step, to
// nobody.
TEST_F(BrowserClientTest, APopupGoesToItsOpenersStep) {
  std::vector<std::string> seen;
  BrowserClient::SetStepHandler(
      BrowserStep::kPopupCreated, "page",
      [&](const BrowserEntry& entry, const std::shared_ptr<Browser>& popup) {
        seen.push_back(entry.type + ":" + entry.name + "/" + entry.pname +
                       (popup == nullptr ? " no popup" : " popup"));
      });
  AddBrowserEntry(11, "page", "opener", "main");
  AddBrowserEntry(12, "win", "main", "");
  BrowserClient::PopupCreated(11, nullptr);
  BrowserClient::PopupCreated(12, nullptr);
  BrowserClient::PopupCreated(13, nullptr);
  EXPECT_EQ(seen, std::vector<std::string>{"page:opener/main no popup"});
  BrowserClient::SetStepHandler(BrowserStep::kPopupCreated, "page", nullptr);
}

TEST_F(BrowserClientTest, IdentityRecordIsReadByEveryWebProcessOfThePage) {
  ASSERT_TRUE(RecordBrowserIdentity(BrowserIdentity{9, "page", "p1", "main"}));
  for (int read = 0; read < 2; ++read) {
    std::optional<BrowserIdentity> identity = ReadBrowserIdentity(9);
    ASSERT_TRUE(identity.has_value());
    EXPECT_EQ(identity->browserId, 9);
    EXPECT_EQ(identity->type, "page");
    EXPECT_EQ(identity->name, "p1");
    EXPECT_EQ(identity->pname, "main");
  }
  EXPECT_FALSE(ReadBrowserIdentity(10).has_value());
  ForgetBrowserIdentity(9);
  EXPECT_FALSE(ReadBrowserIdentity(9).has_value());
}

// A new tab is its source window's browser until it has a window of its own: the identity its
// web process reads names that window. A tab of a browser that is no window's is nobody's.
TEST_F(BrowserClientTest, NewTabOfAWindowIsIdentifiedAsThatWindow) {
  AddBrowserEntry(3, "win", "main", "");
  AddBrowserEntry(4, "page", "p1", "main");
  struct Case {
    const char* what;
    int sourceId;
    int tabId;
    const char* identifiedAs;  // nullptr: no identity recorded
  };
  const Case cases[] = {
      {"tab of a window", 3, 30, "main"},
      {"tab of a page's browser", 4, 40, nullptr},
      {"tab of an unlisted browser (a bare tab window)", 5, 50, nullptr},
      {"no source", -1, 60, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    client_->TabCreated(c.sourceId, c.tabId);
    const std::optional<BrowserIdentity> identity = ReadBrowserIdentity(c.tabId);
    ASSERT_EQ(identity.has_value(), c.identifiedAs != nullptr);
    if (!identity) continue;
    EXPECT_EQ(identity->browserId, c.tabId);
    EXPECT_EQ(identity->type, "win");
    EXPECT_EQ(identity->name, c.identifiedAs);
    EXPECT_EQ(identity->pname, "");
  }
  // The tab is not listed: it becomes a window (and listed) only when its page asks.
  EXPECT_EQ(FindBrowserEntry(30).browserId, -1);
}

// A new window's or popup's shared state that cannot be had for want of descriptors, or under
// a name the system refuses, is that browser's failure alone: it is refused (not listed) and
// the host goes on and makes the next browser. Only another user's object ends the host.
TEST_F(BrowserClientTest, ABrowserWithoutSharedStateIsRefusedAloneUnlessAnotherUserBlocksIt) {
  struct Case {
    const char* what;
    std::function<void()> fail;    // makes the shared state of a new browser fail
    std::function<void()> recover;
    bool logged;  // the host log can be written meanwhile
  };
  struct rlimit limits;
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limits), 0);
  std::vector<int> fillers;
  const std::string instance = HostInstanceId();
  const Case cases[] = {
      {"no descriptor left",
       [&] {
         int highest = 0;
         for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
           highest = std::max(highest, std::atoi(entry.path().filename().c_str()));
         }
         struct rlimit low = limits;
         low.rlim_cur = static_cast<rlim_t>(highest) + 1;
         ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
         for (int fd; (fd = dup(0)) >= 0;) fillers.push_back(fd);
       },
       [&] {
         for (int fd : fillers) close(fd);
         fillers.clear();
         setrlimit(RLIMIT_NOFILE, &limits);
       },
       false},
      {"a name too long for the system",
       [&] { HostInstanceId() = std::string(300, '9'); },
       [&] { HostInstanceId() = instance; },
       true},
  };
  int browserId = 60;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ++browserId;
    c.fail();
    const bool created = client_->BrowserCreated(browserId, nullptr);
    c.recover();
    EXPECT_FALSE(created);
    EXPECT_TRUE(browser_process_.open_browsers.empty());
    if (c.logged) {
      EXPECT_NE(HostLog().find("a new window or popup is refused"), std::string::npos)
          << HostLog();
    }
    EXPECT_TRUE(client_->BrowserCreated(++browserId, nullptr)) << "the next browser";
    EXPECT_EQ(browser_process_.open_browsers.size(), 1u);
    browser_process_.open_browsers.clear();
  }

  // Another user's semaphore under the new browser's name ends the host, saying whose it is.
  const std::string name = CallSemaphorePosixName(settings_.app_id, ++browserId);
  sem_t* taken = sem_open(name.c_str(), O_CREAT | O_EXCL, 0600, 0);
  ASSERT_NE(taken, SEM_FAILED);
  sem_close(taken);
  const std::string file = "/dev/shm/sem." + name.substr(1);
  ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0) << "needs root";
  EXPECT_EXIT(client_->BrowserCreated(browserId, nullptr), ::testing::ExitedWithCode(1),
              "belongs to user");
  sem_unlink(name.c_str());
}

// The URL a new tab is to load is the tab's from the moment the tab is made: a browser made
// before it (whose creation notice is still to come) does not take it. A URL no tab took goes
// to the next browser made.
TEST_F(BrowserClientTest, NewTabKeepsThePendingUrlForItself) {
  browser_process_.pending_tab_url = "http://h/tab";
  client_->TabCreated(-1, 30);
  EXPECT_EQ(browser_process_.pending_tab_url, "");
  EXPECT_EQ(client_->TakeUrlToLoad(20).url, "") << "a browser made before the tab";
  EXPECT_EQ(client_->TakeUrlToLoad(30).url, "http://h/tab");
  EXPECT_EQ(client_->TakeUrlToLoad(30).url, "") << "taken once";

  // A tab made without a pending URL loads nothing of the host's.
  client_->TabCreated(-1, 31);
  EXPECT_EQ(client_->TakeUrlToLoad(31).url, "");

  browser_process_.pending_tab_url = "http://h/loose";
  EXPECT_EQ(client_->TakeUrlToLoad(21).url, "http://h/loose");
  EXPECT_EQ(browser_process_.pending_tab_url, "");

  // A tab that goes before its creation notice takes its URL with it.
  browser_process_.pending_tab_url = "http://h/gone";
  client_->TabCreated(-1, 32);
  client_->BrowserClosing(32, nullptr);
  EXPECT_EQ(client_->TakeUrlToLoad(32).url, "");
  EXPECT_EQ(client_->TakeUrlToLoad(22).url, "");
}

// A popup's URL that waits for its tab is loaded for the popup's opener, once: the next URL
// is the host's own again.
TEST_F(BrowserClientTest, PendingTabUrlKeepsWhoItIsLoadedFor) {
  struct Case {
    const char* what;
    bool inTab;  // taken by a tab made for it, or by the next browser made
  };
  for (const Case& c : {Case{"taken by its tab", true}, Case{"taken by the next browser", false}}) {
    SCOPED_TRACE(c.what);
    browser_process_.pending_tab_url = "http://h/popup";
    client_->SetPendingTabStarter(LoadStarter::Document("http://opener/"));
    if (c.inTab) client_->TabCreated(-1, 33);
    const BrowserClient::UrlToLoad load = client_->TakeUrlToLoad(c.inTab ? 33 : 23);
    EXPECT_EQ(load.url, "http://h/popup");
    EXPECT_FALSE(load.starter.host);
    EXPECT_EQ(load.starter.document, "http://opener/");

    browser_process_.pending_tab_url = "http://h/own";
    if (c.inTab) client_->TabCreated(-1, 34);
    EXPECT_TRUE(client_->TakeUrlToLoad(c.inTab ? 34 : 24).starter.host);
  }
}

// A refused redirect to the application's pages is loaded by the host only for a load that
// the host, the application's own document or a document of a trusted origin started.
TEST(RedirectTakeOverTest, OnlyTrustedStartersReachTheApplicationsPages) {
  const TrustedOrigins trusted("app-id", {"http://127.0.0.1:8080", "https://login.example"});
  const std::string page = "duvo-app://app-id/action.html?any=query";
  // The application's page, named where the request named nobody, beside `others`.
  const auto beside = [](std::vector<std::string> others) {
    LoadStarter starter = LoadStarter::Document("duvo-app://app-id/index.html");
    starter.mayAlsoBe = std::move(others);
    return starter;
  };
  struct Case {
    const char* what;
    std::string url;
    LoadStarter starter;
    bool takenOver;
  };
  const Case cases[] = {
      {"the host's own load", page, LoadStarter(), true},
      {"the application's own page", page, LoadStarter::Document("duvo-app://app-id/index.html"),
       true},
      {"a trusted origin", page, LoadStarter::Document("http://127.0.0.1:8080/login.html"), true},
      {"a trusted origin on its default port", page,
       LoadStarter::Document("https://login.example:443/sso"), true},
      {"the scheme in capitals", "DUVO-APP://app-id/action.html", LoadStarter(), true},
      {"an untrusted origin", page, LoadStarter::Document("http://127.0.0.1:9090/evil.html"),
       false},
      {"a trusted host on another scheme", page,
       LoadStarter::Document("http://login.example/sso"), false},
      {"no document", page, LoadStarter::Document(""), false},
      {"a document without an origin", page, LoadStarter::Document("about:blank"), false},
      {"another application's id", page, LoadStarter::Document("duvo-app://other-id/index.html"),
       false},
      {"a target of another scheme", "file:///etc/passwd", LoadStarter(), false},
      {"beside trusted documents only", page,
       beside({"duvo-app://app-id/frame.html", "http://127.0.0.1:8080/popup.html"}), true},
      {"beside a frame of an untrusted origin", page,
       beside({"duvo-app://app-id/frame.html", "http://127.0.0.1:9090/frame.html"}), false},
      {"beside an empty popup", page, beside({"about:blank"}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(BrowserClient::TakesOverRedirect(c.url, c.starter, trusted), c.takenOver);
  }
}

// A load the host makes on a page's behalf reaches an application address only for the host,
// the application's own documents and trusted origins; every other address for anyone.
TEST(StarterMayLoadTest, OnlyTrustedStartersLoadApplicationAddresses) {
  const TrustedOrigins trusted("app-id", {"http://127.0.0.1:8080"});
  const LoadStarter stranger = LoadStarter::Document("http://127.0.0.1:9090/evil.html");
  LoadStarter besideStranger = LoadStarter::Document("duvo-app://app-id/index.html");
  besideStranger.mayAlsoBe = {"http://127.0.0.1:9090/frame.html"};
  struct Case {
    const char* what;
    std::string url;
    LoadStarter starter;
    bool loads;
  };
  const Case cases[] = {
      {"the host's own load", "duvo-app://app-id/page.html?q#h", LoadStarter(), true},
      {"the application's own page", "duvo-app://app-id/page.html?q#h",
       LoadStarter::Document("duvo-app://app-id/index.html"), true},
      {"a trusted origin", "duvo-app://app-id/page.html",
       LoadStarter::Document("http://127.0.0.1:8080/login.html"), true},
      {"an untrusted origin", "duvo-app://app-id/page.html?q#h", stranger, false},
      {"an untrusted origin, the start page", "duvo-app://app-id/index.html?q", stranger, false},
      {"an untrusted origin, the scheme in capitals", "DUVO-APP://app-id/page.html", stranger,
       false},
      {"an untrusted origin, another application's id", "duvo-app://other-id/page.html",
       stranger, false},
      {"an untrusted origin, without slashes", "duvo-app:app-id/page.html", stranger, false},
      {"an unknown document", "duvo-app://app-id/page.html", LoadStarter::Document(""), false},
      {"an empty popup's document", "duvo-app://app-id/page.html",
       LoadStarter::Document("about:blank"), false},
      {"the application's page beside an untrusted frame", "duvo-app://app-id/page.html",
       besideStranger, false},
      {"an untrusted origin, a web address", "http://127.0.0.1:9090/next.html", stranger, true},
      {"an unknown document, an empty page", "about:blank", LoadStarter::Document(""), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(BrowserClient::StarterMayLoad(c.url, c.starter, trusted), c.loads);
  }
}

// A refusal names the untrusted document that may have asked, not the trusted page beside it.
TEST(StarterMayLoadTest, ARefusalNamesTheUntrustedDocument) {
  const TrustedOrigins trusted("app-id", {"http://127.0.0.1:8080"});
  const auto starter = [](const char* document, std::vector<std::string> others) {
    LoadStarter made = LoadStarter::Document(document);
    made.mayAlsoBe = std::move(others);
    return made;
  };
  const struct {
    const char* what;
    LoadStarter starter;
    const char* named;
  } cases[] = {
      {"an untrusted page", starter("http://127.0.0.1:9090/a.html", {}), "http://127.0.0.1:9090/a.html"},
      {"an untrusted page before an untrusted frame",
       starter("http://127.0.0.1:9090/a.html", {"http://127.0.0.1:9091/f.html"}), "http://127.0.0.1:9090/a.html"},
      {"the application's page beside a trusted and an untrusted frame",
       starter("duvo-app://app-id/index.html", {"http://127.0.0.1:8080/t.html", "http://127.0.0.1:9090/f.html"}),
       "http://127.0.0.1:9090/f.html"},
      {"beside a sandboxed frame", starter("duvo-app://app-id/index.html", {"null"}), "null"},
      {"beside frames past the count kept", starter("duvo-app://app-id/index.html", {""}), "an unknown document"},
      {"nobody known", starter("", {}), "an unknown document"},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(BrowserClient::RefusedStarterText(row.starter, trusted), row.named) << row.what;
  }
}

// A browser's web process is started again once; an end within the window of that restart
// gives the browser up, one after the window is another first end. Browsers count apart.
TEST(WebProcessRestartsTest, RestartsOncePerWindowAndBrowser) {
  using Clock = WebProcessRestarts::Clock;
  const Clock::time_point start{};
  const auto at = [&](std::chrono::milliseconds offset) { return start + offset; };
  const std::chrono::milliseconds window = kWebProcessRestartWindow;
  struct Case {
    const char* what;
    int browserId;
    Clock::time_point when;
    bool restarted;
  };
  const Case cases[] = {
      {"first end", 1, at(std::chrono::milliseconds(0)), true},
      {"other browser, same moment", 2, at(std::chrono::milliseconds(0)), true},
      {"again at once", 1, at(std::chrono::milliseconds(100)), false},
      {"again just inside the window", 1, at(window - std::chrono::milliseconds(1)), false},
      {"again once the window has passed", 1, at(window), true},
      {"again soon after that restart", 1, at(window + std::chrono::milliseconds(500)), false},
  };
  WebProcessRestarts restarts;
  for (const Case& c : cases) {
    EXPECT_EQ(restarts.Restart(c.browserId, c.when), c.restarted) << c.what;
  }
  // A browser that closed and whose id comes back starts afresh.
  restarts.Forget(2);
  EXPECT_TRUE(restarts.Restart(2, at(std::chrono::milliseconds(1))));
}

TEST(AppRecordTest, CarriesTheManifestSettingsWithTheirTypes) {
  BrowserProcessContext context;
  ScopedBrowserProcess use(context);
  context.app_info.name = "rec";
  context.app_info.logsizelimit = 5000000000LL;
  context.cache_path = "/tmp/cache/";
  Json::Value record = MakeAppRecord(12);
  EXPECT_EQ(record.size(), 20u);
  EXPECT_EQ(record["browserId"], 12);
  EXPECT_EQ(record["type"], 0);
  EXPECT_EQ(record["name"], "rec");
  EXPECT_TRUE(record["logsizelimit"].isInt64());
  EXPECT_EQ(record["logsizelimit"].asInt64(), 5000000000LL);
  EXPECT_EQ(record["isDetectIeFileDownload"], false);
  EXPECT_EQ(record["cache_path"], "/tmp/cache/");
  EXPECT_TRUE(record["isDevMode"].isBool());
}

}  // namespace
}  // namespace duvo3
