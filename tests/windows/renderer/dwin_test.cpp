// dwin in a web process: what its properties read and send, what each method checks, sends
// and returns, how its waits end, and the window kind's rows of the render-side router.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>

#include <gtest/gtest.h>

#include "host/common/call_semaphore.h"
#include "host/common/protocol/win_protocol.h"
#include "host/common/reply_store.h"
#include "host/renderer/api/api_test_fixture.h"
#include "host/renderer/renderer_router.h"
#include "lib/base/text.h"
#include "windows/renderer/member_checks.h"
#include "windows/renderer/win_extra_headers.h"
#include "windows/renderer/win_host.h"
#include "windows/renderer/win_renderer_parts.h"

namespace duvo3::testing {
namespace {

// Tests dwin, the window object a page script sees, inside a render process whose browser-process
// side is faked by a transport that records each delivery and answers waiting calls from a map.
// Each test evaluates script in the own page (kWinBrowser) or the other page. It then checks what
// was thrown or returned, which messages were sent and with what items, and what the shared
// registry holds. Later tests push messages straight into RouteRendererMessage to check the window
// rows of the render-side router. SetUp stores the record before the host is built and installs
// dwin in both pages; TearDown undoes the header and host-id state some tests change.
constexpr int kWinBrowser = 9;
constexpr const char* kMustBe1 = "The number of parameters must be 1.";
constexpr const char* kMustBe2 = "The number of parameters must be 2.";
constexpr const char* kMustBe3 = "The number of parameters must be 3.";
constexpr const char* kMustBe8 = "The number of parameters must be 8.";
constexpr const char* kNotMore1 = "The number of parameters can not be more than 1.";
constexpr const char* kInvalid = "The parameters is invalid.";

// The record of window "main" as the browser process keeps it.
Json::Value MainRecord() {
  // The values here are what the record reads in the tests compare against, such as title "Main",
  // width 800 and opacity 255; browserId 9 equals kWinBrowser. The stored key is spelled onTaskbar
  // while the dwin property read from it is onTaskBar.
  return ParseJsonText(R"({"name":"main","type":1,"borderStyle":1,"onTaskbar":false,"minHeight":0,
      "maxHeight":0,"runtimeStyle":0,"minWidth":0,"maxWidth":0,"position":3,"rcTop":0,
      "rcBottom":0,"sizeable":true,"webSecurity":true,"ignoreCertificateErrors":false,
      "title":"Main","url":"index.html","width":800,"height":600,"top":10,"left":20,
      "stayOnTop":false,"windowState":0,"opacity":255,"minimizeToTray":false,"dragType":0,
      "visible":true,"enabled":true,"zoomLevel":0,"customCss":"","defaultDownloadPath":"",
      "showDownloadDlg":true,"silentDownload":false,"browserId":9})");
}

// A render process with window "main": one page of the window's own browser and one of
// another browser, each with its dwin. The browser process answers waiting calls with what
// `answers` holds for the message, or releases them without an answer.
class DwinTest : public DappTest {
 protected:
  void SetUp() override {
    DappTest::SetUp();
    // Every delivery is recorded before anything else, so tests can count messages that got no
    // answer as well as those that did.
    SetPeerTransport(std::make_shared<DirectTransport>([this](const PeerDelivery& delivery) {
      sent.push_back(delivery);
      const ObjectMessage& message = delivery.message;
      // Messages that do not wait are only recorded, and with answering false a waiting call is
      // neither answered nor released, so only the call's own checks can end its wait.
      if (!message.Waits() || !answering) return;
      auto found = answers.find(message.name);
      if (found != answers.end()) {
        // The canned answer is filed for the call's sequence under the window name joined to the
        // message name, for example "mainMsg" for a Msg call.
        FileCallAnswer(delivery.browserId, message.sequence, "main" + message.name, found->second);
      }
      // Release happens whether or not an answer was filed, so a message missing from `answers`
      // returns the call's empty result: null for canGoForward, "" for selectDir.
      ReleaseCallSemaphore(delivery.browserId, message.sequence);
    }));
    // Both browsers get their shared state before any host or page exists.
    OpenSharedState(kWinBrowser);
    OpenSharedState(kOtherBrowser);
    // The record goes into the registry before the host is made, so the first read already finds
    // it.
    ASSERT_TRUE(RegistryPut(kRegistryKindWin, MainRecord()));
    win = std::make_shared<RendererWinHost>(MainRecord(), "main", kWinBrowser);
    // Holding "main" in the app's objects is what makes router messages and events for "main"
    // count as a window of this process.
    app->Objects<RendererWinHost>().Insert("main", win);
    own = std::make_unique<TestPage>(kWinBrowser);
    // dwin goes into the own page first and then into the other page, which OtherPage creates.
    win->SetThisWinGlobal(own->context());
    OtherPage();
    win->SetThisWinGlobal(other->context());
  }
  void TearDown() override {
    // The own page goes before the base fixture tears down, and some tests have already reset it.
    own.reset();
    // The header test stores headers for "main" and the wait test sets the host id, so both are
    // reset here for the next test.
    SetWinExtraHeaders("main", Json::Value());
    HostInstanceId().clear();
    DappTest::TearDown();
  }

  // The items of the last message from [3] on, as JSON text.
  std::string LastItems() const {
    // Reads sent.back(), so callers must already have checked that something was sent.
    return ItemsText(sent.back().message);
  }

