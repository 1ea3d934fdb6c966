// dpage in a web process, and the pages of a window as dwin makes, finds, lists and removes
// them: what the page's properties read and send, what each method checks, sends and returns,
// the installer of dpage and the page kind's rows of the render-side router.
#include <map>

#include <gtest/gtest.h>

#include "host/common/call_semaphore.h"
#include "host/common/protocol/page_protocol.h"
#include "host/common/protocol/win_protocol.h"
#include "host/common/reply_store.h"
#include "host/renderer/api/api_test_fixture.h"
#include "host/renderer/context_installers.h"
#include "host/renderer/renderer_router.h"
#include "lib/base/text.h"
#include "windows/renderer/win_extra_headers.h"
#include "windows/renderer/win_host.h"
#include "windows/renderer/member_checks.h"
#include "windows/renderer/win_renderer_parts.h"

namespace duvo3::testing {
namespace {

constexpr int kWinBrowser = 9;
constexpr int kPageBrowser = 12;
// The exact text thrown by several argument checks, compared word for word.
constexpr const char* kInvalid = "The parameters is invalid.";

// The registry record of window `name` shown in browser `browserId`. The same record goes both
// into the registry and into the RendererWinHost, so the two agree.
Json::Value WinRecord(const std::string& name, int browserId) {
  Json::Value record = ParseJsonText(R"({"type":1,"title":"W","url":"index.html"})");
  record["name"] = name;
  record["browserId"] = browserId;
  return record;
}

// A render process with window "main" (its own browser's page `win`), a page of another
// browser holding the window's dwin (`other`), and, once made, the page "p"'s own browser
// (`own`) with its dwin and dpage. The browser process answers waiting calls with what
// `answers` holds for the message.
class DpageTest : public DappTest {
 protected:
  void SetUp() override {
    DappTest::SetUp();
    // Every delivery is recorded in `sent`. For a waiting message with an address, the answer held
    // in `answers` under the message's name is filed for the caller before the semaphore is
    // released, so a blocking read in a page returns at once.
    SetPeerTransport(std::make_shared<DirectTransport>([this](const PeerDelivery& delivery) {
      sent.push_back(delivery);
      const ObjectMessage& message = delivery.message;
      if (!message.Waits()) return;
      auto found = answers.find(message.name);
      if (found != answers.end() && message.Address()) {
        FileCallAnswer(delivery.browserId, message.sequence, ReplyBaseKey(*message.Address(), message.name),
                       found->second);
      }
      // Released even when nothing was filed, so a waiting call without a prepared answer returns
      // empty instead of blocking the test.
      ReleaseCallSemaphore(delivery.browserId, message.sequence);
    }));
    // Shared state for each browser the test uses must exist before the registry is written.
    for (int id : {kWinBrowser, kOtherBrowser, kPageBrowser}) OpenSharedState(id);
    ASSERT_TRUE(RegistryPut(kRegistryKindWin, WinRecord("main", kWinBrowser)));
    main = std::make_shared<RendererWinHost>(WinRecord("main", kWinBrowser), "main", kWinBrowser);
    app->Objects<RendererWinHost>().Insert("main", main);
    win = std::make_unique<TestPage>(kWinBrowser);
    // dwin for "main" goes into the window's own context here, and into `other`'s context two
    // lines on, once OtherPage has made it.
    main->SetThisWinGlobal(win->context());
    OtherPage();
    main->SetThisWinGlobal(other->context());
    // Registers the installer that MakeOwnPage and the installer test later take from
    // ContextSlot::kPageObject.
    RegisterPageObjectInstaller();
  }
  void TearDown() override {
    // The pages are destroyed before the base teardown. The window and page headers are cleared so
    // they cannot carry over into the next test.
    own.reset();
    win.reset();
    SetWinExtraHeaders("main", Json::Value());
    SetExtraHeaders({ObjectKind::kPage, "p", "main"}, Json::Value());
    DappTest::TearDown();
  }

