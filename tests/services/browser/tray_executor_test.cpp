// The browser process's tray messages: every row reaches its operation on the tray it names,
// with the sender as the page that events and menu choices go to; the answer of "IconIndex";
// and the application's trays by name, which "CreateTray" and "RemoveTray" change.
#include "services/browser/tray_executor.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/common/app_registry.h"
#include "host/common/call_semaphore.h"
#include "host/common/reply_store.h"
#include "host/common/shared_state.h"
#include "host/common/shared_state_fixture.h"
#include "host/common/app_settings.h"
#include "lib/base/error.h"
#include "services/common/tray_protocol.h"

namespace duvo3 {
namespace {

constexpr int kSender = 31;
constexpr int kOtherSender = 32;
constexpr int kAppBrowserId = 5;

struct PathImage : TrayImage {
  explicit PathImage(std::string from) : path(std::move(from)) {}
  std::string path;
};

// A toolkit that writes what it is asked into `log`, one short line a call, and does it.
class RecordingBackend : public TrayBackend {
 public:
  RecordingBackend(std::vector<std::string>& log, TrayBackendEvents*& events) : log_(log), events_(events) {}
  void SetEvents(TrayBackendEvents* events) override { events_ = events; }
  TrayImageRef LoadImage(const std::string& path) override { return std::make_shared<PathImage>(path); }
  bool Place(const TrayImage* image) override { return Log("place " + Name(image)); }
  bool Show(const TrayImage* image) override { return Log("show " + Name(image)); }
  bool Hide() override { return Log("hide"); }
  bool Remove() override { return Log("remove"); }
  bool ShowBalloon(const TrayBalloon& b) override {
    return Log("balloon " + b.text + "|" + b.title + "|" + std::to_string(b.timeoutMs) + "|" + std::to_string(b.flags));
  }
  void CloseBalloon() override { Log("close balloon"); }
  bool AppendMenuItem(int id, const std::string& caption) override {
    return Log("append " + std::to_string(id) + " " + caption);
  }
  bool DeleteMenuItem(int id) override { return Log("delete " + std::to_string(id)); }
  bool SetMenuItemCaption(int id, const std::string& caption) override {
    return Log("caption " + std::to_string(id) + " " + caption);
  }
  bool SetMenuItemEnabled(int id, bool enabled) override {
    return Log("enabled " + std::to_string(id) + " " + (enabled ? "1" : "0"));
  }
  void PopupMenu() override { Log("popup"); }
  bool StartTimer(int intervalMs) override { return Log("timer " + std::to_string(intervalMs)); }
  void StopTimer() override { Log("stop timer"); }

