// dapp's argument rules over its methods: too few, too many and wrong types fail with the
// count texts and send nothing; the task methods and the getAll methods have rules of their own.
#include <gtest/gtest.h>

#include "api_test_fixture.h"
#include "lib/base/files.h"
#include "services/renderer/transfer_task_object.h"
#include "services/renderer/upload_task_object.h"

namespace duvo3::testing {
namespace {

using DappArgumentsTest = DappTest;

// Builds the exact count text the cases expect: kParamCountMustBe, then the number, then a period.
// For example, Must(2) gives that prefix followed by "2.". The trailing period is part of the
// comparison.
std::string Must(int n) { return std::string(kParamCountMustBe) + std::to_string(n) + "."; }

// Each case makes one call and expects one thrown text. A call with a wrong count expects Must
// with the count the method wants, whether it got too few or too many. A call with the right count
// but a wrong type expects kParamsInvalid. The two task methods answer kParamsInvalid rather than
// a count text when they get three or more arguments.
TEST_F(DappArgumentsTest, WrongCountsAndTypesFailWithTheirTextsAndSendNothing) {
  StartApp();
  const std::string invalid = kParamsInvalid;
  struct Case {
    const char* call;
    std::string thrown;
  } cases[] = {
      // Too few.
      {"dapp.createWin('w')", Must(2)},
      {"dapp.createChromeWin()", Must(1)},
      {"dapp.createDB('d')", Must(2)},
      {"dapp.createTray()", Must(1)},
      {"dapp.putObj('k')", Must(2)},
      {"dapp.putStr('k')", Must(2)},
      {"dapp.getObj()", Must(1)},
      {"dapp.addListener('OnClose')", Must(2)},
      {"dapp.addCrossOriginWhitelist('a', 'b', 'c')", Must(4)},
      {"dapp.sendAppMessage('a', 'b')", Must(3)},
      {"dapp.mouseEvent(1, 2)", Must(3)},
      // Too many.
      {"dapp.getWin('w', 1)", Must(1)},
      {"dapp.removeTray('t', 't')", Must(1)},
      {"dapp.createReg('r', 'r')", Must(1)},
      {"dapp.createTextFile('f', 1)", Must(1)},
      {"dapp.createXls('x', 1)", Must(1)},
      {"dapp.getStr('k', 'k')", Must(1)},
      {"dapp.removeStr('k', 'k')", Must(1)},
      {"dapp.removeObj('k', 'k')", Must(1)},
      {"dapp.getDownloadTask('a', 'b')", Must(1)},
      {"dapp.removeUploadTask()", Must(1)},
      {"dapp.setDetectIeFileDownload(true, true)", Must(1)},
      // Wrong types with the right count.
      {"dapp.createWin(1, {})", invalid},
      {"dapp.createDB('d', 5)", invalid},
      {"dapp.createTray(null)", invalid},
      {"dapp.getTray({})", invalid},
      {"dapp.getDB(1)", invalid},
      {"dapp.removeDB(true)", invalid},
      {"dapp.getReg([])", invalid},
      {"dapp.removeTextFile(undefined)", invalid},
      {"dapp.getXls(1)", invalid},
      {"dapp.putObj(1, {})", invalid},
      {"dapp.putStr(null, 'v')", invalid},
      {"dapp.getStr(2)", invalid},
      {"dapp.addListener('OnClose', 'f')", invalid},
      {"dapp.addCrossOriginWhitelist('a', 'b', 'c', 'true')", invalid},
      {"dapp.setDetectIeFileDownload(1)", invalid},
      {"dapp.mouseMove(1, 2.5)", invalid},
      {"dapp.setHeaderMap('x')", invalid},
      {"dapp.getCookie(1)", invalid},
      // Three or more task arguments.
      {"dapp.createDownloadTask('u', 'f', 'x')", invalid},
      {"dapp.createUploadTask(1, 2, 3, 4)", invalid},
  };
  // SCOPED_TRACE labels any failure with its call text, so a failing case among the many can be
  // found.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    EXPECT_EQ(page->Thrown(c.call), c.thrown);
  }
  // No refused call reached the peer transport or left a download or upload task behind. A refusal
  // therefore happens before anything is sent or recorded.
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(app->Objects<DownloadTaskObject>().NamesText(), "[]");
  EXPECT_EQ(app->Objects<UploadTaskObject>().NamesText(), "[]");
}

// Extra arguments of any type are not checked by these methods. With nothing created they answer
// "[]", a JSON text of names. The typeof check shows the result is a string, not a script array.
TEST_F(DappArgumentsTest, GetAllMethodsIgnoreTheirArguments) {
  StartApp();
  for (const char* method : {"getAllWin", "getAllTray", "getAllDB", "getAllReg", "getAllTextFile",
                             "getAllXls", "getAllDownloadTask", "getAllUploadTask"}) {
    SCOPED_TRACE(method);
    EXPECT_EQ(page->Text(std::string("dapp.") + method + "(1, 'two', {})"), "[]");
    EXPECT_EQ(page->Text(std::string("typeof dapp.") + method + "()"), "string");
  }
}

// Once the page's context is unregistered, the call cannot be tied to a browser. It throws
// kFunctionCallError, and nothing is sent.
TEST_F(DappArgumentsTest, CallsNeedTheirContextsBrowser) {
  StartApp();
  // A context that was never announced cannot speak for any browser.
  UnregisterScriptContext(page->context());
  EXPECT_EQ(page->Thrown("dapp.createChromeWin('http://x/')"), kFunctionCallError);
  EXPECT_TRUE(sent.empty());
}

// With no peer transport, the send fails. Each method then throws "App <method> failed." with its
// own name, so the text tells which call failed.
TEST_F(DappArgumentsTest, FailedSendBecomesTheMethodsText) {
  StartApp();
  SetPeerTransport(nullptr);
  EXPECT_EQ(page->Thrown("dapp.createChromeWin('http://x/')"), "App createChromeWin failed.");
  EXPECT_EQ(page->Thrown("dapp.removeWin('w')"), "App removeWin failed.");
}

}  // namespace
}  // namespace duvo3::testing
