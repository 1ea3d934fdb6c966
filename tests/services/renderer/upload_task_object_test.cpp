// The upload task's script object: its members and texts, and its events in a page.
#include <glib.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "host/renderer/api/api_test_fixture.h"
#include "lib/base/temp_folder.h"
#include "services/support/transfer_server.h"

namespace duvo3::testing {
namespace {

// Each test starts the app, writes up.txt holding the 9 bytes 'upload me', and creates task u for
// that file and a fixed URL without starting it.
class UploadTaskObjectTest : public DappTest {
 protected:
  void SetUp() override {
    DappTest::SetUp();
    StartApp();
    folder.Write("up.txt", "upload me");
    page->Eval("var u = dapp.createUploadTask('http://127.0.0.1:1/up', '" + folder / "up.txt" + "');");
  }

  // Runs the script thread until `done` is true in the page.
  void RunUntil(const std::string& done) {
    // Thirty seconds bounds the wait, so a transfer that never ends fails the test instead of
    // hanging it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (page->Text(done) != "true" && std::chrono::steady_clock::now() < deadline) {
      // One non-blocking pass of the default main context per loop; sleeping only when nothing was
      // dispatched keeps the loop from spinning while events still run at once.
      if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // On a timeout the page's log is printed, which shows how far the events got.
    ASSERT_EQ(page->Text(done), "true") << page->Text("log.join()");
  }