  std::shared_ptr<RendererWinHost> win;
  // Tests that need the window's browser to sit in another web process reset this page.
  std::unique_ptr<TestPage> own;
  // Keyed by message name, such as "CanGoBack"; a name missing from the map gets released without
  // an answer.
  std::map<std::string, Json::Value> answers;
  // Cleared by the wait test so that waiting calls end only when the host or the window is gone.
  bool answering = true;
};

TEST_F(DwinTest, RecordPropertiesReadTheirMembersAndOnTaskBarReadsTheStoredOption) {
  struct Case {
    const char* property;
    const char* value;  // JSON.stringify of the read
  } cases[] = {
      {"name", "\"main\""}, {"type", "1"}, {"onTaskBar", "false"}, {"position", "3"},
      {"sizeable", "true"}, {"webSecurity", "true"}, {"title", "\"Main\""}, {"width", "800"},
      {"opacity", "255"}, {"showDownloadDlg", "true"}, {"silentDownload", "false"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.property);
    EXPECT_EQ(other->Text(std::string("JSON.stringify(dwin.") + c.property + ")"), c.value);
  }
  // Removing zoomLevel from the stored record makes the read null, so reads go to the registry
  // each time and not to the record the host was built from.
  Json::Value record = MainRecord();
  record.removeMember("zoomLevel");
  ASSERT_TRUE(RegistryPut(kRegistryKindWin, record));
  EXPECT_EQ(other->Text("dwin.zoomLevel === null"), "true");
  // Record reads send nothing to the browser process.
  EXPECT_TRUE(sent.empty());
}

TEST_F(DwinTest, TheObjectListsItsMembersInOrderAndOnlyWritablePropertiesTakeWrites) {
  EXPECT_EQ(own->Text("Object.keys(dwin).slice(0, 4).join()"), "name,type,borderStyle,onTaskBar");
  // 70 keys in all: addTab sits at index 38 and clearHeaderMap, at 69, is the last.
  EXPECT_EQ(own->Text("Object.keys(dwin).length"), "70");
  EXPECT_EQ(own->Text("Object.keys(dwin)[38] + ',' + Object.keys(dwin)[69]"), "addTab,clearHeaderMap");
  // name is read-only and canGoBack is a live read, so both writes are dropped without a throw and
  // nothing is sent.
  own->Eval("dwin.name = 'other'; dwin.canGoBack = 3;");
  EXPECT_EQ(own->Text("dwin.name"), "main");
  EXPECT_TRUE(sent.empty());
}

TEST_F(DwinTest, AWriteSendsTheMemberAloneAndLeavesTheRecordHere) {
  own->Eval("dwin.title = 'New'");
  ASSERT_EQ(sent.size(), 1u);
  const ObjectMessage& message = sent[0].message;
  // A write is a ModifyWinProperty message that does not wait; [2] is the window, [3] the member
  // and [4] a JSON object of that member alone.
  EXPECT_EQ(message.name, "ModifyWinProperty");
  EXPECT_FALSE(message.Waits());
  EXPECT_EQ(message.arguments[2].asString(), "main");
  EXPECT_EQ(message.arguments[3].asString(), "title");
  EXPECT_EQ(message.arguments[4].asString(), R"({"title":"New"})");
  // The local read stays "Main" because only the registry record answers reads, and this write did
  // not change it.
  EXPECT_EQ(own->Text("dwin.title"), "Main");

  // A removed window still sends, the host finding nothing to change.
  ASSERT_TRUE(RegistryRemove(kRegistryKindWin, "main"));
  own->Eval("dwin.width = 5");
  EXPECT_EQ(sent.back().message.arguments[4].asString(), R"({"width":5})");
}

// A value the window could not show would be filed as given and read back; it is ignored, and
// an accepted value travels as the property's kind, as the window applies it.
TEST_F(DwinTest, AWriteOfAnotherKindSendsNothingAndAnAcceptedOneTravelsAsThePropertysKind) {
  // Each row is a property and a script value; none of these may throw or send anything.
  const char* ignored[][2] = {
      {"opacity", "[1, 2, 3]"},      {"enabled", "[1, 2, 3]"},     {"showDownloadDlg", "[1, 2, 3]"},
      {"enabled", "'false'"},        {"visible", "null"},          {"stayOnTop", "NaN"},
      {"width", "null"},             {"height", "NaN"},            {"top", "Infinity"},
      {"left", "'10'"},              {"width", "true"},            {"width", "2147483648"},
      {"windowState", "undefined"},  {"dragType", "{}"},           {"zoomLevel", "NaN"},
      {"zoomLevel", "'1'"},          {"url", "null"},              {"title", "function () {}"},
      {"customCss", "5"},            {"defaultDownloadPath", "true"},
      {"silentDownload", "new Uint8Array(4)"},
      // Objects the shared store could not take whole are not even read.
      {"title", "{a: 1, get b() { throw new Error('no b'); }}"},
      {"title", "(function () { var o = {a: 1}; o.self = o; return o; })()"},
      {"customCss", "(function () { var a = []; a.length = 1e6; return a; })()"},
  };
  for (const auto& write : ignored) {
    const std::string script = std::string("dwin.") + write[0] + " = " + write[1];
    EXPECT_EQ(own->Thrown(script), "") << script;
    EXPECT_TRUE(sent.empty()) << script;
    // Cleared so that a failure in one row does not carry over into the next.
    sent.clear();
  }
  // A text too long for the shared store is of the right kind, and refused as such.
  EXPECT_EQ(own->Thrown("dwin.title = 'x'.repeat(1048576)"), kInvalid);
  EXPECT_TRUE(sent.empty());

  // Traces: 300.7 is sent as 300 and -20.5 as -20, so int members drop the fraction toward zero;
  // zoomLevel keeps -1.5; 0 becomes false and 2 becomes true.
  const char* accepted[][3] = {
      {"width", "640", R"({"width":640})"},
      {"width", "300.7", R"({"width":300})"},
      {"top", "-20.5", R"({"top":-20})"},
      {"opacity", "150", R"({"opacity":150})"},
      {"zoomLevel", "-1.5", R"({"zoomLevel":-1.5})"},
      {"visible", "false", R"({"visible":false})"},
      {"enabled", "0", R"({"enabled":false})"},
      {"stayOnTop", "2", R"({"stayOnTop":true})"},
      {"url", "''", R"({"url":""})"},
      {"customCss", "'p {}'", R"({"customCss":"p {}"})"},
  };
  for (const auto& write : accepted) {
    const std::string script = std::string("dwin.") + write[0] + " = " + write[1];
    // Cleared before each write so the size check counts only this one message.
    sent.clear();
    EXPECT_EQ(own->Thrown(script), "") << script;
    ASSERT_EQ(sent.size(), 1u) << script;
    EXPECT_EQ(sent[0].message.arguments[4].asString(), write[2]) << script;
  }
}

TEST_F(DwinTest, AMissingRecordFailsEveryReadAndEveryMethod) {
  ASSERT_TRUE(RegistryRemove(kRegistryKindWin, "main"));
  // Live reads such as source and canGoBack throw too, even from the own page, so the record is
  // checked before any frame or browser-process read.
  for (const char* read : {"dwin.name", "dwin.width", "dwin.source", "dwin.canGoBack"}) {
    EXPECT_EQ(other->Thrown(read), "this win is not exists.") << read;
    EXPECT_EQ(own->Thrown(read), "this win is not exists.") << read;
  }
  // Methods fail with a different text from reads, and none of them sends a message.
  for (const char* call : {"dwin.close()", "dwin.addTab()", "dwin.msg('a', 'b', 0)", "dwin.getAllPage()"}) {
    EXPECT_EQ(other->Thrown(call), "failed to get win.") << call;
  }
  EXPECT_TRUE(sent.empty());
}

TEST_F(DwinTest, LiveReadsOfTheOwnBrowserComeFromItsMainFrameOrTheBrowserProcess) {
  // The script defines the document object that the own page's live reads take their values from.
  own->Eval("var document = {URL: 'http://a.test/x', documentElement: "
            "{outerHTML: '<html><body>Hi</body></html>', innerText: 'Hi'}};");
  EXPECT_EQ(own->Text("dwin.source"), "<html><body>Hi</body></html>");
  EXPECT_EQ(own->Text("dwin.text"), "Hi");
  EXPECT_EQ(own->Text("dwin.mainFrameUrl"), "http://a.test/x");
  EXPECT_TRUE(sent.empty());

  // The history is known only to the browser process.
  answers["CanGoBack"] = true;
  // A waiting CanGoBack goes out whose single item is the asking page's browser id, [9] here from
  // the own page.
  EXPECT_EQ(own->Text("dwin.canGoBack"), "true");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(sent[0].message.Waits());
  EXPECT_EQ(LastItems(), "[9]");
  // No answer is filed for CanGoForward, so the released call reads as null.
  EXPECT_EQ(own->Text("dwin.canGoForward === null"), "true");
}

// Related views share one web process: asking the browser process would relay the question
// back to this process, which is busy waiting, so what it can read it reads itself.
TEST_F(DwinTest, AnotherBrowserReadsAWindowShownInThisProcessWithoutWaiting) {
  own->Eval("var document = {URL: 'http://a.test/w', documentElement: {outerHTML: '<p>w</p>', innerText: 'w'}};");
  // The other page reads the own page's document directly, with no message, because the window's
  // browser shows in this process.
  EXPECT_EQ(other->Text("dwin.source + ',' + dwin.text + ',' + dwin.mainFrameUrl"), "<p>w</p>,w,http://a.test/w");
  EXPECT_TRUE(sent.empty());
  answers["CanGoBack"] = true;
  EXPECT_EQ(other->Text("dwin.canGoBack"), "true");
  ASSERT_EQ(sent.size(), 1u);
  // The history read still asks, carrying [8], which differs from the [9] the own page sent.
  EXPECT_EQ(LastItems(), "[8]");
}

TEST_F(DwinTest, LiveReadsOfAnotherBrowserWaitForTheBrowserProcess) {
  // The window's browser is in another web process.
  own.reset();
  struct Case {
    const char* property;
    const char* message;
    Json::Value answer;
    const char* read;  // JSON.stringify of the read
  } cases[] = {
      {"source", "Source", "<p>x</p>", "\"<p>x</p>\""},
      {"text", "Text", Json::Value(), "null"},
      {"mainFrameUrl", "MainFrameUrl", "http://b.test/", "\"http://b.test/\""},
      {"canGoForward", "CanGoForward", false, "false"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.property);
    sent.clear();
    answers.clear();
    // Text is given no answer, so its read comes back null.
    if (!c.answer.isNull()) answers[c.message] = c.answer;
    EXPECT_EQ(other->Text(std::string("JSON.stringify(dwin.") + c.property + ")"), c.read);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].message.name, c.message);
    EXPECT_TRUE(sent[0].message.Waits());
    // The question goes out through the asking page's browser, not the window's.
    EXPECT_EQ(sent[0].browserId, kOtherBrowser);
    EXPECT_EQ(LastItems(), "[8]");
  }
}

