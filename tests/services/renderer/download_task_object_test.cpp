// dt, the script object of a download task: its members in their order, its texts, and its
// events reaching the page's listeners from a real transfer.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "host/renderer/api/api_test_fixture.h"
#include "host/common/app_settings.h"
#include "lib/base/files.h"
#include "services/support/transfer_server.h"

namespace duvo3::testing {
namespace {

// Each test gets a fresh folder of its own for download targets and the host log. The page app
// starts only after the folder exists, and the folder is removed with everything in it before the
// base fixture tears down.
class DownloadTaskObjectTest : public DappTest {
 protected:
  // mkdtemp fills in the XXXXXX of `pattern` in place, so the pattern must be a writable array. A
  // null return fails SetUp before the app is started.
  void SetUp() override {
    DappTest::SetUp();
    char pattern[] = "/tmp/duvo3-api-dt-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
    StartApp();
  }
  // remove_all also takes the files and subfolders that downloads and fileName writes made inside
  // the folder.
  void TearDown() override {
    std::filesystem::remove_all(folder);
    DappTest::TearDown();
  }

  // Runs the page's thread until `done` reads true in the page, or a few seconds have passed.
  void RunUntil(const std::string& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (page->Text(done) != "true" && std::chrono::steady_clock::now() < deadline) {
      // Passing FALSE makes the iteration not block, so the page's expression is read again
      // between dispatches of the default main context.
      g_main_context_iteration(nullptr, FALSE);
    }
    // On a timeout the message shows `seen`, the events the page recorded, so a stuck transfer
    // shows how far it got.
    ASSERT_EQ(page->Text(done), "true") << page->Text("String(seen)");
  }