  TempFolder folder;
};

// Each row reads the member, assigns to it and reads again: the numbers, working and cookie keep
// their first values, while url and fileName take the new ones. id is 32 hex digits, matches the
// first entry of getAllUploadTask, and ignores a write.
TEST_F(UploadTaskObjectTest, MembersComeInOrderWithTheirKindsAndFirstValues) {
  EXPECT_EQ(page->Text("Object.keys(u).join()"),
            "id,state,statusCode,dataLength,sentLength,headers,working,url,fileName,cookie,"
            "start,cancel,setRequestHeader,addListener,removeListener");
  const std::string file = folder / "up.txt";
  // other.txt must exist, because fileName refuses a file that cannot be read.
  folder.Write("other.txt", "x");
  const struct {
    std::string member;
    std::string first;  // String(value) before any write
    std::string write;  // a value assigned to it
    std::string after;  // String(value) after the write
  } cases[] = {
      {"state", "0", "7", "0"},
      {"statusCode", "0", "7", "0"},
      {"dataLength", "0", "7", "0"},
      {"sentLength", "0", "7", "0"},
      {"working", "false", "true", "false"},
      {"url", "http://127.0.0.1:1/up", "'http://127.0.0.1:1/next'", "http://127.0.0.1:1/next"},
      {"fileName", file, "'" + folder / "other.txt" + "'", folder / "other.txt"},
      {"cookie", "undefined", "'a=b'", "undefined"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.member);
    const std::string member = "u." + row.member;
    EXPECT_EQ(page->Text(member), row.first);
    page->Eval(member + " = " + row.write + ";");
    EXPECT_EQ(page->Text(member), row.after);
  }
  EXPECT_EQ(page->Text("/^[0-9A-F]{32}$/i.test(u.id) && u.id === JSON.parse(dapp.getAllUploadTask())[0]"),
            "true");
  page->Eval("u.id = 'x';");
  EXPECT_EQ(page->Text("u === dapp.getUploadTask(u.id)"), "true");
}

// Setting X-A twice keeps 1, and the headers come out as X-A before X-B, not in the order set;
// removing an unknown listener and cancelling a task that never started still answer true.
TEST_F(UploadTaskObjectTest, HeadersKeepTheFirstValueOfEachNameAndMethodsReturnTrue) {
  EXPECT_EQ(page->Text("JSON.stringify(u.headers)"), "{}");
  EXPECT_EQ(page->Text("[u.setRequestHeader('X-B', '2'), u.setRequestHeader('X-A', '1'),"
                       " u.setRequestHeader('X-A', 'later'), u.addListener('OnError', function () {}),"
                       " u.removeListener('OnError'), u.removeListener('OnNothing'), u.cancel()].join()"),
            "true,true,true,true,true,true,true");
  EXPECT_EQ(page->Text("JSON.stringify(u.headers)"), "{\"X-A\":\"1\",\"X-B\":\"2\"}");
}

TEST_F(UploadTaskObjectTest, FailuresThrowTheirTexts) {
  // empty has neither URL nor file, so start throws, and it still throws after only url is set;
  // gone was removed, so reading, calling and writing its members all throw the same text.
  page->Eval("var empty = dapp.createUploadTask(); var gone = dapp.createUploadTask();"
             " dapp.removeUploadTask(gone.id);");
  // The path lies under a folder that does not exist, so nothing there can be read.
  const std::string missing = folder / "missing/file.txt";
  const struct {
    const char* script;
    const char* text;
  } cases[] = {
      {"empty.start()", "URL or fileName is null"},
      {"empty.url = 'http://127.0.0.1:1/'; empty.start()", "URL or fileName is null"},
      {"u.setRequestHeader('a')", "The number of parameters must be 2."},
      {"u.setRequestHeader('a', 1)", "The parameters is invalid."},
      {"u.addListener('OnError', 'not a function')", "The parameters is invalid."},
      {"u.removeListener()", "The number of parameters must be 1."},
      {"gone.state", "failed to get uploadTask."},
      {"gone.start()", "failed to get uploadTask."},
      {"gone.url = 'http://127.0.0.1:1/'", "failed to get uploadTask."},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.script);
    EXPECT_EQ(page->Thrown(row.script), row.text);
  }
  // A file that cannot be read is refused, the old one stays, and nothing is made on disk.
  EXPECT_EQ(page->Thrown("u.fileName = '" + missing + "'"), "illegal FileName.");
  EXPECT_EQ(page->Text("u.fileName"), folder / "up.txt");
  EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
}

// The server answers with the status named in the URL. note logs name or name:value, keeps same
// true only while every call gets u, and logs a run of OnSendData calls once, so the log does not
// depend on how many progress calls come.
TEST_F(UploadTaskObjectTest, EventsReachThePageWithTheTaskObjectAndTheirValues) {
  TransferServer server;
  page->Eval("var log = []; var same = true;"
             "function note(name) { return function (task, value) {"
             "  same = same && task === u;"
             "  var line = value === undefined ? name : name + ':' + value;"
             "  if (line !== log[log.length - 1] || name !== 'OnSendData') log.push(line); }; }"
             "['OnStateChange', 'OnRedirect', 'OnComplete', 'OnError'].forEach(function (e) {"
             "  u.addListener(e, note(e)); });"
             "u.addListener('OnSendData', function (task, sent) { note('OnSendData')(task);"
             "  lastSent = sent; });"
             "var lastSent = -1;"
             "u.url = '" + server.Url("/upload?status=201") + "';"
             "u.start();");
  RunUntil("log.indexOf('OnComplete') >= 0");
  // Trace for 201: OnRedirect with the URL as set, states 1 and 3, the collapsed sending, state 4,
  // then OnComplete.
  EXPECT_EQ(page->Text("log.join()"),
            "OnRedirect:" + server.Url("/upload?status=201") +
                ",OnStateChange:1,OnStateChange:3,OnSendData,OnStateChange:4,OnComplete");
  EXPECT_EQ(page->Text("same"), "true");
  // The last sent count equals dataLength, which is larger than the file's 9 bytes.
  EXPECT_EQ(page->Text("lastSent === u.dataLength && u.sentLength === u.dataLength && u.dataLength > 9"),
            "true");
  // After completion statusCode is 201, state 4 and working false.
  EXPECT_EQ(page->Text("u.statusCode + ',' + u.state + ',' + u.working"), "201,4,false");

  // A failure gives its status; a listener that was replaced is not called, one removed neither.
  page->Eval("log = []; u.addListener('OnError', function (task, status) { log.push('again:' + status); });"
             "['OnStateChange', 'OnRedirect', 'OnSendData', 'OnComplete'].forEach(function (e) {"
             "  u.removeListener(e); });"
             "u.url = '" + server.Url("/upload?status=503") + "'; u.start();");
  // The second run removes four listeners and replaces OnError; only the replacement logs, with
  // the 503 status, so the old note listener for OnError is not called.
  RunUntil("log.length > 0 && log[log.length - 1].indexOf('again') === 0");
  EXPECT_EQ(page->Text("log.join()"), "again:503");
}

}  // namespace
}  // namespace duvo3::testing
