// dapp's families of create/get/getAll/remove methods: what each checks, records, sends and
// returns.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <regex>

#include <gtest/gtest.h>

#include "api_test_fixture.h"
#include "host/common/protocol/app_protocol.h"
#include "host/renderer/api/app_texts.h"
#include "lib/base/files.h"
#include "services/renderer/db_object.h"
#include "services/renderer/transfer_task_object.h"
#include "services/renderer/tray_object.h"
#include "services/renderer/upload_task_object.h"
#include "windows/renderer/win_host.h"

namespace duvo3::testing {
namespace {

using DappObjectsTest = DappTest;

// A registry record holding only a name. That is enough for these tests, which look records up by
// name alone.
Json::Value Record(const std::string& name) {
  Json::Value record(Json::objectValue);
  record["name"] = name;
  return record;
}

// createWin records the window before it sends. Exactly one message goes to the browser process
// for the calling browser, and it does not wait. Argument [2] is the name, and [3] is the options
// as JSON text with members in key order: title before width.
TEST_F(DappObjectsTest, CreateWinRegistersTheWindowThenTellsTheBrowserProcess) {
  StartApp();
  page->Eval("var w = dapp.createWin('main', {width: 300, title: 'T'})");
  EXPECT_EQ(page->Text("typeof w"), "object");
  EXPECT_EQ(page->Text("w === dapp.getWin('main')"), "true");

  ASSERT_EQ(sent.size(), 1u);
  const ObjectMessage& message = sent[0].message;
  EXPECT_EQ(message.name, kCreateWinMessage);
  EXPECT_EQ(sent[0].browserId, kAppBrowser);
  EXPECT_EQ(sent[0].target, PeerProcess::kBrowser);
  EXPECT_EQ(message.Kind(), "app");
  EXPECT_FALSE(message.Waits());
  ASSERT_EQ(message.arguments.size(), 4u);
  EXPECT_EQ(message.arguments[2].asString(), "main");
  EXPECT_EQ(message.arguments[3].asString(), R"({"title":"T","width":300})");

  // The registry already knows the window, with the calling browser.
  const Json::Value record = RegistryGet(kRegistryKindWin, "main");
  EXPECT_EQ(record["browserId"].asInt(), kAppBrowser);
  EXPECT_EQ(record["width"].asInt(), 300);
  EXPECT_EQ(page->Text("dapp.getAllWin()"), R"(["main"])");

  // A name in the registry, whoever put it there, is refused and nothing is sent.
  ASSERT_TRUE(RegistryPut(kRegistryKindWin, Record("elsewhere")));
  EXPECT_EQ(page->Thrown("dapp.createWin('elsewhere', {})"), kWinAlreadyExists);
  EXPECT_EQ(page->Thrown("dapp.createWin('main', {})"), kWinAlreadyExists);
  EXPECT_EQ(sent.size(), 1u);
  EXPECT_EQ(page->Text("dapp.getAllWin()"), R"(["elsewhere","main"])");
}

// Options that are not objects are sent as their JSON text, except that a string goes unquoted
// ('plain' becomes plain). The window is still recorded.
TEST_F(DappObjectsTest, CreateWinSendsTheJsonTextOfOptionsThatAreNotObjects) {
  StartApp();
  struct Case {
    const char* options;
    const char* text;
  } cases[] = {{"5", "5"}, {"'plain'", "plain"}, {"[1,2]", "[1,2]"}, {"2.5", "2.5"}};
  // n gives each case its own name, w0 to w3, so no case is refused as already existing.
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    const std::string name = "w" + std::to_string(n++);
    page->Eval("dapp.createWin('" + name + "', " + c.options + ")");
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().message.arguments[3].asString(), c.text);
    EXPECT_FALSE(RegistryGet(kRegistryKindWin, name).isNull());
  }
}

// getWin answers null for a name the registry lacks. For a name recorded by another process, it
// builds a RendererWinHost in this process's map.
TEST_F(DappObjectsTest, WindowLookupsAndRemoval) {
  StartApp();
  EXPECT_EQ(page->Text("dapp.getWin('none') === null"), "true");
  // A window another process made: this process builds its own object for it.
  ASSERT_TRUE(RegistryPut(kRegistryKindWin, Record("shared")));
  EXPECT_EQ(page->Text("typeof dapp.getWin('shared')"), "object");
  EXPECT_TRUE(app->Objects<RendererWinHost>().Find("shared"));

  // removeWin drops the local object. Three RemoveWin messages go out: one for 'shared', one for
  // the unknown 'never', and one for the empty name, even though that call answers false.
  EXPECT_EQ(page->Text("dapp.removeWin('shared')"), "true");
  EXPECT_FALSE(app->Objects<RendererWinHost>().Find("shared"));
  // Unknown names still say true and still tell the browser process.
  EXPECT_EQ(page->Text("dapp.removeWin('never')"), "true");
  EXPECT_EQ(page->Text("dapp.removeWin('')"), "false");
  ASSERT_EQ(SentNames(), (std::vector<std::string>(3, kRemoveWinMessage)));
  EXPECT_EQ(sent[1].message.arguments[2].asString(), "never");
}