TEST_F(DwinTest, ArgumentChecksFailWithTheirTextsAndSendNothing) {
  struct Case {
    const char* call;
    const char* thrown;
  } cases[] = {
      {"dwin.addTab()", kMustBe1},
      {"dwin.addTab(5)", kInvalid},
      {"dwin.addListener('OnSize')", kMustBe2},
      {"dwin.addListener('OnSize', 1)", kInvalid},
      {"dwin.removeListener(1)", kInvalid},
      {"dwin.msg('a', 'b')", kMustBe3},
      {"dwin.msg('a', 'b', 'c')", kInvalid},
      {"dwin.fileDialog(true, '', '', false, '', '', '')", kMustBe8},
      {"dwin.fileDialog(1, '', '', false, '', '', '', 0)", kInvalid},
      {"dwin.selectDir('a', 'b', 3)", kInvalid},
      {"dwin.createPage('p')", kMustBe2},
      {"dwin.createIEPage(1, {})", kInvalid},
      {"dwin.removePage()", kMustBe1},
      {"dwin.getIEPage(3)", kInvalid},
      {"dwin.executeJavaScript()", kInvalid},
      {"dwin.executeJavaScript(1)", kInvalid},
      {"dwin.executeJavaScript('x', 'y')", kInvalid},
      {"dwin.printToPDF()", kInvalid},
      {"dwin.printToPDF('/tmp/a.pdf', 5)", kNotMore1},
      {"dwin.printToPDF('/tmp/a.pdf', {}, 1)", kNotMore1},
      // A path holding NUL names no file; settings no paper can have print nothing.
      {"dwin.printToPDF('/tmp/cut\\0tail.pdf')", "illegal fileName."},
      {"dwin.printToPDF('/tmp/a.pdf', {scale: 1e-300})", kInvalid},
      {"dwin.printToPDF('/tmp/a.pdf', {scale: -1})", kInvalid},
      {"dwin.printToPDF('/tmp/a.pdf', {scale: NaN})", kInvalid},
      {"dwin.printToPDF('/tmp/a.pdf', {paper_width: 1e308, paper_height: 1e308})", kInvalid},
      {"dwin.printToPDF('/tmp/a.pdf', {paper_height: Infinity})", kInvalid},
      {"dwin.printToPDF('/tmp/a.pdf', {page_ranges: '2147483647-2147483647'})", kInvalid},
      {"dwin.printToPDF('/tmp/a.pdf', {margin_type: 3, margin_top: 1e9})", kInvalid},
      {"dwin.printToPDF('/tmp/a.pdf', {margin_left: -1e9})", kInvalid},
      {"dwin.printToPDF('/tmp/a.pdf', {landscape: NaN})", kInvalid},
      {"dwin.printToPDF('/tmp/a.pdf', {get scale() { throw 1; }})", kInvalid},
      {"dwin.setHeaderMap('x')", kInvalid},
      {"dwin.setHeaderMap()", kMustBe1},
  };
  for (const Case& c : cases) {
    // Count checks come first (kMustBe1 to 8, kNotMore1) and kind checks after; printToPDF also
    // refuses a NUL in the path and options that give no printable page.
    EXPECT_EQ(other->Thrown(c.call), c.thrown) << c.call;
  }
  EXPECT_TRUE(sent.empty());
}

