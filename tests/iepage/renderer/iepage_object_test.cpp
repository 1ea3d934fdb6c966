// IE pages in the web process of their window's scripts: what dwin's createIEPage, getIEPage,
// getAllIEPage and removeIEPage record, send and give; what the IE page's object reads, sends
// and throws; and the IE page kind's rows of the render-side router, which deliver the IE
// page's events and the events its document raises, and answer the IE view's held actions
// with the listeners' decisions.
#include <gtest/gtest.h>

#include "host/common/protocol/iepage_protocol.h"
#include "host/renderer/api/custom_object_store.h"
#include "host/renderer/api/api_test_fixture.h"
#include "host/renderer/renderer_router.h"
#include "iepage/renderer/ie_page_event_dispatcher.h"
#include "lib/base/text.h"
#include "windows/renderer/member_checks.h"
#include "windows/renderer/win_host.h"

namespace duvo3::testing {
namespace {

constexpr int kWinBrowser = 9;
constexpr const char* kInvalid = "The parameters is invalid.";
constexpr const char* kGone = "this iepage is not exists.";
constexpr const char* kMethodGone = "failed to get iepage.";

Json::Value WinRecord(const std::string& name) {
  Json::Value record = ParseJsonText(R"({"type":1,"title":"W","url":"index.html"})");
  record["name"] = name;
  record["browserId"] = kWinBrowser;
  return record;
}

// A render process with windows "main" and "second"; the window's own browser's page `win`
// holds dwin of "main" and dwin2 of "second".
class IePageObjectTest : public DappTest {
 protected:
  void SetUp() override {
    DappTest::SetUp();
    OpenSharedState(kWinBrowser);
    win = std::make_unique<TestPage>(kWinBrowser);
    for (const char* name : {"main", "second"}) {
      ASSERT_TRUE(RegistryPut(kRegistryKindWin, WinRecord(name)));
      auto host = std::make_shared<RendererWinHost>(WinRecord(name), name, kWinBrowser);
      app->Objects<RendererWinHost>().Insert(name, host);
      DefineScriptGlobal(win->context(), name == std::string("main") ? "dwin" : "dwin2",
                         host->MakeJsObject(win->context()).get());
    }
  }
  void TearDown() override {
    win.reset();
    DappTest::TearDown();
  }

  // IE page "ie" of "main", made by this process's createIEPage, as `ie` in `win`.
  void MakeIePage() {
    win->Eval("var ie = dwin.createIEPage('ie', {url: 'http://x/', Width: 300, left: 5, akRight: false});");
    sent.clear();
  }

  static ObjectMessage IeMessage(const std::string& name, const std::string& pageName, const std::string& winName,
                                 std::initializer_list<Json::Value> items) {
    ObjectMessage message = ObjectMessage::ForIePage(name, false, pageName, winName);
    for (const Json::Value& item : items) message.Add(item);
    return message;
  }