// createChromeWin sends only the URL and records nothing in the registry, so getAllWin stays
// empty.
TEST_F(DappObjectsTest, CreateChromeWinOnlySendsTheUrl) {
  StartApp();
  EXPECT_EQ(page->Text("dapp.createChromeWin('https://example.test/')"), "true");
  ASSERT_EQ(SentNames(), std::vector<std::string>{kCreateChromeWinMessage});
  EXPECT_EQ(sent[0].message.arguments[2].asString(), "https://example.test/");
  EXPECT_EQ(page->Text("dapp.getAllWin()"), "[]");
}

// A tray gets a registry record with the calling browser and iconIndex 0, and a local object with
// shellFlag 1. A duplicate name is refused before any second send.
TEST_F(DappObjectsTest, TraysAreRecordedInTheRegistryAndSharedWithOtherProcesses) {
  StartApp();
  page->Eval("var t = dapp.createTray('t1')");
  EXPECT_EQ(page->Text("t === dapp.getTray('t1')"), "true");
  ASSERT_EQ(SentNames(), std::vector<std::string>{kCreateTrayMessage});
  EXPECT_EQ(sent[0].message.arguments[2].asString(), "t1");
  const Json::Value record = RegistryGet(kRegistryKindTray, "t1");
  EXPECT_EQ(record["browserId"].asInt(), kAppBrowser);
  EXPECT_EQ(record["iconIndex"].asInt(), 0);
  EXPECT_EQ(app->Objects<TrayObject>().Find("t1")->shellFlag(), 1);

  EXPECT_EQ(page->Thrown("dapp.createTray('t1')"), kTrayAlreadyExists);
  EXPECT_EQ(sent.size(), 1u);

  // A tray of another process: a shell bound to the caller's browser.
  Json::Value foreign = Record("t0");
  foreign["browserId"] = 99;
  ASSERT_TRUE(RegistryPut(kRegistryKindTray, foreign));
  TestPage& second = OtherPage();
  EXPECT_EQ(second.Text("typeof dapp.getTray('t0')"), "object");
  EXPECT_EQ(app->Objects<TrayObject>().Find("t0")->browserId(), kOtherBrowser);
  EXPECT_EQ(page->Text("dapp.getAllTray()"), R"(["t0","t1"])");
  EXPECT_EQ(page->Text("dapp.getTray('none') === null"), "true");

  // Removal drops the object, its listeners and its record, and tells the browser process.
  ScriptListeners().Set({ObjectKind::kTray, "t1", "OnDblClick"}, page->Eval("(function () {})"));
  EXPECT_EQ(page->Text("dapp.removeTray('t1')"), "true");
  EXPECT_FALSE(app->Objects<TrayObject>().Find("t1"));
  EXPECT_TRUE(ScriptListeners().Empty());
  EXPECT_TRUE(RegistryGet(kRegistryKindTray, "t1").isNull());
  EXPECT_EQ(SentNames().back(), kRemoveTrayMessage);
  // Removing an unknown tray still answers true. getAllTray then lists only t0, which still comes
  // from the registry.
  EXPECT_EQ(page->Text("dapp.removeTray('never')"), "true");
  EXPECT_EQ(page->Text("dapp.getAllTray()"), R"(["t0"])");
}