TEST_F(DwinTest, RequestsCarryTheirItemsAndReturnAsDocumented) {
  ExpectRequests(*other, sent, {ObjectKind::kWin, "main", {}}, {
      {"dwin.addTab('http://a/')", "true", "AddTab", R"(["http://a/"])"},
      {"dwin.pin()", "true", "Pin", "[]"},
      {"dwin.addListener('OnSize', function () {})", "true", "AddListener", R"(["OnSize",0])"},
      {"dwin.removeListener('OnTitleChange')", "true", "RemoveListener", R"(["OnTitleChange"])"},
      {"dwin.move()", "true", "Move", "[]"},
      {"dwin.flash()", "undefined", "Flash", "[]"},
      {"dwin.showDevTools()", "true", "ShowDevTools", "[]"},
      {"dwin.closeDevTools()", "true", "CloseDevTools", "[]"},
      {"dwin.setFocus()", "true", "SetFocus", "[]"},
      {"dwin.executeJavaScript('f()', false, '', '')", "true", "ExecuteJavaScript", R"js(["f()",false,"",""])js"},
      {"dwin.executeJavaScript('g()', true, 'n', 4, 'extra')", "true", "ExecuteJavaScript",
       R"js(["g()",true,"n",""])js"},
      {"dwin.bringToFront()", "true", "BringToFront", "[]"},
      {"dwin.goBack()", "true", "GoBack", "[]"},
      {"dwin.goForward()", "true", "GoForward", "[]"},
      {"dwin.reload()", "true", "Reload", "[]"},
      {"dwin.reloadIgnoreCache()", "true", "ReloadIgnoreCache", "[]"},
      {"dwin.stopLoad()", "true", "StopLoad", "[]"},
      {"dwin.print()", "true", "Print", "[]"},
      {"dwin.printToPDF('/tmp/a.pdf')", "true", "PrintToPDF", R"(["/tmp/a.pdf"])"},
      {"dwin.printToPDF('/tmp/b.pdf', {landscape: true})", "true", "PrintToPDF",
       R"(["/tmp/b.pdf","{\"landscape\":true}"])"},
      // A member of the wrong kind is the browser process's to drop.
      {"dwin.printToPDF('/tmp/c.pdf', {scale: '1e-300', margin_top: -1})", "true", "PrintToPDF",
       R"(["/tmp/c.pdf","{\"margin_top\":-1,\"scale\":\"1e-300\"}"])"},
      {"dwin.close()", "true", "Close", "[]"},
      {"dwin.setHeaderMap({'X-Win': 'w'})", "true", "SetHeaderMap", R"(["{\"X-Win\":\"w\"}"])"},
      {"dwin.clearHeaderMap()", "true", "ClearHeaderMap", "[]"},
  });
}

TEST_F(DwinTest, ListenersAreKeptPerWindowAndAnEmptyEventIsRefusedQuietly) {
  // An empty event name returns false without throwing or sending.
  EXPECT_EQ(own->Text("dwin.addListener('', function () {})"), "false");
  EXPECT_EQ(own->Text("dwin.removeListener('')"), "false");
  EXPECT_TRUE(sent.empty());
  own->Eval("dwin.addListener('OnSize', function () { return 5; })");
  // Listeners are keyed by object kind, window name and event, so the same event under the app
  // kind finds nothing.
  EXPECT_TRUE(ScriptListeners().Find({ObjectKind::kWin, "main", "OnSize"}));
  EXPECT_FALSE(ScriptListeners().Find({ObjectKind::kApp, "sample", "OnSize"}));
  own->Eval("dwin.removeListener('OnSize')");
  EXPECT_FALSE(ScriptListeners().Find({ObjectKind::kWin, "main", "OnSize"}));
}

TEST_F(DwinTest, TheOwnBrowserRunsScriptsAndNavigatesItself) {
  // The own page runs back, forward, reload, stop and scripts in its own frame without sending
  // anything.
  EXPECT_EQ(NavigateAndLog(*own, "dwin"), "back,forward,reload,stop,ran");
  EXPECT_TRUE(sent.empty());
  // Only the browser process can reload past the cache.
  EXPECT_EQ(own->Text("dwin.reloadIgnoreCache()"), "true");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].message.name, "ReloadIgnoreCache");
}