  std::unique_ptr<TestPage> win;
};

TEST_F(IePageObjectTest, CreateIePageRecordsTheIePageAndAsksTheBrowserProcessToMakeIt) {
  win->Eval("var ie = dwin.createIEPage('ie', {url: 'http://x/', Width: 300, anchors: {akRight: false}});");
  EXPECT_EQ(win->Text("[ie.name, ie.type, ie.winName, ie.url, ie.width, ie.akRight, ie.akTop, ie.silent].join()"),
            "ie,3,main,http://x/,300,false,true,true");
  const Json::Value record = RegistryGet(kObjectKindIePage, "ie", "main");
  EXPECT_EQ(record["type"], 3);
  // The IE page is shown by no browser of this process; the browser process names its view.
  EXPECT_FALSE(record.isMember("browserId"));
  ASSERT_EQ(SentNames(), std::vector<std::string>{"CreateIEPage"});
  EXPECT_EQ(sent[0].message.Address(), (ObjectAddress{ObjectKind::kWin, "main", {}}));
  EXPECT_EQ(ItemsText(sent[0].message),
            R"(["ie","{\"Width\":300,\"anchors\":{\"akRight\":false},\"url\":\"http://x/\"}"])");
  EXPECT_EQ(win->Text("dwin.getIEPage('ie') === ie"), "true");
  EXPECT_EQ(win->Thrown("dwin.createIEPage('ie', {})"), "the iepage already exists.");
  // A page of the same name is another kind's: no conflict either way.
  EXPECT_EQ(win->Text("typeof dwin.createPage('ie', {})"), "object");
  EXPECT_EQ(win->Text("dwin.getIEPage('ie').type + ',' + dwin.getPage('ie').type"), "3,2");
}

TEST_F(IePageObjectTest, GetIePageMakesTheObjectFromTheRecordOnceAndNullWithoutOne) {
  EXPECT_EQ(win->Text("dwin.getIEPage('ie')"), "null");
  // The record as another process left it, with the browser process's view id.
  Json::Value record = ParseJsonText(R"({"name":"ie","winName":"main","type":3,"url":"u","width":7,"browserId":44})");
  ASSERT_TRUE(RegistryPut(kObjectKindIePage, record, "main"));
  win->Eval("var ie = dwin.getIEPage('ie');");
  EXPECT_EQ(win->Text("[ie.url, ie.width, ie.type, ie.disabledPopupMenus].join()"), "u,7,3,");
  EXPECT_EQ(win->Text("ie.disabledPopupMenus === null"), "true");
  EXPECT_EQ(win->Text("dwin.getIEPage('ie') === ie"), "true");
  EXPECT_EQ(app->Objects<RendererWinHost>().Find("main")->iePages().entries().size(), 1u);
  EXPECT_TRUE(sent.empty());
}

TEST_F(IePageObjectTest, GetAllIePageListsTheWindowsIePagesAndRemovalDropsThemWithTheirRecords) {
  EXPECT_EQ(win->Text("dwin.getAllIEPage()"), "[]");
  for (const char* name : {"b", "B", "a", "a2"}) {
    EXPECT_EQ(win->Text(std::string("typeof dwin.createIEPage('") + name + "', {})"), "object") << name;
  }
  EXPECT_EQ(win->Text("typeof dwin2.createIEPage('other', {})"), "object");
  EXPECT_EQ(win->Text("dwin.getAllIEPage()"), R"(["B","a","a2","b"])");
  win->Eval("var a = dwin.getIEPage('a');");
  sent.clear();
  EXPECT_EQ(win->Text("dwin.removeIEPage('a')"), "true");
  ASSERT_EQ(SentNames(), std::vector<std::string>{"RemoveIEPage"});
  EXPECT_EQ(ItemsText(sent[0].message), R"(["a"])");
  EXPECT_TRUE(RegistryGet(kObjectKindIePage, "a", "main").isNull());
  EXPECT_EQ(app->Objects<RendererWinHost>().Find("main")->iePages().Find("a"), nullptr);
  EXPECT_EQ(win->Text("dwin.getAllIEPage()"), R"(["B","a2","b"])");
  EXPECT_EQ(win->Text("dwin.getIEPage('a')"), "null");
  ExpectThrown(*win, {
      {"a.url", kGone},
      {"a.name", kGone},
      {"a.reload()", kMethodGone},
      {"a.clearHistory()", kMethodGone},
      {"a.addListener('OnTitleChange', Math.max)", kMethodGone},
  });
  // A name without an IE page is removed all the same; the empty name is not.
  EXPECT_EQ(win->Text("dwin.removeIEPage('nothing')"), "true");
  EXPECT_EQ(win->Text("dwin.removeIEPage('')"), "false");
  EXPECT_EQ(win->Text("dwin.getAllIEPage() + dwin2.getAllIEPage()"), R"(["B","a2","b"]["other"])");
}

TEST_F(IePageObjectTest, TheObjectListsItsMembersInOrderAndOnlyWritablePropertiesTakeWrites) {
  MakeIePage();
  EXPECT_EQ(win->Text("Object.keys(ie).join()"),
            "name,type,winName,silent,url,width,height,top,left,visible,enabled,akLeft,akTop,akRight,"
            "akBottom,dragType,zoomLevel,customCss,disabledPopupMenus,disabledPopupMenuItems,"
            "addListener,removeListener,setFocus,executeJavaScript,bringToFront,goBack,goForward,reload,"
            "reloadIgnoreCache,stopLoad,print,clearHistory");
  win->Eval("ie.name = 'x'; ie.type = 1; ie.winName = 'y'; ie.silent = false;");
  EXPECT_EQ(win->Text("[ie.name, ie.type, ie.winName, ie.silent].join()"), "ie,3,main,true");
  EXPECT_TRUE(sent.empty());

  win->Eval("ie.disabledPopupMenus = [1, 2];");
  ASSERT_EQ(SentNames(), std::vector<std::string>{"ModifyPageProperty"});
  EXPECT_EQ(sent[0].message.Address(), (ObjectAddress{ObjectKind::kIePage, "ie", "main"}));
  EXPECT_FALSE(sent[0].message.Waits());
  EXPECT_EQ(sent[0].message.Argument(0), "disabledPopupMenus");
  const Json::Value written = ParseJsonText(sent[0].message.Argument(1).asString());
  // The member alone travels, not the record around it.
  EXPECT_EQ(JsonToText(written), R"({"disabledPopupMenus":[1,2]})");
  // Until the browser process rewrites the record, reads give what it holds.
  EXPECT_EQ(win->Text("ie.disabledPopupMenus"), "null");
}

// The menus take lists of ints and the anchors flags; a write of another kind is not sent, so
// the record never holds it.
TEST_F(IePageObjectTest, AWriteOfAnotherKindSendsNothingAndAListTravelsAsInts) {
  MakeIePage();
  const char* writes[][2] = {
      {"ie.disabledPopupMenus = [1, 'a']", ""},
      {"ie.disabledPopupMenus = '1,2'", ""},
      {"ie.disabledPopupMenuItems = [1, , 3]", ""},
      {"ie.disabledPopupMenuItems = [[1]]", ""},
      {"ie.disabledPopupMenus = null", ""},
      {"ie.akLeft = [1, 2, 3]", ""},
      {"ie.akBottom = {}", ""},
      {"ie.width = NaN", ""},
      {"ie.disabledPopupMenus = [1.5, -2, 3e9]", ""},
      {"ie.disabledPopupMenus = [1.5, -2]", R"({"disabledPopupMenus":[1,-2]})"},
      {"ie.disabledPopupMenuItems = []", R"({"disabledPopupMenuItems":[]})"},
      {"ie.akTop = 0", R"({"akTop":false})"},
  };
  for (const auto& write : writes) {
    sent.clear();
    EXPECT_EQ(win->Thrown(write[0]), "") << write[0];
    if (*write[1] == '\0') {
      EXPECT_TRUE(sent.empty()) << write[0];
      continue;
    }
    ASSERT_EQ(sent.size(), 1u) << write[0];
    EXPECT_EQ(sent[0].message.Argument(1).asString(), write[1]) << write[0];
  }
}

TEST_F(IePageObjectTest, MethodsSendTheirMessagesToTheIePageAndItsWindow) {
  MakeIePage();
  ExpectRequests(*win, sent, {ObjectKind::kIePage, "ie", "main"}, {
      {"ie.addListener('OnTitleChange', function () {})", "true", "AddListener", R"(["OnTitleChange",0])"},
      {"ie.removeListener('OnTitleChange')", "true", "RemoveListener", R"(["OnTitleChange"])"},
      {"ie.setFocus()", "true", "SetFocus", "[]"},
      {"ie.executeJavaScript('f()')", "true", "ExecuteJavaScript", R"js(["f()"])js"},
      {"ie.bringToFront()", "true", "BringToFront", "[]"},
      {"ie.goBack(1, 2)", "true", "GoBack", "[]"},
      {"ie.goForward()", "true", "GoForward", "[]"},
      {"ie.reload()", "true", "Reload", "[]"},
      {"ie.reloadIgnoreCache()", "true", "ReloadIgnoreCache", "[]"},
      {"ie.stopLoad()", "true", "StopLoad", "[]"},
      {"ie.print()", "true", "Print", "[]"},
  });
  sent.clear();
  EXPECT_EQ(win->Text("ie.clearHistory()"), "undefined");
  EXPECT_EQ(win->Text("ie.addListener('', function () {})"), "false");
  EXPECT_EQ(win->Text("ie.removeListener('')"), "false");
  ExpectThrown(*win, {
      {"ie.executeJavaScript()", "The number of parameters must be 1."},
      {"ie.executeJavaScript(1)", kInvalid},
      {"ie.executeJavaScript('a', 'b')", "The number of parameters must be 1."},
      {"ie.addListener('OnTitleChange')", "The number of parameters must be 2."},
      {"ie.addListener('OnTitleChange', 1)", kInvalid},
      {"ie.removeListener()", "The number of parameters must be 1."},
  });
  EXPECT_TRUE(sent.empty());
}

// Through the IE page kind's rows: the IE page's listener gets its object and the event's
// values; a raised event reaches the listener of "On" + its name with ten texts.
TEST_F(IePageObjectTest, EventsAndRaisedEventsReachTheListenersOfIePagesThisProcessMade) {
  RegisterIePageMessages();
  // Before this process made the IE page nothing is delivered, whatever the listeners.
  Json::Value record = ParseJsonText(R"({"name":"ie","winName":"main","type":3})");
  ASSERT_TRUE(RegistryPut(kObjectKindIePage, record, "main"));
  RouteRendererMessage(kWinBrowser, nullptr, IeMessage("Callback_OnTitleChange", "ie", "main", {"T0"}));
  win->Eval("var got = []; var ie = dwin.getIEPage('ie');"
            "ie.addListener('OnTitleChange', function (p, t) { got.push(p.name + '/' + p.winName + ':' + t); });"
            "ie.addListener('OnNavigateError',"
            "               function (p, code, url, b) { got.push([code, url, b].join(' ')); return false; });"
            "ie.addListener('OnPing', function () {"
            "  got.push((arguments[0] === ie) + ' ' + arguments.length + ' ' +"
            "           JSON.stringify(Array.prototype.slice.call(arguments, 1)));"
            "});"
            "ie.addListener('Pong', function () { got.push('Pong without On'); });");
  sent.clear();
  RouteRendererMessage(kWinBrowser, nullptr, IeMessage("Callback_OnTitleChange", "ie", "main", {"T"}));
  RouteRendererMessage(kWinBrowser, nullptr,
                       IeMessage("Callback_OnNavigateError", "ie", "main", {404, "http://h/", true}));
  RouteRendererMessage(kWinBrowser, nullptr, IeMessage("Callback_RaisedEvent", "ie", "main", {"Ping", "1", "a", "b"}));
  RouteRendererMessage(kWinBrowser, nullptr, IeMessage("Callback_RaisedEvent", "ie", "main", {"Pong", "x"}));
  // Another window's IE page of the same name has listeners of its own.
  RouteRendererMessage(kWinBrowser, nullptr, IeMessage("Callback_RaisedEvent", "ie", "second", {"Ping", "2"}));
  EXPECT_EQ(win->Text("got.join('|')"),
            R"(ie/main:T|404 http://h/ true|true 11 ["1","a","b","","","","","","",""])");

  win->Eval("ie.removeListener('OnPing');");
  RouteRendererMessage(kWinBrowser, nullptr, IeMessage("Callback_RaisedEvent", "ie", "main", {"Ping"}));
  EXPECT_EQ(win->Text("got.length"), "3");

  // A second listener of an event takes the place of the first.
  win->Eval("ie.addListener('OnTitleChange', function (p, t) { got.push('second:' + t); });");
  RouteRendererMessage(kWinBrowser, nullptr, IeMessage("Callback_OnTitleChange", "ie", "main", {"U"}));
  EXPECT_EQ(win->Text("got.slice(3).join('|')"), "second:U");
}

// A held action goes on only for the result its event asks for, and the answer carries the
// event's items back unchanged (an https URL with "http://" in its query stays whole), sent at
// once to the IE page's address without waiting.
TEST_F(IePageObjectTest, ListenerResultsAnswerTheHeldActionsOfTheIeView) {
  RegisterIePageMessages();
  MakeIePage();
  struct Case {
    const char* event;
    std::vector<Json::Value> items;
    const char* body;      // of the listener
    const char* answered;  // the answer's own items; "" for no answer
  };
  const std::string url = "https://h/a?next=http://other/";
  const std::vector<Json::Value> download = {url, "f.zip", "POST", "H: 1", "c=1", "a=b"};
  const std::vector<Case> cases = {
      {"OnBeforeNavigate2", {url, true}, "return false;", R"(["https://h/a?next=http://other/",true])"},
      {"OnBeforeNavigate2", {url, true}, "return true;", ""},
      {"OnBeforeNavigate2", {url, true}, "", ""},
      {"OnBeforeNavigate2", {url, true}, "return 0;", ""},
      {"OnBeforeNavigate2", {url, true}, "return 'false';", ""},
      {"OnBeforeNavigate2", {url, true}, "throw new Error('no');", ""},
      {"OnNavigateError", {404, "http://h/x", true}, "return false;", R"([404,"http://h/x",true])"},
      {"OnNavigateError", {-2146697211, "http://h:1/", true}, "return false;", R"([-2146697211,"http://h:1/",true])"},
      {"OnNavigateError", {404, "http://h/x", true}, "return null;", ""},
      {"OnGetIEDownload", download, "return false;", R"(["https://h/a?next=http://other/"])"},
      {"OnGetIEDownload", download, "return true;", ""},
      {"OnEvaluateNewWindow", {"http://h/new", "", ""}, "return false;", R"(["http://h/new","",""])"},
      {"OnNewWindow2", {"http://h/new", "0123"}, "return 'other';", R"(["http://h/new","other"])"},
      {"OnNewWindow2", {"http://h/new", "0123"}, "return '';", ""},
      {"OnNewWindow2", {"http://h/new", "0123"}, "return false;", ""},
      // Events that hold nothing are never answered.
      {"OnTitleChange", {"T"}, "return false;", ""},
      {"OnDocumentComplete", {true, "http://h/"}, "return false;", ""},
      {"OnWindowClosing", {false}, "return false;", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.event) + " " + c.body);
    win->Eval(std::string("var ran = false; ie.addListener('") + c.event + "', function () { ran = true; " +
              c.body + " });");
    sent.clear();
    ObjectMessage event = ObjectMessage::ForIePage(std::string("Callback_") + c.event, false, "ie", "main");
    for (const Json::Value& item : c.items) event.Add(item);
    RouteRendererMessage(kWinBrowser, nullptr, event);
    EXPECT_EQ(win->Text("ran"), "true");
    if (std::string(c.answered).empty()) {
      EXPECT_TRUE(sent.empty()) << SentNames().front();
      continue;
    }
    ASSERT_EQ(SentNames(), std::vector<std::string>{std::string("Continue_") + c.event});
    EXPECT_EQ(sent[0].message.Address(), (ObjectAddress{ObjectKind::kIePage, "ie", "main"}));
    EXPECT_FALSE(sent[0].message.Waits());
    EXPECT_EQ(sent[0].browserId, kWinBrowser);
    EXPECT_EQ(ItemsText(sent[0].message), c.answered);
    // The decision is a request of the IE page's like any other.
    EXPECT_EQ(RequestMismatch(IePageRequests(), sent[0].message), "");
  }
}

// A refused new window: the hidden page that waited for the decision goes from this process
// and the registry, and the browser process is asked to destroy its view as removeIEPage asks.
// The waiting name is left to the browser process, which clears it with the removal: a newer
// page may be named by then.
TEST_F(IePageObjectTest, ARefusedNewWindowDropsTheWaitingPageEverywhereAndLeavesItsNameToTheHost) {
  RegisterIePageMessages();
  MakeIePage();
  CustomObjectStore names;
  for (const char* body : {"return true;", "", "throw new Error('no');", "return 'x';"}) {
    SCOPED_TRACE(body);
    const std::string temp = "ie_pw_0123456789ABCDEF0123456789ABCDEF";
    ASSERT_TRUE(names.PutStr(kIePageTempNameKey, temp));
    win->Eval("var temp = dwin.createIEPage('" + temp + "', {});"
              "ie.addListener('OnEvaluateNewWindow', function () { " + body + " });");
    sent.clear();
    RouteRendererMessage(kWinBrowser, nullptr,
                         IeMessage("Callback_OnEvaluateNewWindow", "ie", "main", {"http://h/new", "", ""}));
    ASSERT_EQ(SentNames(), std::vector<std::string>{"RemoveIEPage"});
    EXPECT_EQ(sent[0].message.Address(), (ObjectAddress{ObjectKind::kWin, "main", {}}));
    EXPECT_FALSE(sent[0].message.Waits());
    EXPECT_EQ(ItemsText(sent[0].message), "[\"" + temp + "\"]");
    EXPECT_EQ(RequestMismatch(WinRequests(), sent[0].message), "");
    EXPECT_TRUE(RegistryGet(kObjectKindIePage, temp, "main").isNull());
    EXPECT_EQ(app->Objects<RendererWinHost>().Find("main")->iePages().Find(temp), nullptr);
    EXPECT_EQ(win->Text("dwin.getAllIEPage()"), R"(["ie"])");
    EXPECT_EQ(win->Thrown("temp.url"), kGone);
    EXPECT_EQ(names.GetStr(kIePageTempNameKey), temp);
    // What the browser process does with the removal.
    ASSERT_TRUE(names.RemoveStr(kIePageTempNameKey));
    sent.clear();
    RouteRendererMessage(kWinBrowser, nullptr,
                         IeMessage("Callback_OnEvaluateNewWindow", "ie", "main", {"http://h/new", "", ""}));
    EXPECT_TRUE(sent.empty());
  }

  // A page this process never made is still removed from the registry and the browser
  // process; an accepted new window keeps its page and its name.
  const std::string elsewhere = "ie_pw_FFFF";
  ASSERT_TRUE(RegistryPut(kObjectKindIePage, ParseJsonText(R"({"name":"ie_pw_FFFF","winName":"main","type":3})"), "main"));
  ASSERT_TRUE(names.PutStr(kIePageTempNameKey, elsewhere));
  win->Eval("ie.addListener('OnEvaluateNewWindow', function () { return false; });");
  sent.clear();
  RouteRendererMessage(kWinBrowser, nullptr,
                       IeMessage("Callback_OnEvaluateNewWindow", "ie", "main", {"http://h/new", "", ""}));
  ASSERT_EQ(SentNames(), std::vector<std::string>{"Continue_OnEvaluateNewWindow"});
  EXPECT_FALSE(RegistryGet(kObjectKindIePage, elsewhere, "main").isNull());
  EXPECT_EQ(names.GetStr(kIePageTempNameKey), elsewhere);
  win->Eval("ie.addListener('OnEvaluateNewWindow', function () { return true; });");
  sent.clear();
  RouteRendererMessage(kWinBrowser, nullptr,
                       IeMessage("Callback_OnEvaluateNewWindow", "ie", "main", {"http://h/new", "", ""}));
  ASSERT_EQ(SentNames(), std::vector<std::string>{"RemoveIEPage"});
  EXPECT_EQ(ItemsText(sent[0].message), R"(["ie_pw_FFFF"])");
  EXPECT_TRUE(RegistryGet(kObjectKindIePage, elsewhere, "main").isNull());
}

}  // namespace
}  // namespace duvo3::testing