  // Page "p" of "main" as the browser process leaves it (its own browser kPageBrowser), and
  // that browser's context with dwin and dpage as the extension installs them.
  void MakeOwnPage(const std::string& options = R"({"url":"p.html","width":300,"left":5})") {
    // createPage, run from the window's page, adds "p" to main's pages and to the registry under
    // the window's browser id (see the createPage test).
    ASSERT_EQ(win->Text("typeof dwin.createPage('p', " + options + ")"), "object");
    Json::Value record = RegistryGet(kObjectKindPage, "p", "main");
    // Moves the record to kPageBrowser, as the browser process would once it has made the page's
    // browser.
    record["browserId"] = kPageBrowser;
    ASSERT_TRUE(RegistryPut(kObjectKindPage, record, "main"));
    own = std::make_unique<TestPage>(kPageBrowser);
    ContextSetup setup;
    setup.context = own->context();
    setup.browserId = kPageBrowser;
    setup.win = main;
    // Found by name among main's pages; the createPage call above is what puts it there.
    setup.pageHost = main->pages().Find("p");
    ASSERT_TRUE(setup.pageHost);
    // dwin is installed first, and the page-object installer then adds dpage to the same context.
    setup.win->SetThisWinGlobal(setup.context);
    ContextInstallerAt(ContextSlot::kPageObject).install(setup);
    // Drops the CreatePage message, so each test sees only the messages it causes itself.
    sent.clear();
  }

  // The items of the last message from the operation's first on, as JSON text.
  std::string LastItems() const {
    // Needs at least one message in `sent`.
    return ItemsText(sent.back().message);
  }