// These four kinds live only in this process's maps, and nothing is sent for them. Each create
// string makes "b" before "a". getAll answering ["a","b"] therefore shows sorted order, not
// creation order. Repeated get calls return the same script object.
TEST_F(DappObjectsTest, ObjectsOfThisProcessCheckOnlyTheirOwnMaps) {
  StartApp();
  struct Kind {
    const char* create;    // a call that makes "b", then "a"
    const char* suffix;    // method suffix
    const char* exists;
  } kinds[] = {
      // Databases in memory: these cases are about names, and leave no files behind.
      {"dapp.createDB('b', ':memory:'); dapp.createDB('a', ':memory:')", "DB", kDbAlreadyExists},
      {"dapp.createReg('b'); dapp.createReg('a')", "Reg", kRegAlreadyExists},
      {"dapp.createTextFile('b'); dapp.createTextFile('a')", "TextFile", kTextFileAlreadyExists},
      {"dapp.createXls('b'); dapp.createXls('a')", "Xls", kXlsAlreadyExists},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.suffix);
    const std::string s = kind.suffix;
    page->Eval(kind.create);
    EXPECT_EQ(page->Text("dapp.getAll" + s + "()"), R"(["a","b"])");
    EXPECT_EQ(page->Text("typeof dapp.get" + s + "('a')"), "object");
    EXPECT_EQ(page->Text("dapp.get" + s + "('a') === dapp.get" + s + "('a')"), "true");
    EXPECT_EQ(page->Text("dapp.get" + s + "('none') === null"), "true");
    EXPECT_EQ(page->Text("dapp.remove" + s + "('a')"), "true");
    EXPECT_EQ(page->Text("dapp.getAll" + s + "()"), R"(["b"])");
    // Workbooks are skipped here because the same name twice is allowed for them. For DB, the call
    // adds a second argument, since createDB needs two.
    if (s != "Xls") {
      // The same name again in this process is refused.
      EXPECT_EQ(page->Thrown("dapp.create" + s + "('b'" + (s == "DB" ? ", 'x'" : "") + ")"), kind.exists);
    }
  }
  // Unknown names: workbooks say true, the others false.
  EXPECT_EQ(page->Text("[dapp.removeDB('none'), dapp.removeReg('none'), dapp.removeTextFile('none'),"
                       " dapp.removeXls('none')].join()"),
            "false,false,false,true");
  EXPECT_TRUE(sent.empty());
}

// Only a registry record blocks a workbook name. After removal, createXls builds a new object, so
// first !== second, and getXls returns the newest.
TEST_F(DappObjectsTest, WorkbooksAreCheckedAgainstTheRegistryAndRebuiltAfterRemoval) {
  StartApp();
  ASSERT_TRUE(RegistryPut(kRegistryKindXls, Record("taken")));
  EXPECT_EQ(page->Thrown("dapp.createXls('taken')"), kXlsAlreadyExists);
  // A second createXls of the same name in this process is allowed: only the registry counts.
  page->Eval("var first = dapp.createXls('book'); dapp.createXls('book');");
  page->Eval("dapp.removeXls('book'); var second = dapp.createXls('book');");
  EXPECT_EQ(page->Text("first === second"), "false");
  EXPECT_EQ(page->Text("second === dapp.getXls('book')"), "true");
}

// A registry record for a database does not block the name. The new object keeps ':memory:' as its
// path.
TEST_F(DappObjectsTest, DatabaseNamesAreOnlyThisProcesssBusiness) {
  StartApp();
  // Another render process's database of the same name is not visible here.
  ASSERT_TRUE(RegistryPut(kRegistryKindDb, Record("shop")));
  EXPECT_EQ(page->Text("typeof dapp.createDB('shop', ':memory:')"), "object");
  EXPECT_EQ(app->Objects<DbObject>().Find("shop")->path(), ":memory:");
}

// Each SetScriptGlobal call installs new dwin and dpage objects, even for the same hosts.
// MakeJsObject afterwards returns the current one. getWin('main') is null because no record
// exists, so it differs from dwin.
TEST_F(DappObjectsTest, WindowAndPageGlobalsAreBuiltAnewForEachDocument) {
  StartApp();
  auto win = std::make_shared<RendererWinHost>(Json::Value(Json::objectValue), "main", kAppBrowser);
  auto pageHost = std::make_shared<RendererPageHost>(Json::Value(Json::objectValue), "main", "p1", kAppBrowser);
  win->pages().Insert("p1", pageHost);
  SetScriptGlobal(page->context(), kWinGlobalName, *win);
  SetScriptGlobal(page->context(), kPageGlobalName, *pageHost);
  page->Eval("var firstWin = dwin, firstPage = dpage;");
  EXPECT_EQ(page->Text("typeof dwin + typeof dpage"), "objectobject");
  EXPECT_EQ(page->Text("dwin === dapp.getWin('main')"), "false");  // no registry record: null

  SetScriptGlobal(page->context(), kWinGlobalName, *win);
  SetScriptGlobal(page->context(), kPageGlobalName, *pageHost);
  EXPECT_EQ(page->Text("dwin === firstWin || dpage === firstPage"), "false");
  // The factory hands out the object of the current document.
  jsc_context_set_value(page->context(), "built", win->MakeJsObject(page->context()).get());
  EXPECT_EQ(page->Text("built === dwin"), "true");
}

// mkdtemp replaces the X's in place, so pattern then holds a fresh folder for each test. TearDown
// removes it before the base teardown.
class DappTaskTest : public DappTest {
 protected:
  void SetUp() override {
    DappTest::SetUp();
    char pattern[] = "/tmp/duvo3-api-tasks-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
  }
  void TearDown() override {
    std::filesystem::remove_all(folder);
    DappTest::TearDown();
  }
  std::string folder;
};