TEST_F(DwinTest, PageMethodsCheckForAnExistingPageOfTheirKind) {
  Json::Value page;
  page["name"] = "p1";
  // One page named p1 is registered under "main" for each page kind.
  ASSERT_TRUE(RegistryPut(kObjectKindPage, page, "main"));
  ASSERT_TRUE(RegistryPut(kObjectKindIePage, page, "main"));
  // Each create method checks only its own kind and throws before anything is sent.
  EXPECT_EQ(other->Thrown("dwin.createPage('p1', {})"), "the page already exists.");
  EXPECT_EQ(other->Thrown("dwin.createIEPage('p1', {})"), "the iepage already exists.");
  EXPECT_TRUE(sent.empty());
}

// Whatever a page hands over for the shared store is converted whole or refused: a value the
// store could not take back whole (nested past the reader, a getter that throws, a text past
// the store's size) fails the call and nothing is recorded or sent, at each place a page value
// enters the store. Values that convert lose only what JSON cannot hold. (A property write
// takes no object: see the test of writes of another kind.)
TEST_F(DwinTest, PageValuesBoundForTheSharedStoreAreTakenWholeOrRefused) {
  // Each place the value `{v: X}` goes: the script that hands it over (X spliced in), and
  // what was sent or stored for v, as JSON text.
  struct Place {
    // Names the place in failure traces.
    const char* label;
    // Builds the script that hands over `{v: X}`; n keeps the object names unique across every
    // place and case.
    std::string (*script)(const std::string& value, int n);
    // Returns the JSON text of v as it was sent or stored for case n.
    std::string (*stored)(const std::vector<PeerDelivery>& sent, int n);
  };
  const Place places[] = {
      {"createWin options",
       [](const std::string& value, int n) { return "dapp.createWin('w" + std::to_string(n) + "', " + value + ")"; },
       [](const std::vector<PeerDelivery>& sent, int) {
         // createWin carries its options as JSON text in [3], while the page methods below carry
         // theirs in [4].
         return JsonToText(ParseJsonText(sent.back().message.arguments[3].asString())["v"]);
       }},
      {"createPage options",
       [](const std::string& value, int n) { return "dwin.createPage('p" + std::to_string(n) + "', " + value + ")"; },
       [](const std::vector<PeerDelivery>& sent, int) {
         return JsonToText(ParseJsonText(sent.back().message.arguments[4].asString())["v"]);
       }},
      {"createIEPage options",
       [](const std::string& value, int n) { return "dwin.createIEPage('i" + std::to_string(n) + "', " + value + ")"; },
       [](const std::vector<PeerDelivery>& sent, int) {
         return JsonToText(ParseJsonText(sent.back().message.arguments[4].asString())["v"]);
       }},
      {"putObj",
       [](const std::string& value, int n) {
         // putObj returns false rather than throwing, so the throw makes a refusal look the same
         // as at the other places.
         return "if (!dapp.putObj('o" + std::to_string(n) + "', " + value + ")) throw new Error('" + kInvalid + "')";
       },
       [](const std::vector<PeerDelivery>&, int n) {
         return JsonToText(RegistryGet(kRegistryKindCustomObj, "O" + std::to_string(n))["v"]);
       }},
  };
  struct Case {
    const char* value;   // X
    const char* stored;  // the JSON text of v; nullptr: refused
  } cases[] = {
      {"(function () { var o = {a: 1}; o.self = o; return o; })()", R"({"a":1})"},
      {"{a: 1, f: function () {}}", R"({"a":1,"f":"app_function_f"})"},
      {"function () {}", "app_function_v"},
      {"{a: undefined, b: [undefined, 2, null]}", R"({"b":[2]})"},
      {"[NaN, Infinity, -Infinity, 1.5]", "[null,null,null,1.5]"},
      {"(function () { var d = {}; for (var i = 0; i < 5000; ++i) d = {next: d}; return d; })()", nullptr},
      {"{a: 1, get b() { throw new Error('no b'); }}", nullptr},
      {"(function () { var a = []; a.length = 1e6; return a; })()", nullptr},
      {"'x'.repeat(1048576)", nullptr},
  };
  int n = 0;
  for (const Place& place : places) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(place.label) + ": " + c.value);
      ++n;
      const std::string script = place.script(std::string("{v: ") + c.value + "}", n);
      // The message count and the registry's app text are snapshotted so a refusal can be shown to
      // leave both unchanged.
      const std::size_t sentBefore = sent.size();
      const std::string registryBefore = JsonToText(RegistryGet(kRegistryKindApp, ""));
      if (c.stored == nullptr) {
        EXPECT_EQ(other->Thrown(script), kInvalid);
        EXPECT_EQ(sent.size(), sentBefore);
        EXPECT_TRUE(JsonToText(RegistryGet(kRegistryKindApp, "")) == registryBefore);
      } else {
        EXPECT_EQ(other->Thrown(script), "");
        EXPECT_EQ(place.stored(sent, n), c.stored);
      }
    }
  }
}