  std::shared_ptr<RendererWinHost> main;
  std::unique_ptr<TestPage> win;
  std::unique_ptr<TestPage> own;
  // Canned answers by message name, used by the transport in SetUp for waiting calls.
  std::map<std::string, Json::Value> answers;
};

TEST_F(DpageTest, CreatePageRecordsThePageAndAsksTheBrowserProcessToMakeIt) {
  // The options use a capitalised Width, and an anchors object that sets only akRight, so akTop
  // keeps its default of true.
  win->Eval("var p = dwin.createPage('p', {url: 'p.html', Width: 300, anchors: {akRight: false}});");
  EXPECT_EQ(win->Text("p.name + ',' + p.winName + ',' + p.type + ',' + p.width + ',' + p.akRight + ',' + p.akTop"),
            "p,main,2,300,false,true");
  const Json::Value record = RegistryGet(kObjectKindPage, "p", "main");
  EXPECT_EQ(record["browserId"], kWinBrowser);
  ASSERT_EQ(SentNames(), std::vector<std::string>{"CreatePage"});
  EXPECT_EQ(sent[0].message.ObjectName(), "main");
  // The options travel as JSON text exactly as given, capital W included, with members in byte
  // order, not rewritten to option keys.
  EXPECT_EQ(LastItems(), R"(["p","{\"Width\":300,\"anchors\":{\"akRight\":false},\"url\":\"p.html\"}"])");
  // The object made here is the one getPage gives, in the same context.
  EXPECT_EQ(win->Text("dwin.getPage('p') === p"), "true");
  // A second page of the same name throws before sending, which is why `sent` still holds only one
  // message.
  EXPECT_EQ(win->Thrown("dwin.createPage('p', {})"), "the page already exists.");
  EXPECT_EQ(sent.size(), 1u);
}

TEST_F(DpageTest, GetAllPageListsTheWindowsPagesInByteOrder) {
  EXPECT_EQ(win->Text("dwin.getAllPage()"), "[]");
  // Created in this order, but listed below in byte order: "B" comes before the lowercase names,
  // and "a" before "a2" because it is the shorter prefix.
  for (const char* name : {"b", "B", "a", "a2"}) {
    EXPECT_EQ(win->Text(std::string("typeof dwin.createPage('") + name + "', {})"), "object") << name;
  }
  // Listed from another browser's context, so the list comes from records shared between browsers,
  // not from the objects made in `win`.
  EXPECT_EQ(other->Text("dwin.getAllPage()"), R"(["B","a","a2","b"])");
  EXPECT_EQ(other->Text("dwin.removePage('a')"), "true");
  EXPECT_EQ(other->Text("dwin.getAllPage()"), R"(["B","a2","b"])");
}

TEST_F(DpageTest, GetPageInAnotherBrowserMakesThePageFromItsRecord) {
  // Null while no record exists. After that, the object is built from the registry record alone,
  // without sending anything.
  EXPECT_EQ(other->Text("dwin.getPage('p')"), "null");
  MakeOwnPage();
  EXPECT_EQ(other->Text("dwin.getPage('q')"), "null");
  other->Eval("var p = dwin.getPage('p');");
  EXPECT_EQ(other->Text("p.url + ',' + p.width + ',' + p.left"), "p.html,300,5");
  EXPECT_EQ(other->Text("dwin.getPage('p') === p"), "true");
  EXPECT_TRUE(sent.empty());
}

TEST_F(DpageTest, RemovePageDropsThePageAndItsRecordAndOldObjectsFail) {
  MakeOwnPage();
  other->Eval("var p = dwin.getPage('p');");
  EXPECT_EQ(other->Text("p.url"), "p.html");
  EXPECT_EQ(win->Text("dwin.removePage('p')"), "true");
  ASSERT_EQ(SentNames(), std::vector<std::string>{"RemovePage"});
  EXPECT_EQ(LastItems(), R"(["p"])");
  EXPECT_TRUE(RegistryGet(kObjectKindPage, "p", "main").isNull());
  EXPECT_EQ(main->pages().Find("p"), nullptr);
  // Both kinds of stale object fail the same way once the page is gone: one made by getPage in
  // `other`, and the installed dpage in the page's own browser.
  for (TestPage* page : {other.get(), own.get()}) {
    const std::string name = page == own.get() ? "dpage" : "p";
    for (const char* member : {".url", ".source", ".print()", ".clearHistory()", ".addListener('OnLoad', Math.max)"}) {
      EXPECT_EQ(page->Thrown(name + member), "failed to get page.") << name << member;
    }
  }
  // A name without a page is removed all the same.
  EXPECT_EQ(win->Text("dwin.removePage('nothing')"), "true");
  // An empty name is refused outright, while an unknown name still counts as removed.
  EXPECT_EQ(win->Text("dwin.removePage('')"), "false");
}

TEST_F(DpageTest, SameNamedPagesOfTwoWindowsNeverShareAnObjectOrAListener) {
  ASSERT_TRUE(RegistryPut(kRegistryKindWin, WinRecord("second", kWinBrowser)));
  auto second = std::make_shared<RendererWinHost>(WinRecord("second", kWinBrowser), "second", kWinBrowser);
  app->Objects<RendererWinHost>().Insert("second", second);
  // The second window's object is defined under another global name in the same context, so both
  // windows' pages can be compared side by side.
  DefineScriptGlobal(win->context(), "dwin2", second->MakeJsObject(win->context()).get());
  win->Eval("var a = dwin.createPage('p', {url: 'a.html'}); var b = dwin2.createPage('p', {url: 'b.html'});");
  EXPECT_EQ(win->Text("a === b"), "false");
  EXPECT_EQ(win->Text("dwin.getPage('p').url + ',' + dwin2.getPage('p').url"), "a.html,b.html");
  sent.clear();
  win->Eval("a.addListener('OnLoad', function () {}); b.addListener('OnLoad', function () {});");
  // Two listeners are kept, one per window's page, even though the page names and event are the
  // same.
  EXPECT_EQ(ScriptListeners().Size(), 2u);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].message.WindowName(), "main");
  EXPECT_EQ(sent[1].message.WindowName(), "second");
  win->Eval("b.print();");
  EXPECT_EQ(sent.back().message.WindowName(), "second");
}

