// dapp's methods for listeners, browser services and local actions: what each checks, sends
// and returns, and what the render process does by itself.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "host/renderer/api/memory_release.h"

#include "api_test_fixture.h"
#include "host/common/app_settings.h"
#include "host/common/call_semaphore.h"
#include "host/common/reply_store.h"
#include "host/renderer/api/app_header_map.h"
#include "host/renderer/api/app_texts.h"
#include "host/renderer/api/frame_contexts.h"
#include "host/renderer/api/synthetic_mouse.h"
#include "lib/base/files.h"
#include "lib/base/text.h"
#include "lib/crypto/cipher_key_setting.h"
#include "lib/crypto/ciphers.h"

namespace duvo3::testing {
namespace {

// The one message a call sent: its name, its items from [2] (as JSON) and whether it waits.
void ExpectOneMessage(const std::vector<PeerDelivery>& sent, const char* name, const char* items,
                      bool waits) {
  ASSERT_EQ(sent.size(), 1u);
  const ObjectMessage& message = sent[0].message;
  EXPECT_EQ(message.name, name);
  EXPECT_EQ(message.Waits(), waits);
  Json::Value got(Json::arrayValue);
  for (Json::ArrayIndex i = 2; i < message.arguments.size(); ++i) got.append(message.arguments[i]);
  EXPECT_EQ(JsonToText(got), items);
}

using DappServicesTest = DappTest;

TEST_F(DappServicesTest, AddListenerKeepsTheLastFunctionAndTellsTheBrowserProcessEachTime) {
  StartApp();
  EXPECT_EQ(page->Text("dapp.addListener('', function () {})"), "false");
  EXPECT_TRUE(sent.empty());

  page->Eval("var first = function () { return 1; }, second = function () { return 2; };");
  EXPECT_EQ(page->Text("dapp.addListener('OnTitleChange', first)"), "true");
  EXPECT_EQ(page->Text("dapp.addListener('OnTitleChange', second)"), "true");
  GRef<JSCValue> stored = ScriptListeners().Find({ObjectKind::kApp, "sample", "OnTitleChange"});
  ASSERT_TRUE(stored);
  GRef<JSCValue> result(jsc_value_function_call(stored.get(), G_TYPE_NONE));
  EXPECT_EQ(jsc_value_to_int32(result.get()), 2);

  ASSERT_EQ(SentNames(), (std::vector<std::string>{"AddListener", "AddListener"}));
  const ObjectMessage& message = sent[1].message;
  EXPECT_FALSE(message.Waits());
  ASSERT_EQ(message.arguments.size(), 4u);
  EXPECT_EQ(message.arguments[2].asString(), "OnTitleChange");
  EXPECT_EQ(message.arguments[3].asUInt64(), 0u);  // the page's main frame

  EXPECT_EQ(page->Thrown("dapp.addListener('OnTitleChange', 5)"), kParamsInvalid);
  EXPECT_EQ(sent.size(), 2u);
}

TEST_F(DappServicesTest, RemoveListenerAlwaysTellsTheBrowserProcessUnlessTheNameIsEmpty) {
  StartApp();
  page->Eval("dapp.addListener('OnLoadEnd', function () {})");
  EXPECT_EQ(page->Text("dapp.removeListener('OnLoadEnd')"), "true");
  EXPECT_FALSE(ScriptListeners().Find({ObjectKind::kApp, "sample", "OnLoadEnd"}));
  EXPECT_EQ(page->Text("dapp.removeListener('OnNeverAdded')"), "true");
  EXPECT_EQ(page->Text("dapp.removeListener('')"), "false");
  EXPECT_EQ(SentNames(), (std::vector<std::string>{"AddListener", "RemoveListener", "RemoveListener"}));
  EXPECT_EQ(sent.back().message.arguments[2].asString(), "OnNeverAdded");
}

TEST_F(DappServicesTest, KeyEventsCarryOneToThreeKeys) {
  StartApp();
  struct Case {
    const char* call;
    std::vector<int> keys;
  } cases[] = {
      {"dapp.sendKeyEvent(13)", {13}},
      {"dapp.sendKeyEvent(17, 67)", {17, 67}},
      {"dapp.sendKeyEvent(16, 17, 65)", {16, 17, 65}},
      {"dapp.sendKeyEvent(1, 2, 3, 4)", {}},
      {"dapp.sendKeyEvent('65', 65.5, true)", {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    sent.clear();
    EXPECT_EQ(page->Text(c.call), "true");
    ASSERT_EQ(sent.size(), 1u);
    const ObjectMessage& message = sent[0].message;
    EXPECT_EQ(message.name, "SendKeyEvent");
    ASSERT_EQ(message.arguments.size(), 2 + c.keys.size());
    for (std::size_t i = 0; i < c.keys.size(); ++i) EXPECT_EQ(message.arguments[static_cast<Json::ArrayIndex>(2 + i)].asInt(), c.keys[i]);
  }
  sent.clear();
  EXPECT_EQ(page->Thrown("dapp.sendKeyEvent()"), kParamsInvalid);
  EXPECT_TRUE(sent.empty());
}

TEST_F(DappServicesTest, RequestsCarryTheirArgumentsAndReturnAsDocumented) {
  StartApp();
  struct Case {
    const char* call;
    const char* result;
    const char* name;
    const char* items;  // JSON of the items from [2]
  } cases[] = {
      {"dapp.showDevTools(1, 2)", "true", "ShowDevTools", "[]"},
      {"dapp.closeDevTools()", "true", "CloseDevTools", "[]"},
      {"dapp.close()", "true", "Close", "[]"},
      {"dapp.setProxy('u', 'p')", "true", "SetProxy", R"(["u","p"])"},
      {"dapp.removeCookie('http://a/', 'n')", "true", "RemoveCookie", R"(["http://a/","n"])"},
      {"dapp.setDetectIeFileDownload(true)", "undefined", "SetDetectIeFileDownload", "[true]"},
      {"dapp.sendAppMessage('C', 'T', 'text')", "true", "SendAppMessage", R"(["C","T","text"])"},
      {"dapp.setHeaderMap({'X-App': 1, Accept: 'a'})", "true", "SetHeaderMap",
       R"(["{\"Accept\":\"a\",\"X-App\":1}"])"},
      {"dapp.clearHeaderMap()", "true", "ClearHeaderMap", "[]"},
      // The caller gives its own heap back; the host asks every other process.
      {"dapp.releaseMemory('ignored')", "true", "ReleaseMemory", "[]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    sent.clear();
    EXPECT_EQ(page->Text(c.call), c.result);
    ExpectOneMessage(sent, c.name, c.items, false);
  }
  sent.clear();
  EXPECT_EQ(page->Thrown("dapp.setProxy('u')"), "The number of parameters must be 2.");
  EXPECT_EQ(page->Thrown("dapp.setHeaderMap('text')"), kParamsInvalid);
  EXPECT_TRUE(sent.empty());
}

// A flood of releaseMemory calls in one turn trims this process once and tells the host once;
// the host asks every web process, and one that shows several views gets one request for each
// of them in a row: they join one trim too. The next turn's call releases again.
TEST_F(DappServicesTest, ReleaseMemoryCallsOfOneTurnJoinOneRelease) {
  StartApp();
  const auto endTurn = [] {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  };
  endTurn();
  sent.clear();
  EXPECT_EQ(page->Text("(function () { var all = true; for (var i = 0; i < 20000; i++) all = dapp.releaseMemory() && all; return all; })()"),
            "true");
  ExpectOneMessage(sent, "ReleaseMemory", "[]", false);
  EXPECT_FALSE(TrimOncePerTurn());
  endTurn();
  EXPECT_TRUE(TrimOncePerTurn());
  EXPECT_FALSE(TrimOncePerTurn());
  endTurn();
  sent.clear();
  EXPECT_EQ(page->Text("dapp.releaseMemory()"), "true");
  ExpectOneMessage(sent, "ReleaseMemory", "[]", false);
  endTurn();
}

// A browser process that answers each waiting call at once, as the router would.
class AnsweringTest : public DappTest {
 protected:
  void SetUp() override {
    DappTest::SetUp();
    SetPeerTransport(std::make_shared<DirectTransport>([this](const PeerDelivery& delivery) {
      sent.push_back(delivery);
      const ObjectMessage& message = delivery.message;
      FileCallAnswer(delivery.browserId, message.sequence, "sample" + message.name, answer);
      ReleaseCallSemaphore(delivery.browserId, message.sequence);
    }));
    OpenSharedState(kAppBrowser);
  }
  Json::Value answer;
};

// The white-list calls wait until the browser process holds the list they changed, so the
// page's next request meets it; they answer true, with nothing to read.
TEST_F(AnsweringTest, WhiteListChangesWaitForTheBrowserProcess) {
  StartApp();
  answer = "ignored";
  const struct Case {
    const char* call;
    const char* name;
    const char* items;  // JSON of the items from [2]
  } cases[] = {
      {"dapp.clearCrossOriginWhitelist(1)", "ClearCrossOriginWhitelist", "[]"},
      {"dapp.addCrossOriginWhitelist('', 'https', 'a.test', true)", "AddCrossOriginWhitelist",
       R"(["","https","a.test",true])"},
      {"dapp.removeCrossOriginWhitelist('o', '', '', false)", "RemoveCrossOriginWhitelist",
       R"(["o","","",false])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    sent.clear();
    EXPECT_EQ(page->Text(c.call), "true");
    ExpectOneMessage(sent, c.name, c.items, true);
  }
}

TEST_F(AnsweringTest, WaitingCallsReturnTheFiledAnswer) {
  StartApp();
  answer = "a=1;b=2";
  EXPECT_EQ(page->Text("dapp.getCookie('http://127.0.0.1/')"), "a=1;b=2");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(sent[0].message.Waits());
  EXPECT_EQ(sent[0].message.arguments[2].asString(), "http://127.0.0.1/");

  answer = Json::Value();
  EXPECT_EQ(page->Text("JSON.stringify(dapp.getCookie('http://none/'))"), "\"\"");
  EXPECT_EQ(page->Text("dapp.getIECookie('http://a/', 'n') === null"), "true");
  EXPECT_EQ(page->Text("dapp.setIECookie('http://a/', 'k=v') === null"), "true");

  answer = "";
  EXPECT_EQ(page->Text("JSON.stringify(dapp.getIECookie('http://a/', 'missing'))"), "\"\"");
  answer = true;
  EXPECT_EQ(page->Text("dapp.setIECookie('http://a/', 'k=v')"), "true");
  EXPECT_EQ(sent.back().message.name, "SetIECookie");
  EXPECT_EQ(page->Thrown("dapp.getCookie()"), "The number of parameters must be 1.");
}

TEST_F(DappServicesTest, ExecuteJavaScriptRunsAtOnceInTheApplicationBrowser) {
  StartApp();
  EXPECT_EQ(page->Text("dapp.executeJavaScript('var ran = 41 + 1')"), "true");
  EXPECT_EQ(page->Text("ran"), "42");
  // A failing script is not the caller's failure.
  EXPECT_EQ(page->Text("dapp.executeJavaScript('throw new Error(\"x\")', true)"), "true");
  // A frame by identifier, among the frames the web process keeps: this page's main frame
  // has id 0. An identifier that no frame has runs nothing and answers false.
  FrameContext frame;
  frame.context = GRef<JSCContext>::Retain(page->context());
  frame.browserId = kAppBrowser;
  frame.frameId = 0;
  frame.mainFrame = true;
  ProcessFrameContexts().Replace(frame);
  EXPECT_EQ(page->Text("dapp.executeJavaScript('ran = 7', false, '', '0')"), "true");
  EXPECT_EQ(page->Text("ran"), "7");
  EXPECT_EQ(page->Text("dapp.executeJavaScript('ran = 8', false, '', '99')"), "false");
  EXPECT_EQ(page->Text("ran"), "7");
  ProcessFrameContexts().RemoveBrowser(kAppBrowser);
  EXPECT_TRUE(sent.empty());
}

TEST_F(DappServicesTest, ExecuteJavaScriptFromAnotherBrowserGoesToTheBrowserProcess) {
  StartApp();
  TestPage& window = OtherPage();
  EXPECT_EQ(window.Text("dapp.executeJavaScript('x()')"), "true");
  EXPECT_EQ(window.Text("dapp.executeJavaScript('y()', false, 'f', 7, 'extra')"), "true");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].browserId, kOtherBrowser);
  EXPECT_EQ(JsonToText(sent[0].message.arguments), R"js(["app",false,"x()",true,"",""])js");
  EXPECT_EQ(JsonToText(sent[1].message.arguments), R"js(["app",false,"y()",false,"f",""])js");
}

TEST_F(DappServicesTest, ExecuteJavaScriptArgumentRules) {
  StartApp();
  struct Case {
    const char* call;
    const char* thrown;
  } cases[] = {
      {"dapp.executeJavaScript()", kParamsInvalid},
      {"dapp.executeJavaScript(5)", kParamsInvalid},
      {"dapp.executeJavaScript('x', 1)", kParamsInvalid},
      {"dapp.executeJavaScript('x', 'main', 'f')", kParamsInvalid},
      {"dapp.executeJavaScript('x', 1, 'f', 'i')", "The number of parameters can not be more than 3."},
  };
  for (const Case& c : cases) EXPECT_EQ(page->Thrown(c.call), c.thrown) << c.call;
  EXPECT_TRUE(sent.empty());

  CloseAppRegistry();
  ProcessSettings().app_id += "-gone";  // a store without the application's record
  EXPECT_EQ(page->Thrown("dapp.executeJavaScript('x()')"), kAppGone);
}

class ReloadManifestTest : public DappTest {
 protected:
  void SetUp() override {
    DappTest::SetUp();
    folder_ = std::filesystem::temp_directory_path() / ("duvo3-reload-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    ProcessSettings().app_folder = folder_.string() + "/";
    ProcessSettings().exe_folder = folder_.string() + "/";
    ProcessSettings().launch_params = "[]";
  }
  void TearDown() override {
    std::filesystem::remove_all(folder_);
    ProcessSettings().app_folder.clear();
    ProcessSettings().exe_folder.clear();
    ProcessSettings().launch_params.clear();
    DappTest::TearDown();
  }
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(folder_ / name, std::ios::binary) << text;
  }
  std::filesystem::path folder_;
};

TEST_F(ReloadManifestTest, RewritesFourMembersOfTheRecord) {
  StartApp();
  EXPECT_EQ(page->Text("dapp.reloadManifest()"), "false");
  EXPECT_EQ(RegistryGet(kRegistryKindApp, "sample")["version"].asString(), "1.2.3");

  Write("manifest.json", R"({"manifest_version": 3, "version": "2.0", "index": "start.html",
                             "description": "Neu ü", "name": "ignored"})");
  EXPECT_EQ(page->Text("dapp.reloadManifest()"), "true");
  Json::Value record = RegistryGet(kRegistryKindApp, "sample");
  EXPECT_EQ(record["version"].asString(), "2.0");
  EXPECT_EQ(record["url"].asString(), "start.html");
  EXPECT_EQ(record["description"].asString(), "Neu ü");
  EXPECT_EQ(record["manifest_version"].asInt(), 3);
  EXPECT_EQ(record["name"].asString(), "sample");
  EXPECT_EQ(record["path"].asString(), "/apps/sample/");

  // Not an object (nor null), or an object broken off or with a stray comma (as an editor
  // may have left it half-saved): refused, the record stays.
  for (const char* text : {R"(["manifest_version"])", R"({"manifest_version": 4, "version": "4.0")",
                           R"({"manifest_version": 4, "version": "4.0",})"}) {
    Write("manifest.json", text);
    EXPECT_EQ(page->Text("dapp.reloadManifest()"), "false") << text;
    EXPECT_EQ(RegistryGet(kRegistryKindApp, "sample")["version"].asString(), "2.0") << text;
  }

  // A registry without the record (as after a read that failed) is not overwritten with the
  // four members.
  Write("manifest.json", R"({"manifest_version": 1, "version": "3.0"})");
  CloseAppRegistry();
  ProcessSettings().app_id += "-empty";
  EXPECT_EQ(page->Text("dapp.reloadManifest()"), "true");
  EXPECT_TRUE(RegistryGet(kRegistryKindApp, "sample").isNull());
}

TEST_F(ReloadManifestTest, ReadsEncryptedManifestsAndTheOneTheProcessWasStartedWith) {
  StartApp();
  Write("plain.json", R"({"version": "9.9", "index": "e.html"})");
  const std::string key = LoadCipherKeySetting(ProcessSettings().exe_folder);
  ASSERT_TRUE(BlowfishEncryptFile(key, (folder_ / "plain.json").string(),
                                  (folder_ / "manifest.json").string(), false));
  EXPECT_EQ(page->Text("dapp.reloadManifest()"), "true");
  Json::Value record = RegistryGet(kRegistryKindApp, "sample");
  EXPECT_EQ(record["version"].asString(), "9.9");
  EXPECT_EQ(record["manifest_version"].asInt(), 0);
  EXPECT_EQ(record["description"].asString(), "");

  Write("other.json", R"({"manifest_version": 2, "version": "5.0"})");
  Json::Value pieces(Json::arrayValue);
  pieces.append("/bin/duvo3");
  pieces.append("--manifest=\"" + (folder_ / "missing.json").string() + "\"");
  pieces.append("--manifest=other.json");  // the last one wins, relative to the application
  ProcessSettings().launch_params = JsonToText(pieces);
  EXPECT_EQ(page->Text("dapp.reloadManifest()"), "true");
  EXPECT_EQ(RegistryGet(kRegistryKindApp, "sample")["version"].asString(), "5.0");
}

TEST_F(DappServicesTest, ApplyingHeaderMessages) {
  StartApp();
  struct Case {
    Json::Value item;
    const char* kept;
  } cases[] = {{R"({"A":"1"})", R"({"A":"1"})"}, {"", ""}, {"[1]", ""}, {"{}", "{}"}, {Json::Value(), ""}};
  for (const Case& c : cases) {
    ObjectMessage message = ObjectMessage::ForApp("SetHeaderMap", false);
    message.Add(c.item);
    app->extraHeaders() = Json::Value("old");
    ApplyHeaderMapMessage(*app, message);
    EXPECT_EQ(JsonToText(app->extraHeaders()), c.kept);
  }
}

// The engine builds a request during the script's call that makes it, before the browser
// process could echo a map back: the calling process holds the map as soon as the call
// returns, and a clear drops it just as soon.
TEST_F(DappServicesTest, HeaderMapCallsTakeEffectInTheCallingProcessAtOnce) {
  StartApp();
  app->extraHeaders() = Json::Value();
  EXPECT_EQ(page->Text("dapp.setHeaderMap({'X-Life': 'now', 'X-Num': 2})"), "true");
  EXPECT_EQ(JsonToText(app->extraHeaders()), R"({"X-Life":"now","X-Num":2})");
  EXPECT_EQ(page->Text("dapp.clearHeaderMap()"), "true");
  EXPECT_TRUE(app->extraHeaders().isNull());
  // A refused argument leaves the map as it was.
  page->Text("dapp.setHeaderMap({'X-Kept': '1'})");
  EXPECT_EQ(page->Thrown("dapp.setHeaderMap('text')"), kParamsInvalid);
  EXPECT_EQ(JsonToText(app->extraHeaders()), R"({"X-Kept":"1"})");
}

TEST(SyntheticMouseTest, ClampsAndNormalisesOnTheScreensOwnBounds) {
  const ScreenSize screen{1280, 1024};
  EXPECT_EQ(ClampToScreen(-5, 1280), 0);
  EXPECT_EQ(ClampToScreen(99999, 1024), 1024);
  EXPECT_EQ(ClampToScreen(640, 1280), 640);
  struct Case {
    int x, y, dx, dy;
  } cases[] = {{1280, 1024, 65535, 65535}, {640, 512, 32767, 32767}, {0, 0, 0, 0},
               {-3, 99999, 0, 65535}, {1, 1, 51, 63}};
  for (const Case& c : cases) {
    const NormalisedPoint point = NormalisedMousePoint(c.x, c.y, screen);
    EXPECT_EQ(point.dx, c.dx) << c.x;
    EXPECT_EQ(point.dy, c.dy) << c.y;
  }
  EXPECT_EQ(NormalisedMousePoint(5, 5, ScreenSize{}).dx, 0);
}

TEST(SyntheticMouseTest, FlagsBecomeAMovementThenButtons) {
  using K = MouseStep::Kind;
  const ScreenSize screen{1280, 1024};
  EXPECT_EQ(MouseStepsFor(kMouseMove | kMouseAbsolute | kMouseLeftDown | kMouseLeftUp, 65535, 32767, screen),
            (std::vector<MouseStep>{{K::kMoveTo, 1280, 511, 0}, {K::kPress, 0, 0, 1}, {K::kRelease, 0, 0, 1}}));
  EXPECT_EQ(MouseStepsFor(kMouseMove, 10, -4, screen), (std::vector<MouseStep>{{K::kMoveBy, 10, -4, 0}}));
  EXPECT_EQ(MouseStepsFor(kMouseRightDown | kMouseMiddleUp, 0, 0, screen),
            (std::vector<MouseStep>{{K::kPress, 0, 0, 3}, {K::kRelease, 0, 0, 2}}));
  // Without the movement flag the position is not touched; wheel and extra buttons carry no
  // data here and do nothing.
  EXPECT_TRUE(MouseStepsFor(kMouseAbsolute | 0x0800 | 0x0080, 100, 100, screen).empty());
}

}  // namespace
}  // namespace duvo3::testing