// Every task gets a distinct 32-digit hex id, and getDownloadTask finds it by that id. Only c,
// with two strings, sets a URL and file name. A single string or two numbers leave the URL empty.
// No task sends anything.
TEST_F(DappTaskTest, TasksGetNewIdsAndOnlyTwoStringsSetTheirAddressAndFile) {
  StartApp();
  const std::regex id("[0-9A-Fa-f]{32}");
  const std::string file = folder + "/sub/dir/out.bin";
  page->Eval("var a = dapp.createDownloadTask(); var b = dapp.createDownloadTask('http://x/');"
             " var c = dapp.createDownloadTask('http://x/f', '" + file + "');"
             " var d = dapp.createDownloadTask(1, 2);");
  std::vector<std::string> ids;
  for (const char* task : {"a", "b", "c", "d"}) {
    SCOPED_TRACE(task);
    const std::string taskId = page->Text(std::string(task) + ".id");
    EXPECT_TRUE(std::regex_match(taskId, id)) << taskId;
    for (const std::string& seen : ids) EXPECT_NE(taskId, seen);
    ids.push_back(taskId);
    EXPECT_EQ(page->Text(std::string(task) + " === dapp.getDownloadTask(" + task + ".id)"), "true");
  }
  // Index i follows creation order: 0 is a, 1 is b, 2 is c, 3 is d.
  auto task = [&](int i) { return app->Objects<DownloadTaskObject>().Find(ids[i]); };
  EXPECT_EQ(task(0)->url(), "");
  EXPECT_EQ(task(1)->url(), "");
  EXPECT_EQ(task(1)->fileName(), "");
  EXPECT_EQ(task(2)->url(), "http://x/f");
  EXPECT_EQ(task(2)->fileName(), file);
  EXPECT_EQ(task(3)->url(), "");
  // The file's folders and an empty file were made.
  EXPECT_TRUE(std::filesystem::is_regular_file(file));
  EXPECT_EQ(page->Text("JSON.parse(dapp.getAllDownloadTask()).length"), "4");
  EXPECT_EQ(page->Text("dapp.getAllUploadTask()"), "[]");
  EXPECT_TRUE(sent.empty());
}

// A regular file named blocker stands where a folder must be created, so the folders cannot be
// made and kIllegalFileName is thrown. A missing upload source is refused in the same way and is
// not created.
TEST_F(DappTaskTest, TaskFileThatCannotBeMadeIsRefused) {
  StartApp();
  // A file where a folder is needed.
  ASSERT_TRUE(WriteFileText(folder + "/blocker", "x", "1"));
  EXPECT_EQ(page->Thrown("dapp.createUploadTask('http://x/', '" + folder + "/blocker/inside/f.txt')"),
            kIllegalFileName);
  EXPECT_EQ(page->Text("dapp.getAllUploadTask()"), "[]");
  // An upload's source must be there already: a missing one makes neither task nor file.
  EXPECT_EQ(page->Thrown("dapp.createUploadTask('http://x/up', '" + folder + "/up.txt')"),
            kIllegalFileName);
  EXPECT_FALSE(std::filesystem::exists(folder + "/up.txt"));
  EXPECT_EQ(page->Text("dapp.getAllUploadTask()"), "[]");
  ASSERT_TRUE(WriteFileText(folder + "/up.txt", "x", "1"));
  page->Eval("var u = dapp.createUploadTask('http://x/up', '" + folder + "/up.txt')");
  EXPECT_EQ(page->Text("u === dapp.getUploadTask(u.id)"), "true");
  EXPECT_EQ(app->Objects<UploadTaskObject>().Find(page->Text("u.id"))->fileName(), folder + "/up.txt");
}

// Removal drops the listener of each download task event, but the unrelated app listener stays, so
// Size is 1. A second removal answers false. Reading the old object's id throws.
TEST_F(DappTaskTest, RemovingATaskDropsItsListenersAndItsScriptObject) {
  StartApp();
  page->Eval("var t = dapp.createDownloadTask(); var id = t.id;");
  const std::string id = page->Text("id");
  for (const char* event : kDownloadTaskEvents) {
    ScriptListeners().Set({ObjectKind::kDownloadTask, id, event}, page->Eval("(function () {})"));
  }
  ScriptListeners().Set({ObjectKind::kApp, "sample", "OnClose"}, page->Eval("(function () {})"));
  EXPECT_EQ(page->Text("dapp.removeDownloadTask(id)"), "true");
  EXPECT_EQ(ScriptListeners().Size(), 1u);
  EXPECT_EQ(page->Text("dapp.getDownloadTask(id) === null"), "true");
  EXPECT_EQ(page->Text("dapp.removeDownloadTask(id)"), "false");
  // The script's old object outlives its task and says so.
  EXPECT_EQ(page->Thrown("t.id"), "failed to get downloadTask.");
}

}  // namespace
}  // namespace duvo3::testing