TEST_F(DpageTest, TheObjectListsItsMembersInOrderAndOnlyWritablePropertiesTakeWrites) {
  MakeOwnPage();
  // 46 enumerable members in a fixed order. The indices picked here check the ordering at points
  // spread across the whole list.
  EXPECT_EQ(own->Text("Object.keys(dpage).length"), "46");
  EXPECT_EQ(own->Text("Object.keys(dpage).slice(0, 4).join()"), "name,type,isView,winName");
  EXPECT_EQ(own->Text("[10, 11, 27, 28, 45].map(function (i) { return Object.keys(dpage)[i]; }).join()"),
            "mainFrameUrl,url,silentDownload,addListener,clearHeaderMap");
  // Writes to read-only members are silently dropped and send nothing.
  own->Eval("dpage.name = 'x'; dpage.winName = 'y'; dpage.isView = 3;");
  EXPECT_EQ(own->Text("dpage.name + dpage.winName"), "pmain");
  EXPECT_TRUE(sent.empty());

  // A writable property sends a non-waiting ModifyPageProperty with the property's name and a JSON
  // text holding the new value.
  own->Eval("dpage.width = 640;");
  ASSERT_EQ(SentNames(), std::vector<std::string>{"ModifyPageProperty"});
  EXPECT_FALSE(sent[0].message.Waits());
  EXPECT_EQ(sent[0].message.ObjectName(), "p");
  EXPECT_EQ(sent[0].message.WindowName(), "main");
  EXPECT_EQ(sent[0].message.Argument(0), "width");
  EXPECT_EQ(ParseJsonText(sent[0].message.Argument(1).asString())["width"], 640);
  // Until the browser process rewrites it, the record keeps the old value.
  EXPECT_EQ(own->Text("dpage.width"), "300");
}