TEST_F(DwinTest, FileDialogConvertsItsArgumentsAndReturnsTheAnswer) {
  struct Case {
    const char* several;
    const char* index;
    // The comment names absolute argument positions: items start at [3], so item 3 is [6] and item
    // 7 is [10].
    const char* items;  // [6] and [10]
  } cases[] = {
      {"1", "'2'", "[true,2]"},
      {"0", "' -7x'", "[false,-7]"},
      {"''", "'abc'", "[false,0]"},
      {"[]", "3", "[false,3]"},
      {"{a: 1}", "'  +12'", "[true,12]"},
      {"'x'", "4", "[true,4]"},
      {"null", "true", "[false,1]"},
  };
  // The answer is text, and the call returns that text as it is.
  answers["FileDialog"] = R"(["/a/b.txt"])";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.several) + " " + c.index);
    sent.clear();
    const std::string call = std::string("dwin.fileDialog(true, 'T', 5, ") + c.several +
                             ", 'f.txt', 'txt', 'Text|*.txt', " + c.index + ")";
    EXPECT_EQ(other->Text(call), R"(["/a/b.txt"])");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent[0].message.Waits());
    const Json::Value items = ParseJsonText(LastItems());
    EXPECT_EQ(JsonToText(items[0u]), "true");
    EXPECT_EQ(items[1u].asString(), "T");
    // The third argument, 5, is not a string, so it is sent as "".
    EXPECT_EQ(items[2u].asString(), "");  // not a string
    Json::Value converted(Json::arrayValue);
    converted.append(items[3u]);
    converted.append(items[7u]);
    EXPECT_EQ(JsonToText(converted), c.items);
  }
  answers.clear();
  // No answer is filed, so selectDir returns an empty string.
  EXPECT_EQ(other->Text("JSON.stringify(dwin.selectDir('Pick', '', '/tmp'))"), "\"\"");
  EXPECT_EQ(LastItems(), R"(["Pick","","/tmp"])");
}

TEST_F(DwinTest, MsgAsksTheBrowserProcessAndReturnsTheButtonCode) {
  answers["Msg"] = kMsgAnswerYes;
  // The filed answer kMsgAnswerYes reads back as 6, and the type 4 is sent as a number.
  EXPECT_EQ(other->Text("dwin.msg('Sure?', 'Ask', 4)"), "6");
  EXPECT_EQ(sent.back().message.name, "Msg");
  EXPECT_TRUE(sent.back().message.Waits());
  EXPECT_EQ(LastItems(), R"(["Sure?","Ask",4])");
}

