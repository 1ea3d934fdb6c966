// window.external of an IE view's document: its five members, the waiting "RaiseEvent" call
// that asks the browser process, and the application's shared texts it reads and writes.
#include "iepage/renderer/ie_external.h"

#include <jsc/jsc.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/common/app_settings.h"
#include "host/common/protocol/iepage_protocol.h"
#include "host/renderer/api/api_test_fixture.h"
#include "host/renderer/api/custom_object_store.h"
#include "host/renderer/context_installers.h"
#include "host/renderer/process_app.h"

namespace duvo3 {
namespace {

using testing::AnsweringTransport;
using testing::TestPage;

constexpr int kView = 31;

class IeExternalTest : public SharedStateTest {
 protected:
  void SetUp() override {
    SharedStateTest::SetUp();
    ProcessSettings().app_name = "ie-external";
    RegisterIeExternalInstaller();
    SetPeerTransport(AnsweringTransport(sent, [this](const ObjectMessage&) { return answer; }));
    ContextSetup setup;
    setup.context = page.context();
    setup.browserId = kView;
    ContextInstallerAt(ContextSlot::kIeExternal).install(setup);
  }
  void TearDown() override {
    SetPeerTransport(nullptr);
    CurrentProcessApp().OnBrowserGone(kView);
    ProcessSettings().app_name = kDefaultAppName;
    SharedStateTest::TearDown();
  }

  std::vector<PeerDelivery> sent;
  Json::Value answer = true;
  TestPage page{kView};
};

// raiseEvent is false for a name never declared (nothing is sent); a declared one asks the
// browser process with the IE page's address from the view's identity and the values as texts
// (booleans "1" and "0"), and gives its answer.
TEST_F(IeExternalTest, ARaisedEventAsksTheBrowserProcessOnlyOnceDeclared) {
  CurrentProcessApp().OnBrowserCreated(kView, BrowserIdentity{kView, "iepage", "iep", "w1"});
  EXPECT_EQ(page.Text("external.raiseEvent('Ping', 1)"), "false");
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(page.Text("external.createEvent('Ping')"), "true");
  EXPECT_EQ(page.Text("external.raiseEvent('Ping', true, false, 'text', 5)"), "true");
  ASSERT_EQ(sent.size(), 1u);
  const ObjectMessage& message = sent.front().message;
  EXPECT_EQ(sent.front().target, PeerProcess::kBrowser);
  EXPECT_EQ(sent.front().browserId, kView);
  EXPECT_EQ(message.name, kIePageRaiseEventMessage);
  EXPECT_EQ(message.arguments, ParseJsonText(R"(["iepage",true,"iep","w1","Ping","1","0","text","5"])"));

  answer = false;
  EXPECT_EQ(page.Text("external.raiseEvent('Ping')"), "false");
  EXPECT_EQ(page.Text("external.raiseEvent('ping')"), "false");
  EXPECT_EQ(sent.size(), 2u);
}

// A view the host told nothing of has no IE page to raise for.
TEST_F(IeExternalTest, AViewWithoutIdentityRaisesNothing) {
  EXPECT_EQ(page.Text("external.createEvent('Ping')"), "true");
  EXPECT_EQ(page.Text("external.raiseEvent('Ping')"), "false");
  EXPECT_TRUE(sent.empty());
}

// putStr files under the upper-cased key, where dapp's getStr finds it; getStr reads in any
// case, "" for a missing key or a value that is no text.
TEST_F(IeExternalTest, SharedTextsAreTheApplicationsUnderUpperCasedKeys) {
  EXPECT_EQ(page.Text("external.putStr('greeting', 'hello')"), "true");
  EXPECT_EQ(RegistryGet(kRegistryKindCustomObj, "GREETING"), "hello");
  EXPECT_EQ(CustomObjectStore().GetStr("greeting"), "hello");
  EXPECT_EQ(page.Text("external.getStr('GreeTing')"), "hello");
  EXPECT_EQ(page.Text("external.getStr('missing')"), "");
  Json::Value number(Json::objectValue);
  number["name"] = "NUMBER";
  number["data"] = 5;
  ASSERT_TRUE(RegistryPut(kRegistryKindCustomObj, number));
  EXPECT_EQ(page.Text("external.getStr('number')"), "");
}

TEST_F(IeExternalTest, SixteenToTenGivesTheDecimalTextWithoutSeparators) {
  const std::pair<const char*, const char*> cases[] = {
      {"ff", "255"},
      {"FF", "255"},
      {"100000000", "4294967296"},
      {"ffffffffffffffffffffffffffffffff", "340282366920938463463374607431768211455"},
      {"0", "0"},
      {"xyz", ""},
  };
  for (const auto& [hex, decimal] : cases) {
    EXPECT_EQ(page.Text(std::string("external.sixteenToTen('") + hex + "')"), decimal) << hex;
  }
}

}  // namespace
}  // namespace duvo3
