#include "host/browser/browser_client.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "host/common/browser_identity.h"
#include "host/browser/main_window.h"
#include "host/common/call_semaphore.h"
#include "host/common/shared_state_fixture.h"
#include "host/startup/app_info.h"
#include "lib/base/app_values.h"

namespace duvo3 {
namespace {

constexpr int kBrowserId = 41;

class BrowserClientTest : public SharedStateTest {
 protected:
  void SetUp() override {
    SharedStateTest::SetUp();
    AppName() = "client-app";
    HostLogPath() = "/tmp/duvo3-client-test-" + std::to_string(getpid()) + ".log";
    std::remove(HostLogPath().c_str());
    BrowserList().clear();
    OpenBrowsers().clear();
    client_ = BrowserClient::Create();
    client_->SetQuitLoop([this] { ++quits_; });
    for (const char* kind : {"app", "win", "page", "iepage", "tray"}) {
      BrowserClient::SetExecutor(kind, [this, kind](const MessageSource& source,
                                                    const ObjectMessage& message) {
        executed_.push_back(std::string(kind) + ":" + message.ObjectName() + "/" +
                            message.WindowName());
        if (message.name == "ThrowStd") throw std::runtime_error("std failure");
        if (message.name == "ThrowText") throw "text failure";
        if (message.name == "ThrowString") throw std::string("string failure");
        if (message.name == "ThrowOther") throw 42;
      });
    }
    OpenSharedState(kBrowserId);
    DrainCallSemaphore(kBrowserId);
  }
  void TearDown() override {
    for (const char* kind : {"app", "win", "page", "iepage", "tray"}) {
      BrowserClient::SetExecutor(kind, nullptr);
    }
    BrowserClient::SetBeforeCloseHandler("app", nullptr);
    BrowserClient::SetBeforeCloseHandler("win", nullptr);
    BrowserClientInstance().reset();
    std::remove(HostLogPath().c_str());
    SharedStateTest::TearDown();
  }

  // Routes the message and tells whether the waiting sender was released.
  bool Route(const ObjectMessage& message, bool fromRenderer = true) {
    client_->RouteBrowserMessage(MessageSource{kBrowserId, nullptr}, message, fromRenderer);
    return DrainCallSemaphore(kBrowserId) > 0;
  }
  std::string HostLog() {
    std::ifstream in(HostLogPath());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::shared_ptr<BrowserClient> client_;
  std::vector<std::string> executed_;
  int quits_ = 0;
};

TEST_F(BrowserClientTest, RoutesByKindAndReleasesWaitingSenders) {
  struct Case {
    const char* what;
    ObjectMessage message;
    const char* executed;  // "" when no executor runs
    bool released;
  };
  Case cases[] = {
      {"app ignores item 2", ObjectMessage::ForApp("GetIECookie", true).Add("first argument"),
       "app:/", true},
      {"app GetCookie is released by the cookie reader", ObjectMessage::ForApp("GetCookie", true),
       "app:/", false},
      {"app without waiting", ObjectMessage::ForApp("Hide", false), "app:/", false},
      {"window", ObjectMessage::ForWin("Show", true, "main"), "win:main/", true},
      {"page names page and window", ObjectMessage::ForPage("Reload", true, "p1", "main"),
       "page:p1/main", true},
      {"iepage", ObjectMessage::ForIePage("Go", false, "ie1", "main"), "iepage:ie1/main", false},
      {"tray", ObjectMessage::ForTray("Blink", true, "t1"), "tray:t1/", true},
      {"window Source is released by its target",
       ObjectMessage::ForWin("Source", true, "main"), "win:main/", false},
      {"page Text is released by its target", ObjectMessage::ForPage("Text", true, "p", "w"),
       "page:p/w", false},
      {"app Source is released here", ObjectMessage::ForApp("Source", true), "app:/",
       true},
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
  ObjectMessage unknown{"Anything", Json::Value(Json::arrayValue), 0};
  unknown.arguments.append("spaceship");
  unknown.arguments.append(true);
  unknown.sequence = NextCallSequence();
  EXPECT_TRUE(Route(unknown));
  EXPECT_TRUE(executed_.empty());

  // Not from a web process: nothing runs and nobody is released.
  EXPECT_FALSE(Route(ObjectMessage::ForApp("GetCookie", true), false));
  EXPECT_TRUE(executed_.empty());

  // An executor that is not bound runs nothing; the sender is released all the same.
  BrowserClient::SetExecutor("tray", nullptr);
  EXPECT_TRUE(Route(ObjectMessage::ForTray("Blink", true, "t1")));
  EXPECT_TRUE(executed_.empty());
}

TEST_F(BrowserClientTest, FailingExecutorIsLoggedAndLeavesTheSenderWaiting) {
  struct Case {
    const char* name;
    const char* logged;
  } cases[] = {
      {"ThrowStd", "[ProcessMessageReceived Error]:std failure"},
      {"ThrowText", "[ProcessMessageReceived Error]:text failure"},
      {"ThrowString", "[ProcessMessageReceived Error]:string failure"},
      {"ThrowOther", "[ProcessMessageReceived Error]:Error!"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(Route(ObjectMessage::ForApp(c.name, true))) << c.name;
    EXPECT_NE(HostLog().find(c.logged), std::string::npos) << c.name << "\n" << HostLog();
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
  ASSERT_EQ(OpenBrowsers().size(), 2u);

  client_->BrowserClosing(1, nullptr);
  EXPECT_EQ(quits_, 1);
  EXPECT_TRUE(OpenBrowsers().empty());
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
  EXPECT_EQ(OpenBrowsers().size(), 1u);
  // The unlisted browser leaves the open list but does not end the loop, even as the last.
  client_->BrowserClosing(7, nullptr);
  EXPECT_EQ(quits_, 0);
  EXPECT_TRUE(OpenBrowsers().empty());

  AddBrowserEntry(3, "win", "other", "");
  client_->BrowserCreated(3, nullptr);
  client_->BrowserClosing(3, nullptr);
  EXPECT_EQ(quits_, 1);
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

TEST(AppRecordTest, CarriesTheManifestSettingsWithTheirTypes) {
  RunningAppInfo() = AppInfo();
  RunningAppInfo().name = "rec";
  RunningAppInfo().logsizelimit = 5000000000LL;
  CachePath() = "/tmp/cache/";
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