TEST_F(DwinTest, WaitsWithoutTimeOutGiveUpWhenTheHostOrTheWindowIsGone) {
  // No call is ever released, so each wait below can end only through the host check or the window
  // check.
  answering = false;
  struct Case {
    const char* what;
    bool hostEnded;
    const char* call;
    const char* read;
  } cases[] = {
      {"host ended", true, "dwin.msg('a', 'b', 0)", "0"},
      {"host ended", true, "JSON.stringify(dwin.fileDialog(false, '', '', false, '', '', '', 0))", "\"\""},
      {"window removed", false, "JSON.stringify(dwin.selectDir('', '', ''))", "\"\""},
      {"window removed", false, "dwin.msg('a', 'b', 0)", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ": " + c.call);
    // The record is put back each time because the window-removed rows delete it.
    ASSERT_TRUE(RegistryPut(kRegistryKindWin, MainRecord()));
    // In the window-removed rows the host id is this live process, so only the missing window can
    // end the wait.
    HostInstanceId() = c.hostEnded ? EndedProcessId() : std::to_string(getpid());
    // The window goes while the call waits.
    if (!c.hostEnded) {
      SetPeerTransport(std::make_shared<DirectTransport>([this](const PeerDelivery& delivery) {
        sent.push_back(delivery);
        // The record disappears as the call is sent, so the waiting caller finds it gone.
        RegistryRemove(kRegistryKindWin, "main");
      }));
    }
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(other->Text(c.call), c.read);
    // Each wait must end within four slices of kCallWaitSlice, long before any timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 4 * kCallWaitSlice);
  }
}

TEST_F(DwinTest, SetThisWinGlobalGivesEachNewDocumentAFreshPlainGlobal) {
  own->Eval("var before = dwin;");
  // Installing again gives a new object, so a reference kept from the old document no longer
  // equals dwin.
  win->SetThisWinGlobal(own->context());
  EXPECT_EQ(own->Text("before === dwin"), "false");
  // The global can be deleted, so it is an ordinary configurable property.
  EXPECT_EQ(own->Text("delete dwin"), "true");
  EXPECT_EQ(own->Text("typeof dwin"), "undefined");
  // dapp's getWin gives the same kind of object.
  StartApp();
  EXPECT_EQ(page->Text("dapp.getWin('main').name"), "main");
  EXPECT_EQ(page->Text("typeof dapp.getWin('main').fileDialog"), "function");
}

TEST_F(DwinTest, TheOwnBrowserAnswersRelayedReadsAndKeepsTheWindowsHeaders) {
  // The window rows must be registered before RouteRendererMessage knows these messages.
  RegisterWinMessages();
  own->Eval("var document = {URL: 'u', documentElement: {outerHTML: '<b>m</b>', innerText: 'm'}};");
  // The asking browser needs a semaphore before an answer can be filed for it.
  CreateCallSemaphore(kOtherBrowser);
  for (const auto& [name, expected] : {std::pair{"Source", "<b>m</b>"}, std::pair{"Text", "m"}}) {
    ObjectMessage message = ObjectMessage::ForWin(name, true, "main");
    // The single item names the asking browser, which the own browser then answers for.
    message.Add(kOtherBrowser);
    ExpectCallAnswer(kOtherBrowser, message.sequence);
    // Routed as arriving at the window's own browser, which reads its document here.
    RouteRendererMessage(kWinBrowser, nullptr, message);
    // Filed for the caller and marked answered: the caller takes it once woken.
    EXPECT_EQ(TakeCallAnswer(kOtherBrowser, message.sequence), std::optional<Json::Value>(expected)) << name;
  }

  ObjectMessage headers = ObjectMessage::ForWin(kWinSetHeaderMapMessage, false, "main");
  headers.Add(R"({"X-Win":"1"})");
  RouteRendererMessage(kWinBrowser, nullptr, headers);
  // Headers given as JSON text are kept for the window as parsed JSON.
  EXPECT_EQ(JsonToText(WinExtraHeaders("main")), R"({"X-Win":"1"})");
  ObjectMessage none = ObjectMessage::ForWin(kWinSetHeaderMapMessage, false, "main");
  // Empty text clears the stored headers back to null.
  none.Add("");
  RouteRendererMessage(kWinBrowser, nullptr, none);
  EXPECT_TRUE(WinExtraHeaders("main").isNull());
}

// An event of a window as the browser process posts it, items from [3].
ObjectMessage WinEvent(const std::string& event, const std::string& winName,
                       std::initializer_list<Json::Value> items = {}) {
  // The message is named by CallbackMessageName and does not wait.
  ObjectMessage message = ObjectMessage::ForWin(CallbackMessageName(event), false, winName);
  for (const Json::Value& item : items) message.Add(item);
  return message;
}