  std::string folder;
};

TEST_F(DownloadTaskObjectTest, MembersComeInTheirOrderAndReadAsTheirTypes) {
  // Nothing listens on port 1, and this test never starts a transfer; it only reads and writes
  // members.
  page->Eval("var t = dapp.createDownloadTask('http://127.0.0.1:1/f', '" + folder + "/a.bin');");
  // getOwnPropertyNames lists own properties in the order they were made. This pins both that
  // every member is an own property of the object and that the methods come after the fields.
  EXPECT_EQ(page->Text("Object.getOwnPropertyNames(t).join()"),
            "id,state,statusCode,range,dataLength,receivedLength,headers,supportRange,working,url,"
            "fileName,method,header,cookie,postContent,start,cancel,setRequestHeader,addListener,"
            "removeListener");
  struct Case {
    std::string expression;
    std::string value;
  } cases[] = {
      {"typeof t.id", "string"},
      {"t.state", "0"},
      {"t.statusCode", "0"},
      {"t.range", "0"},
      {"t.dataLength", "0"},
      {"t.receivedLength", "0"},
      {"JSON.stringify(t.headers)", "\"\""},
      {"t.supportRange", "false"},
      {"t.working", "false"},
      {"t.url", "http://127.0.0.1:1/f"},
      {"t.fileName", folder + "/a.bin"},
      // Write-only members read as undefined, written or not.
      {"(t.method = 'POST', t.method)", "undefined"},
      {"(t.header = 'A: 1', t.header)", "undefined"},
      {"(t.cookie = 'c=1', t.cookie)", "undefined"},
      {"(t.postContent = 'x', t.postContent)", "undefined"},
      // Read-only members ignore a write.
      {"(t.state = 5, t.state)", "0"},
      {"(t.working = true, t.working)", "false"},
      {"t.cancel()", "true"},
      {"t.setRequestHeader('A', 'B')", "true"},
      {"t.removeListener('OnComplete')", "true"},
      {"t.addListener('Anything', function () {})", "true"},
      {"(t.url = 'http://127.0.0.1:1/g', t.url)", "http://127.0.0.1:1/g"},
      // A value that is not a string writes the empty text.
      {"(t.url = 5, t.url)", ""},
  };
  // The cases run in order on one object, so each sees the writes before it. For example, url
  // reads ".../g" after its write, then "" after the write of 5.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    EXPECT_EQ(page->Text(c.expression), c.value);
  }
}

// `empty` has neither url nor fileName. `gone` was removed by its id, so every read, write or call
// on it throws the same text.
TEST_F(DownloadTaskObjectTest, FailuresThrowTheirTexts) {
  page->Eval("var t = dapp.createDownloadTask('http://127.0.0.1:1/f', '" + folder + "/a.bin');"
             "var empty = dapp.createDownloadTask(); var gone = dapp.createDownloadTask();"
             "dapp.removeDownloadTask(gone.id);");
  // `blocker` is a regular file, so a fileName under blocker/in/ can never have its folders made
  // and is refused.
  ASSERT_TRUE(WriteFileText(folder + "/blocker", "x", "1"));
  struct Case {
    std::string script;
    std::string thrown;
  } cases[] = {
      {"empty.start()", "URL or fileName is null"},
      {"empty.url = 'http://127.0.0.1:1/'; empty.start()", "URL or fileName is null"},
      {"t.setRequestHeader('a', 1)", "The parameters is invalid."},
      {"t.setRequestHeader('a')", "The number of parameters must be 2."},
      {"t.addListener('OnComplete', 1)", "The parameters is invalid."},
      {"t.addListener('OnComplete')", "The number of parameters must be 2."},
      {"t.removeListener()", "The number of parameters must be 1."},
      {"t.removeListener(1)", "The parameters is invalid."},
      {"t.fileName = 1", "illegal FileName."},
      {"t.fileName = '" + folder + "/blocker/in/x.bin'", "illegal FileName."},
      {"t.header = 'A: 1\\r\\nB:'", "set downloadTask property error."},
      {"gone.state", "failed to get downloadTask."},
      {"gone.method", "failed to get downloadTask."},
      {"gone.url = 'http://x/'", "failed to get downloadTask."},
      {"gone.start()", "failed to get downloadTask."},
      {"gone.cancel()", "failed to get downloadTask."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(page->Thrown(c.script), c.thrown);
  }
  // A file target is made when written, before any start.
  page->Eval("t.fileName = '" + folder + "/made/here.bin'");
  // The folder "made" did not exist before, so the write makes the missing folders as well as the
  // file.
  EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/made/here.bin"));
}

TEST_F(DownloadTaskObjectTest, ListenersHearTheTransferWithTheTaskObject) {
  TransferServer server;
  // The listener script folds a run of OnReceiveData into one entry holding the latest value. The
  // target is the folder itself, and the second start() comes while the first run is working.
  page->Eval("var seen = []; var done = false;"
             "var t = dapp.createDownloadTask('" + server.Url("/file?size=200000&chunk=20000&delay=30") +
             "', '" + folder + "');"
             "['OnStateChange', 'OnReceiveData', 'OnComplete', 'OnError', 'OnRedirect'].forEach("
             "  function (name) { t.addListener(name, function (task, value) {"
             "    if (task !== t) seen.push('wrong object');"
             "    var entry = name + ':' + value;"
             "    if (name === 'OnReceiveData' && /^OnReceiveData:/.test(seen[seen.length - 1])) {"
             "      seen[seen.length - 1] = entry; } else { seen.push(entry); }"
             "    if (name === 'OnComplete' || name === 'OnError') done = true; }); });"
             "t.removeListener('OnRedirect');"
             "t.start(); t.start();");
  RunUntil("done");
  // A second started run would have repeated the states. The removed OnRedirect listener adds no
  // entry, and OnComplete passes no value, so it reads as undefined.
  EXPECT_EQ(page->Text("seen.join(' ')"),
            "OnStateChange:2 OnStateChange:3 OnReceiveData:200000 OnStateChange:4 OnComplete:undefined");
  EXPECT_EQ(page->Text("t.statusCode + ' ' + t.dataLength + ' ' + t.receivedLength + ' ' + t.working"),
            "200 200000 200000 false");
  // The folder target was resolved to a file inside it.
  const std::string path = page->Text("t.fileName");
  // rfind with position 0 matches only at the start, so this checks that the path lies inside the
  // folder.
  EXPECT_EQ(path.rfind(folder + "/", 0), 0u);
  EXPECT_EQ(std::filesystem::file_size(path), 200000u);
  EXPECT_NE(page->Text("t.headers").find("content-length:200000\r\n"), std::string::npos);

  // A new url raises OnRedirect with it, once its listener is back.
  page->Eval("seen = []; t.addListener('OnRedirect', function (task, url) { seen.push('OnRedirect:' + url); });"
             "t.url = t.url; t.url = 'http://127.0.0.1:1/other';");
  // Assigning the url it already has raises nothing, so the single entry comes from the new url.
  // That change also returns the state to 0.
  RunUntil("seen.length === 1");
  EXPECT_EQ(page->Text("seen[0] + ' ' + t.state"), "OnRedirect:http://127.0.0.1:1/other 0");

  // A listener that throws ends only its own call, and the host log names its event.
  const std::string hostLog = ProcessSettings().logs.host_log_path;
  // The host log is sent into the test's folder and its former path is put back right after
  // reading, before the checks.
  ProcessSettings().logs.host_log_path = folder + "/host.log";
  page->Eval("t.addListener('OnRedirect', function () { seen.push('threw'); throw new Error('boom'); });"
             "t.url = 'http://127.0.0.1:1/again';");
  RunUntil("seen.length === 2");
  const std::string logged = ReadFileText(folder + "/host.log");
  ProcessSettings().logs.host_log_path = hostLog;
  // The host log's line starts with "[Callback Error]:" and the event's name, followed by the
  // thrown error's text.
  EXPECT_NE(logged.find("[Callback Error]:OnRedirect: "), std::string::npos) << logged;
  EXPECT_NE(logged.find("boom"), std::string::npos) << logged;
}

TEST_F(DownloadTaskObjectTest, ARemovedTaskRunsOnWithoutCallingItsListeners) {
  TransferServer server;
  // The listener names `probe` before its var statement. Hoisting declares it, and its assignment
  // runs before t.start(), so it is set by the time state 3 comes.
  page->Eval("var seen = [];"
             "var t = dapp.createDownloadTask('" + server.Url("/file?size=100000&chunk=10000&delay=20") +
             "', '" + folder + "/r.bin');"
             "t.addListener('OnComplete', function () { seen.push('complete'); });"
             "t.addListener('OnStateChange', function (task, state) { seen.push(state);"
             "  if (state === 3) { dapp.removeDownloadTask(t.id); probe.start(); } });"
             "var probe = dapp.createDownloadTask('" + server.Url("/file?size=10") + "', '" + folder + "/p.bin');"
             "var probeDone = false; probe.addListener('OnComplete', function () { probeDone = true; });"
             "t.start();");
  // The second download takes its turn after the first, so the first has ended by then.
  RunUntil("probeDone");
  // Removing the task at state 3 stops its listeners: no state 4 and no OnComplete are recorded.
  EXPECT_EQ(page->Text("seen.join()"), "2,3");
  // The transfer itself still ran to the end: the file holds the full 100000 bytes.
  EXPECT_EQ(std::filesystem::file_size(folder + "/r.bin"), 100000u);
}

}  // namespace
}  // namespace duvo3::testing