TEST_F(DpageTest, ArgumentChecksFailWithTheirTextsAndSendNothing) {
  MakeOwnPage();
  struct Case {
    const char* call;
    const char* thrown;
  } cases[] = {
      {"dpage.setChild('1')", kInvalid},
      {"dpage.setChild()", "The number of parameters must be 1."},
      {"dpage.executeJavaScript('x', 1)", kInvalid},
      {"dpage.executeJavaScript('x', 1, '', '', 5)", "The number of parameters can not be more than 2."},
      {"dpage.executeJavaScript()", kInvalid},
      {"dpage.addListener('OnLoad')", "The number of parameters must be 2."},
      {"dpage.removeListener(3)", kInvalid},
      {"dpage.printToPDF('/tmp/a.pdf', 5)", "The number of parameters can not be more than 1."},
      {"dpage.printToPDF('/tmp/cut\\0tail.pdf')", "illegal fileName."},
      {"dpage.printToPDF('/tmp/a.pdf', {scale: Infinity})", kInvalid},
      {"dpage.printToPDF('/tmp/a.pdf', {paper_width: 0.5})", kInvalid},
      {"dpage.setHeaderMap('x')", kInvalid},
      {"dwin.getPage(1)", kInvalid},
      {"dwin.removePage()", "The number of parameters must be 1."},
      {"dwin.createPage('p')", "The number of parameters must be 2."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(own->Thrown(c.call), c.thrown) << c.call;
  }
  // Every one of these checks fails before any message is sent.
  EXPECT_TRUE(sent.empty());
}

TEST_F(DpageTest, MethodsSendTheirItemsToThePageAndItsWindow) {
  MakeOwnPage();
  other->Eval("var p = dwin.getPage('p');");
  // Each row gives a call made in `other`, its returned text, the message it sends to page "p" of
  // "main", and that message's items.
  ExpectRequests(*other, sent, {ObjectKind::kPage, "p", "main"}, {
      {"p.showDevTools()", "true", "ShowDevTools", "[]"},
      {"p.closeDevTools()", "true", "CloseDevTools", "[]"},
      {"p.setFocus()", "true", "SetFocus", "[]"},
      {"p.bringToFront()", "true", "BringToFront", "[]"},
      {"p.print()", "true", "Print", "[]"},
      {"p.reloadIgnoreCache()", "true", "ReloadIgnoreCache", "[]"},
      {"p.goBack()", "true", "GoBack", "[]"},
      {"p.stopLoad()", "true", "StopLoad", "[]"},
      {"p.printToPDF('/tmp/a.pdf')", "true", "PrintToPDF", R"(["/tmp/a.pdf"])"},
      {"p.printToPDF('/tmp/a.pdf', {landscape: true})", "true", "PrintToPDF",
       R"(["/tmp/a.pdf","{\"landscape\":true}"])"},
      {"p.setChild(4194305)", "true", "SetChild", "[4194305]"},
      {"p.executeJavaScript('f()', false, 'side')", "true", "ExecuteJavaScript", R"x(["f()",false,"side",""])x"},
      {"p.removeListener('OnLoad')", "true", "RemoveListener", R"(["OnLoad"])"},
      {"p.clearHeaderMap()", "true", "ClearHeaderMap", "[]"},
  });
  sent.clear();
  // clearHistory returns undefined, and an empty event name makes addListener return false;
  // neither sends a message.
  EXPECT_EQ(other->Text("String(p.clearHistory())"), "undefined");
  EXPECT_EQ(other->Text("p.addListener('', Math.max)"), "false");
  EXPECT_TRUE(sent.empty());
}

TEST_F(DpageTest, ThePagesOwnBrowserRunsScriptsAndNavigatesItself) {
  MakeOwnPage();
  // The page's own browser handles navigation and scripts itself, so no message goes to the
  // browser process.
  EXPECT_EQ(NavigateAndLog(*own, "dpage"), "back,forward,reload,stop,ran");
  EXPECT_TRUE(sent.empty());
}

TEST_F(DpageTest, LiveReadsComeFromThePagesBrowserWhereverThisProcessShowsIt) {
  MakeOwnPage();
  own->Eval("var document = {URL: 'http://p.test/', documentElement: {outerHTML: '<i>p</i>', innerText: 'p'}};");
  other->Eval("var p = dwin.getPage('p');");
  // In the page itself and, because the page's browser is in this process, from the window.
  for (TestPage* page : {own.get(), other.get()}) {
    const std::string object = page == own.get() ? "dpage" : "p";
    EXPECT_EQ(page->Text(object + ".source + ',' + " + object + ".text + ',' + " + object + ".mainFrameUrl"),
              "<i>p</i>,p,http://p.test/");
  }
  EXPECT_TRUE(sent.empty());

  // The history is known only to the browser process.
  answers["CanGoBack"] = true;
  // canGoBack is a waiting call; its one item is the page's browser id, 12 (kPageBrowser).
  EXPECT_EQ(own->Text("dpage.canGoBack"), "true");
  ASSERT_EQ(SentNames(), std::vector<std::string>{"CanGoBack"});
  EXPECT_TRUE(sent[0].message.Waits());
  EXPECT_EQ(LastItems(), "[12]");

  // The page's browser in another web process: the browser process relays the question.
  own.reset();
  sent.clear();
  answers["Source"] = "<b>far</b>";
  EXPECT_EQ(other->Text("p.source"), "<b>far</b>");
  ASSERT_EQ(SentNames(), std::vector<std::string>{"Source"});
  EXPECT_TRUE(sent[0].message.Waits());
  EXPECT_EQ(sent[0].message.WindowName(), "main");
  EXPECT_EQ(LastItems(), "[8]");
  // No answer is prepared for "Text", so the call is released with nothing filed and reads as
  // null.
  EXPECT_EQ(other->Text("p.text === null"), "true");
}

TEST_F(DpageTest, TheInstallerGivesEachDocumentAFreshDpage) {
  MakeOwnPage();
  own->Eval("var first = dpage; dpage.extra = 1;");
  ContextSetup setup;
  setup.context = own->context();
  setup.pageHost = main->pages().Find("p");
  // Running the installer again on the same context replaces dpage with a new object that lacks
  // the script-added member.
  ContextInstallerAt(ContextSlot::kPageObject).install(setup);
  EXPECT_EQ(own->Text("first === dpage"), "false");
  EXPECT_EQ(own->Text("dpage.extra === undefined && dpage.name === 'p' && dwin.name === 'main'"), "true");
  // A context of a browser without a page gets nothing.
  TestPage plain(kOtherBrowser);
  setup.context = plain.context();
  setup.pageHost = nullptr;
  // With no page host, the installer defines nothing.
  ContextInstallerAt(ContextSlot::kPageObject).install(setup);
  EXPECT_EQ(plain.Text("typeof dpage"), "undefined");
}

TEST_F(DpageTest, ThePagesBrowserAnswersRelayedReadsRunsScriptsAndKeepsThePagesHeaders) {
  MakeOwnPage();
  RegisterPageMessages();
  own->Eval("var log = []; var document = {URL: 'u', documentElement: {outerHTML: '<b>m</b>', innerText: 'm'}};");
  // The caller's semaphore must exist before a waiting message from it is routed.
  CreateCallSemaphore(kOtherBrowser);
  for (const auto& [name, expected] : {std::pair{"Source", "<b>m</b>"}, std::pair{"Text", "m"}}) {
    ObjectMessage message = ObjectMessage::ForPage(name, true, "p", "main");
    message.Add(kOtherBrowser);
    ExpectCallAnswer(kOtherBrowser, message.sequence);
    // Routed into the page's own browser, which reads its document and files the answer under the
    // caller's browser id and the message's sequence.
    RouteRendererMessage(kPageBrowser, nullptr, message);
    // Filed for the caller and marked answered: the caller takes it once woken.
    EXPECT_EQ(TakeCallAnswer(kOtherBrowser, message.sequence), std::optional<Json::Value>(expected)) << name;
  }

  ObjectMessage run = ObjectMessage::ForPage(kPageExecuteJavaScriptMessage, false, "p", "main");
  // Four items, in the same shape as the ExecuteJavaScript request the page object sends.
  run.Add("log.push('main')").Add(true).Add("").Add("");
  RouteRendererMessage(kPageBrowser, nullptr, run);
  EXPECT_EQ(own->Text("log.join()"), "main");

  SetWinExtraHeaders("main", ParseJsonText(R"({"X-Win":"w","X-Both":"w"})"));
  ObjectMessage headers = ObjectMessage::ForPage(kPageSetHeaderMapMessage, false, "p", "main");
  headers.Add(R"({"X-Page":"p","X-Both":"p"})");
  RouteRendererMessage(kPageBrowser, nullptr, headers);
  // The page's headers are merged over the window's: X-Both takes the page's "p", and X-Win is
  // still present.
  EXPECT_EQ(JsonToText(PageRequestHeaders("p", "main")), R"({"X-Both":"p","X-Page":"p","X-Win":"w"})");
  // Another window's page of the same name gets none of them.
  EXPECT_EQ(JsonToText(PageRequestHeaders("p", "second")), "");
  ObjectMessage none = ObjectMessage::ForPage(kPageSetHeaderMapMessage, false, "p", "main");
  none.Add("");
  RouteRendererMessage(kPageBrowser, nullptr, none);
  // An empty header text clears only the page's own headers, leaving the window's in place.
  EXPECT_EQ(JsonToText(PageRequestHeaders("p", "main")), R"({"X-Both":"w","X-Win":"w"})");
}

ObjectMessage PageEvent(const std::string& event, const std::string& pageName, const std::string& winName,
                        std::initializer_list<Json::Value> items = {}) {
  // Each item is appended in order and reaches the listener as an argument after the dpage.
  ObjectMessage message = ObjectMessage::ForPage(CallbackMessageName(event), false, pageName, winName);
  for (const Json::Value& item : items) message.Add(item);
  return message;
}

// Through the page kind's rows: the page's listener gets its dpage and the event's values, and
// its decisions go back to the host addressed to the page and its window.
TEST_F(DpageTest, AnEventCallsThePagesListenerWithItsDpageAndAnswersThroughTheBrowser) {
  MakeOwnPage();
  RegisterPageMessages();
  // OnTitleChange returns nothing, OnBeforePopup returns false, and OnCertificateError returns the
  // text 'true'.
  own->Eval("var got = [];"
            "dpage.addListener('OnTitleChange', function (p, t) { got.push(p.name + '/' + p.winName + ':' + t); });"
            "dpage.addListener('OnBeforePopup', function (p, id, url) { got.push('popup ' + url); return false; });"
            "dpage.addListener('OnCertificateError',"
            "                  function (p, id, url, code, c) { got.push(code + ' ' + c.Subject); return 'true'; });");
  sent.clear();
  RouteRendererMessage(kPageBrowser, nullptr, PageEvent(kWinEventTitleChange, "p", "main", {"T"}));
  RouteRendererMessage(kPageBrowser, nullptr,
                       PageEvent(kWinEventBeforePopup, "p", "main", {"http://h/~a/", true, 3}));
  RouteRendererMessage(kPageBrowser, nullptr,
                       PageEvent(kWinEventCertificateError, "p", "main",
                                 {"https://h/", -202, "CN=s", "", "", "", "", "", ""}));
  EXPECT_EQ(own->Text("got.join('|')"), "p/main:T|popup http://h/~a/|-202 CN=s");
  // Only events whose listeners decide something send a Continue_ message, so the title change
  // sends none.
  ASSERT_EQ(SentNames(), (std::vector<std::string>{"Continue_OnBeforePopup", "Continue_OnCertificateError"}));
  EXPECT_EQ(sent[0].browserId, kPageBrowser);
  EXPECT_EQ(sent[0].message.ArgumentsText(), R"(["page",false,"p","main"])");
  // The text 'true' returned by the certificate listener is sent as the flag true, after the
  // event's URL.
  EXPECT_EQ(sent[1].message.ArgumentsText(), R"(["page",false,"p","main","https://h/",true])");

  // A page this process does not hold has no listener here, even under a held page's name.
  sent.clear();
  // The window name "elsewhere" matches no page this process holds, so nothing is called and
  // nothing is sent.
  RouteRendererMessage(kPageBrowser, nullptr, PageEvent(kWinEventBeforePopup, "p", "elsewhere", {"u", true, 3}));
  // Nor does an event whose listener went with removeListener.
  own->Eval("dpage.removeListener('OnTitleChange')");
  sent.clear();
  RouteRendererMessage(kPageBrowser, nullptr, PageEvent(kWinEventTitleChange, "p", "main", {"U"}));
  // Still three entries: the second title change found no listener.
  EXPECT_EQ(own->Text("got.length"), "3");
  EXPECT_TRUE(sent.empty());
}

TEST_F(DpageTest, SetHeaderMapKeepsThePagesHeadersHereAtOnceAndSendsThem) {
  MakeOwnPage();
  // The headers are stored locally at once (read back on the next line) and sent as JSON text.
  EXPECT_EQ(own->Text("dpage.setHeaderMap({'X-Page': '1'})"), "true");
  EXPECT_EQ(JsonToText(PageRequestHeaders("p", "main")), R"({"X-Page":"1"})");
  ASSERT_EQ(SentNames(), std::vector<std::string>{"SetHeaderMap"});
  EXPECT_EQ(LastItems(), R"(["{\"X-Page\":\"1\"}"])");
  EXPECT_EQ(own->Text("dpage.clearHeaderMap()"), "true");
  // Once cleared, the page has no header record at all, so the read gives null rather than an
  // empty object.
  EXPECT_TRUE(PageRequestHeaders("p", "main").isNull());
}

}  // namespace
}  // namespace duvo3::testing