TEST_F(DwinTest, AnEventCallsTheWindowsListenerWithItsDwinAndAnswersTheHostThroughItsBrowser) {
  RegisterWinMessages();
  other->Eval("var got = [];"
              "dwin.addListener('OnTitleChange', function (w, t) { got.push(w.name + ':' + t); });"
              "dwin.addListener('OnCloseQuery',"
              "                 function (w) { got.push('query ' + w.name); return false; });");
  sent.clear();
  // Routed in order: the title listener receives dwin and "T", then the close query listener
  // returns false.
  RouteRendererMessage(kWinBrowser, nullptr, WinEvent(kWinEventTitleChange, "main", {"T"}));
  RouteRendererMessage(kWinBrowser, nullptr, WinEvent(kWinEventCloseQuery, "main"));
  EXPECT_EQ(other->Text("got.join('|')"), "main:T|query main");
  // Only the close query answers, and its Continue_ message goes through the window's browser
  // carrying kind, result and window name.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].browserId, kWinBrowser);
  EXPECT_EQ(sent[0].message.name, "Continue_OnCloseQuery");
  EXPECT_EQ(sent[0].message.ArgumentsText(), R"(["win",false,"main"])");

  // A window this process does not hold has no listener here, even under its name.
  ScriptListeners().Set({ObjectKind::kWin, "elsewhere", kWinEventCloseQuery},
                        other->Eval("(function () { got.push('elsewhere'); return false; })"));
  RouteRendererMessage(kWinBrowser, nullptr, WinEvent(kWinEventCloseQuery, "elsewhere"));
  // Nor does an event whose listener went with removeListener.
  other->Eval("dwin.removeListener('OnTitleChange')");
  sent.clear();
  // After removeListener the title event calls nothing and sends nothing, leaving got as it was.
  RouteRendererMessage(kWinBrowser, nullptr, WinEvent(kWinEventTitleChange, "main", {"U"}));
  EXPECT_EQ(other->Text("got.join('|')"), "main:T|query main");
  EXPECT_TRUE(sent.empty());
}

TEST_F(DwinTest, CopyListenerGivesTheNewWindowTheSourcesListenerAndATabWindowItsObject) {
  RegisterWinMessages();
  struct Case {
    const char* target;
    int runtimeStyle;          // of the target's record; -1: no record
    bool sourceListens;        // "main" has a listener for the event
    bool targetListens;        // the target has one of its own
    const char* heard;         // who answers the target's event: "main", "own" or ""
    bool targetHeldAfterward;  // this process holds the target's window afterwards
  };
  // Each row gives the target, its record style, whether main and the target listen, who should
  // answer, and whether the target is held afterwards.
  const Case cases[] = {
      {"tab1", 1, true, false, "main", true},
      {"tab2", 1, true, true, "own", true},
      // A missing source listener copies nothing but still gives the tab window its object.
      {"tab3", 1, false, false, "", true},
      // Windows of the other style get no object from this message, only the listener.
      {"plain", 0, true, false, "", false},
      {"unknown", -1, true, false, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    // Cleared each time so listeners from earlier rows cannot answer this row's event.
    ScriptListeners().Clear();
    own->Eval("var heard = '';");
    if (c.sourceListens) {
      own->Eval("dwin.addListener('OnTitleChange', function (w, t) { heard = 'main ' + w.name + ' ' + t; })");
    }
    if (c.targetListens) {
      ScriptListeners().Set({ObjectKind::kWin, c.target, kWinEventTitleChange},
                            own->Eval("(function (w, t) { heard = 'own ' + w.name + ' ' + t; })"));
    }
    // Rows with a negative runtimeStyle get no record at all.
    if (c.runtimeStyle >= 0) {
      Json::Value record = MainRecord();
      record["name"] = c.target;
      record["runtimeStyle"] = c.runtimeStyle;
      ASSERT_TRUE(RegistryPut(kRegistryKindWin, record));
    }
    ObjectMessage copy = ObjectMessage::ForWin(kWinCopyListenerMessage, false, "main");
    copy.Add(c.target).Add(kWinEventTitleChange);
    // Routed as arriving through the other browser, which also becomes the browser of any host
    // made here.
    RouteRendererMessage(kOtherBrowser, nullptr, copy);

    EXPECT_EQ(app->Objects<RendererWinHost>().Find(c.target) != nullptr, c.targetHeldAfterward);
    GRef<JSCValue> listener = ScriptListeners().Find({ObjectKind::kWin, c.target, kWinEventTitleChange});
    // A copy is the very function main listens with, and a target with its own listener keeps that
    // one.
    if (c.sourceListens && !c.targetListens) {
      const ListenerKey source{ObjectKind::kWin, "main", kWinEventTitleChange};
      EXPECT_EQ(listener.get(), ScriptListeners().Find(source).get());
    } else {
      EXPECT_EQ(static_cast<bool>(listener), c.targetListens);
    }
    RouteRendererMessage(kOtherBrowser, nullptr, WinEvent(kWinEventTitleChange, c.target, {"T"}));
    const std::string heard = c.heard;
    // The copied listener receives the target's dwin, so the trace for tab1 is "main tab1 T".
    EXPECT_EQ(own->Text("heard"), heard.empty() ? "" : heard + " " + c.target + " T");
    if (std::shared_ptr<RendererWinHost> made = app->Objects<RendererWinHost>().Find(c.target)) {
      // A host made by this message belongs to the browser the message came through, not to
      // browserId 9 from the record.
      EXPECT_EQ(made->browserId(), kOtherBrowser);
    }
  }
  // A source window this process does not hold copies nothing.
  ObjectMessage stray = ObjectMessage::ForWin(kWinCopyListenerMessage, false, "elsewhere");
  stray.Add("tab1").Add(kWinEventTitleChange);
  ScriptListeners().Set({ObjectKind::kWin, "elsewhere", kWinEventTitleChange}, own->Eval("(function () {})"));
  // Cleared first so that only a copy from the stray message could make the check below succeed.
  ScriptListeners().Erase({ObjectKind::kWin, "tab1", kWinEventTitleChange});
  RouteRendererMessage(kOtherBrowser, nullptr, stray);
  EXPECT_FALSE(ScriptListeners().Find({ObjectKind::kWin, "tab1", kWinEventTitleChange}));
}

}  // namespace
}  // namespace duvo3::testing