 private:
  static std::string Name(const TrayImage* image) {
    return image ? std::filesystem::path(static_cast<const PathImage*>(image)->path).filename().string() : "-";
  }
  bool Log(const std::string& line) {
    log_.push_back(line);
    return true;
  }
  std::vector<std::string>& log_;
  TrayBackendEvents*& events_;
};

class TrayExecutorTest : public SharedStateTest {
 protected:
  void SetUp() override {
    SharedStateTest::SetUp();
    ProcessSettings().app_name = "tray-exec";
    OpenSharedState(kSender);
    folder_ = std::filesystem::temp_directory_path() /
              ("duvo3-tray-exec-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
    trays_ = std::make_shared<BrowserTrays>(
        [this](const std::string& name) {
          TrayDeps deps;
          deps.backend = std::make_unique<RecordingBackend>(log_, events_);
          deps.listeners = &listeners_;
          deps.post = [this](const Listener& listener, const ObjectMessage& message) {
            posted_.push_back(std::to_string(listener.browserId) + " " + message.name + " " + JsonItems(message));
          };
          return std::make_shared<TrayAction>(name, std::move(deps));
        },
        [] { return kAppBrowserId; });
    executor_ = std::make_unique<TrayExecutor>(trays_);
    // As dapp.createTray does: the page files the record, then the host makes the tray.
    FileRecord("t");
    trays_->CreateTray("t");
  }
  static void FileRecord(const std::string& name) {
    Json::Value record(Json::objectValue);
    record["name"] = name;
    record["browserId"] = kAppBrowserId;
    record["iconIndex"] = 0;
    ASSERT_TRUE(RegistryPut(kRegistryKindTray, record));
  }
  void TearDown() override {
    executor_.reset();
    trays_.reset();
    std::filesystem::remove_all(folder_);
    ProcessSettings().app_name = kDefaultAppName;
    SharedStateTest::TearDown();
  }

  static std::string JsonItems(const ObjectMessage& message) {
    std::string items;
    for (Json::ArrayIndex i = message.FirstArgumentIndex(); i < message.arguments.size(); ++i) {
      items += (items.empty() ? "" : ",") + message.arguments[i].asString();
    }
    return "[" + items + "]";
  }

  std::string Icon(const std::string& name) {
    const std::string path = (folder_ / name).string();
    std::ofstream(path) << "icon";
    return path;
  }

  std::optional<ReplyRule> Run(const std::string& name, std::vector<Json::Value> items,
                               int sender = kSender, bool wait = false, const std::string& tray = "t") {
    ObjectMessage message = ObjectMessage::ForTray(name, wait, tray);
    for (const Json::Value& item : items) message.Add(item);
    last_ = message;
    // A waiting message's caller awaits its answer from the moment it sends it.
    if (wait) ExpectCallAnswer(sender, message.sequence);
    return executor_->Execute(MessageSource{sender, nullptr}, message);
  }

  // The lines the back-end logged since the last call.
  std::vector<std::string> Logged() { return std::exchange(log_, {}); }

  std::filesystem::path folder_;
  std::vector<std::string> log_;
  TrayBackendEvents* events_ = nullptr;
  ListenerTable listeners_;
  std::vector<std::string> posted_;
  std::shared_ptr<BrowserTrays> trays_;
  std::unique_ptr<TrayExecutor> executor_;
  ObjectMessage last_;
};

TEST_F(TrayExecutorTest, EveryRowReachesItsOperationOnTheNamedTray) {
  struct Case {
    const char* name;
    std::vector<Json::Value> items;
    const char* logged;  // one of the back-end's lines for the message; null: none
  } cases[] = {
      {kTrayAddIconMessage, {Icon("a.ico")}, "place a.ico"},
      // The tray holds its icon already: b shows at the next show.
      {kTrayAddIconMessage, {Icon("b.ico")}, nullptr},
      {kTrayShowMessage, {}, "show b.ico"},
      {kTrayHideMessage, {}, "hide"},
      {kTrayActiveIconMessage, {0}, "show a.ico"},
      {kTrayCycleIconsMessage, {2}, "timer 500"},
      {kTrayStopMessage, {}, "stop timer"},
      {kTrayFlashIconMessage, {1, 3}, "timer 500"},
      {kTrayRemoveIconMessage, {0}, "show b.ico"},
      {kTrayShowBalloonMessage, {"hi"}, "balloon hi||15000|0"},
      {kTrayAddMenuItemMessage, {"a", "Open"}, "append 10 Open"},
      {kTraySetMenuItemMessage, {"a", R"({"caption":"Shut","enabled":false})"}, "caption 10 Shut"},
      {kTraySetMenuItemMessage, {"a", "{}"}, "enabled 10 1"},
      {kTrayDelMenuItemMessage, {"a"}, "delete 10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Run(c.name, c.items), ReplyRule::kNoReply);
    const std::vector<std::string> logged = Logged();
    if (c.logged == nullptr) {
      EXPECT_TRUE(logged.empty());
    } else {
      EXPECT_NE(std::find(logged.begin(), logged.end(), c.logged), logged.end()) << ::testing::PrintToString(logged);
    }
  }
}

TEST_F(TrayExecutorTest, IconIndexIsAnsweredWhereTheCallerLooks) {
  EXPECT_EQ(Run(kTrayIconIndexMessage, {}, kSender, true), ReplyRule::kAnsweredNow);
  EXPECT_EQ(FiledCallAnswer(kSender, last_.sequence), Json::Value(-1));
  Run(kTrayAddIconMessage, {Icon("a.ico")});
  Run(kTrayAddIconMessage, {Icon("b.ico")});
  Run(kTrayIconIndexMessage, {}, kSender, true);
  EXPECT_EQ(FiledCallAnswer(kSender, last_.sequence), Json::Value(1));
}

TEST_F(TrayExecutorTest, TheBalloonsArgumentsAreReadByTheListsLength) {
  struct Case {
    std::vector<Json::Value> items;
    const char* logged;  // "" for no balloon
  } cases[] = {
      {{"hi"}, "balloon hi||15000|0"},
      {{"hi", 20000}, "balloon hi||20000|0"},
      {{"hi", 20000, "T"}, "balloon hi|T|20000|0"},
      {{"hi", 20000, "T", 2}, "balloon hi|T|20000|2"},
      {{}, ""},
      {{"hi", 20000, "T", 2, 9}, ""},
  };
  // A balloon comes from the tray's icon.
  Run(kTrayAddIconMessage, {Icon("a.ico")});
  Logged();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logged);
    Run(kTrayShowBalloonMessage, c.items);
    const std::vector<std::string> logged = Logged();
    EXPECT_EQ(logged, std::string(c.logged).empty() ? std::vector<std::string>{} : std::vector<std::string>{c.logged});
  }
}

TEST_F(TrayExecutorTest, MenuChoicesAndEventsGoToTheSenderThatRegisteredThem) {
  Run(kTrayAddMenuItemMessage, {"plain", "Plain"});
  Run(kTrayAddMenuItemMessage, {"open", "Open", "t_open"});
  Run(kTrayAddMenuItemMessage, {"late", "Late"});
  Run(kTraySetMenuItemCallBackMessage, {"late"}, kOtherSender);
  Run(kTrayAddListenerMessage, {kTrayEventDblClick}, kOtherSender);
  ASSERT_NE(events_, nullptr);
  for (int id : {10, 11, 12, 0}) events_->OnMenuChoice(id);
  events_->OnDoubleClick();
  events_->OnBalloonClick();
  EXPECT_EQ(posted_, (std::vector<std::string>{"31 Callback_MenuCallBack [open]",
                                               "32 Callback_MenuCallBack [late]", "32 Callback_OnDblClick []"}));
  posted_.clear();
  Run(kTrayRemoveListenerMessage, {kTrayEventDblClick});
  events_->OnDoubleClick();
  EXPECT_TRUE(posted_.empty());
}

TEST_F(TrayExecutorTest, AFlashWithoutIconsIsAnErrorOfTheMessage) {
  EXPECT_THROW(Run(kTrayFlashIconMessage, {0, 3}), Error);
  Run(kTrayAddIconMessage, {Icon("a.ico")});
  EXPECT_NO_THROW(Run(kTrayFlashIconMessage, {0, 3}));
}

TEST_F(TrayExecutorTest, UnknownTraysAndNamesDoNothing) {
  EXPECT_FALSE(Run(kTrayShowMessage, {}, kSender, false, "other").has_value());
  EXPECT_FALSE(Run("Flash", {}).has_value());
  EXPECT_FALSE(Run("Callback_OnDblClick", {}).has_value());
  EXPECT_TRUE(Logged().empty());
}

TEST_F(TrayExecutorTest, CreateKeepsAnExistingTrayAndRemoveReleasesItsIconAndRecord) {
  const std::weak_ptr<TrayAction> made = trays_->Find("t");
  Run(kTrayAddIconMessage, {Icon("a.ico")});
  Json::Value record = RegistryGet(kRegistryKindTray, "t");
  EXPECT_EQ(record["browserId"], kAppBrowserId);
  EXPECT_EQ(record["iconIndex"], 0);
  record["iconIndex"] = 4;
  ASSERT_TRUE(RegistryPut(kRegistryKindTray, record));

  trays_->CreateTray("t");
  EXPECT_EQ(trays_->Find("t"), made.lock());
  EXPECT_EQ(RegistryGet(kRegistryKindTray, "t")["iconIndex"], 0);
  trays_->CreateTray("");
  EXPECT_EQ(trays_->Find(""), nullptr);

  Logged();
  trays_->RemoveTray("t");
  EXPECT_TRUE(made.expired());
  EXPECT_EQ(Logged(), std::vector<std::string>{"remove"});
  EXPECT_TRUE(RegistryGet(kRegistryKindTray, "t").isNull());
  EXPECT_FALSE(Run(kTrayShowMessage, {}).has_value());
}

// A page's createTray files the tray's record before "CreateTray" comes here, and its
// removeTray drops the record before "RemoveTray" comes. Were the host to record the tray
// anew, a createTray of the name right after a removeTray would find the removed tray's record
// and fail with "the tray already exists.", and the trays would list a tray already removed.
TEST_F(TrayExecutorTest, ATrayRemovedByAPageIsListedOnlyWhileThePageHasItsRecord) {
  // createTray("gone"); removeTray("gone")
  FileRecord("gone");
  ASSERT_TRUE(RegistryRemove(kRegistryKindTray, "gone"));
  trays_->CreateTray("gone");
  EXPECT_NE(trays_->Find("gone"), nullptr);
  EXPECT_TRUE(RegistryGet(kRegistryKindTray, "gone").isNull());
  trays_->RemoveTrayForPage("gone");
  EXPECT_EQ(trays_->Find("gone"), nullptr);
  EXPECT_TRUE(RegistryGet(kRegistryKindTray, "gone").isNull());

  // createTray("again"); removeTray("again"); createTray("again"): the page's second record is
  // the one there when the messages come, and it stays with the tray made again.
  FileRecord("again");
  ASSERT_TRUE(RegistryRemove(kRegistryKindTray, "again"));
  FileRecord("again");
  trays_->CreateTray("again");
  const std::weak_ptr<TrayAction> first = trays_->Find("again");
  trays_->RemoveTrayForPage("again");
  EXPECT_TRUE(first.expired());
  EXPECT_FALSE(RegistryGet(kRegistryKindTray, "again").isNull());
  trays_->CreateTray("again");
  EXPECT_NE(trays_->Find("again"), nullptr);
  EXPECT_EQ(RegistryGet(kRegistryKindTray, "again")["browserId"], kAppBrowserId);

  // The end of the page that made a tray takes its record too.
  trays_->RemoveTray("again");
  EXPECT_TRUE(RegistryGet(kRegistryKindTray, "again").isNull());
}

}  // namespace
}  // namespace duvo3
