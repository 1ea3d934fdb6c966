// The system object "duvo" in a bare script context: its members and their order, fixed
// properties, the argument rules of all sixty functions and the information functions.
#include "system/renderer/system_object.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "lib/base/app_values.h"
#include "lib/base/files.h"
#include "lib/script/script_test_context.h"

namespace duvo3::testing {
namespace {

class SystemObjectTest : public ScriptTest {
 protected:
  void SetUp() override {
    ExeFolder() = "/opt/duvo3/";
    AppFolder() = "/apps/sample/";
    DllFolder() = "/opt/duvo3/lib/";
    ProgramFileName() = "duvo3";
    ScaleFactor() = 1.25;
    LaunchParams() = "[\"--x\",\"y\"]";
    Install();
  }
  void Install() {
    jsc_context_set_value(context(), "duvo", BuildSystemObject(context()).get());
  }
  // The message of what `source` throws; "" when it throws nothing.
  std::string Thrown(const std::string& source) { return ThrownInContext(context(), source); }
  std::string Text(const std::string& expression) { return TextInContext(context(), expression); }
};

TEST_F(SystemObjectTest, ListsElevenPropertiesThenSixtyFunctionsInOrder) {
  EXPECT_EQ(Text("Object.keys(duvo).length"), "71");
  EXPECT_EQ(Text("Object.keys(duvo).slice(0, 11).join()"),
            "binPath,workPath,version,hostname,params,ieVersion,osVersion,name,dllPath,scale,userInfo");
  EXPECT_EQ(Text("Object.keys(duvo)[11]"), "shellExecute");
  EXPECT_EQ(Text("Object.keys(duvo)[65]"), "getCPUID");
  EXPECT_EQ(Text("Object.keys(duvo)[70]"), "sixteenToTen");
  EXPECT_EQ(Text("Object.keys(duvo).slice(11).every(function (k) { return typeof duvo[k] === 'function'; })"),
            "true");
  EXPECT_EQ(SystemFunctionsKind().methods.size(), 60u);
}

TEST_F(SystemObjectTest, PropertiesAreTheProcessValuesFixedWhenBuilt) {
  EXPECT_EQ(Text("duvo.binPath"), "/opt/duvo3/");
  EXPECT_EQ(Text("duvo.workPath"), "/apps/sample/");
  EXPECT_EQ(Text("duvo.dllPath"), "/opt/duvo3/lib/");
  EXPECT_EQ(Text("duvo.name"), "duvo3");
  EXPECT_EQ(Text("duvo.scale"), "1.25");
  EXPECT_EQ(Text("duvo.version"), kHostVersionText);
  EXPECT_EQ(Text("duvo.hostname"), ProcessSystemInfo().host_name());
  EXPECT_EQ(Text("duvo.ieVersion"), "");
  EXPECT_EQ(Text("JSON.stringify(duvo.params)"), "[\"--x\",\"y\"]");
  EXPECT_EQ(Text("duvo.userInfo.username"), ProcessSystemInfo().user_name());
  EXPECT_EQ(Text("typeof duvo.userInfo.isAdmin"), "boolean");
  EXPECT_EQ(Text("duvo.params === duvo.params"), "true");

  // Later changes of the values do not reach an object already built.
  AppFolder() = "/elsewhere/";
  EXPECT_EQ(Text("duvo.workPath"), "/apps/sample/");

  // Plain text and JSON objects.
  LaunchParams() = "plain words";
  Install();
  EXPECT_EQ(Text("typeof duvo.params + ':' + duvo.params"), "string:plain words");
  LaunchParams() = "{\"a\":1}";
  Install();
  EXPECT_EQ(Text("duvo.params.a"), "1");
}

TEST_F(SystemObjectTest, AssignmentsChangeNeitherPropertiesNorFunctions) {
  EXPECT_EQ(Thrown("duvo.workPath = 'x'; duvo.scale = 9; duvo.getCPUID = 1; duvo.userInfo.isAdmin = 'y';"), "");
  EXPECT_EQ(Text("duvo.workPath"), "/apps/sample/");
  EXPECT_EQ(Text("duvo.scale"), "1.25");
  EXPECT_EQ(Text("typeof duvo.getCPUID"), "function");
  EXPECT_EQ(Text("typeof duvo.userInfo.isAdmin"), "boolean");
  // The properties are accessors like every host object's: strict-mode code is not stopped.
  EXPECT_EQ(Thrown("(function() { 'use strict'; duvo.workPath = 'x'; duvo.params = 2; })()"), "");
  EXPECT_EQ(Text("duvo.workPath"), "/apps/sample/");
}

TEST_F(SystemObjectTest, ArgumentRulesGiveTheirTextsAndUnbuiltBodiesAnswerUndefined) {
  const std::string must = kParamCountMustBe, more = kParamCountNotMore, less = kParamCountNotLess;
  const std::string invalid = kParamsInvalid;
  struct Case {
    const char* call;
    std::string thrown;  // "" : no exception
  } cases[] = {
      {"duvo.getMacByIP()", must + "1."},
      {"duvo.getMacByIP(5)", invalid},
      {"duvo.getMacByIP('a', 'b')", must + "1."},
      {"duvo.bfEncrypt('a')", invalid},
      {"duvo.bfEncrypt()", invalid},
      {"duvo.bfEncrypt(1, 2, 3, 4)", ""},
      {"duvo.aesDecrypt('a')", invalid},
      {"duvo.bfDecrypt()", less + "1."},
      {"duvo.bfDecrypt('a')", invalid},
      {"duvo.bringWindowToTop()", must + "1."},
      {"duvo.bringWindowToTop(1, 2)", must + "1."},
      {"duvo.bringWindowToTop('1')", invalid},
      {"duvo.bringWindowToTop(1.5)", invalid},
      {"duvo.bringWindowToTop(-0)", invalid},
      {"duvo.bringWindowToTop(2147483648)", invalid},
      {"duvo.bringWindowToTop(-2147483648)", ""},
      {"duvo.killProcess(-1)", invalid},
      {"duvo.killProcess(4294967295)", ""},
      {"duvo.killProcess(4294967296)", invalid},
      {"duvo.getEnvStr(1)", invalid},
      {"duvo.getDriveInfo(null)", invalid},
      {"duvo.findWindow(null, null)", invalid},
      {"duvo.findWindow('a', 'b', 'c')", more + "2."},
      {"duvo.findWindow(null, 'title')", ""},
      {"duvo.findWindowEx(0, 0, null, null)", invalid},
      {"duvo.shellExecute('open', 'x')", less + "3."},
      {"duvo.shellExecute('open', 'x', '', 1.5)", invalid},
      {"duvo.shellExecute('open', 'x', '', '/', 1, 0)", ""},
      {"duvo.shellExecute('open', 'x', '', 1, 0, 0)", invalid},
      {"duvo.exportToXls([1], 'a.xls')", ""},
      {"duvo.exportToXls({}, 'a.xls')", invalid},
      {"duvo.getPIDFromPName('a', 'b')", more + "1."},
      {"duvo.getPIDFromPName(1)", invalid},
      {"duvo.enumWindows('*', '*', 1)", invalid},
      {"duvo.writeReg('a', 'b', 'c', {}, -1)", invalid},
      {"duvo.writeReg('a', 'b', 'c', {}, 4)", ""},
      {"duvo.compress(1, 2, 3)", ""},
      {"duvo.compress(1, 2)", less + "3."},
      {"duvo.bfDecryptFile(1, 'target')", ""},
      {"duvo.bfDecryptFile(1, 2)", invalid},
      {"duvo.createGuid(1, 2, 3)", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    EXPECT_EQ(Thrown(c.call), c.thrown);
  }
  EXPECT_EQ(Text("duvo.killProcess(4)"), "undefined");
  EXPECT_EQ(Text("Array.isArray(duvo.getAllIP(1, 2, 3))"), "true");
}

TEST_F(SystemObjectTest, InformationFunctionsGiveThisMachinesFacts) {
  ::setenv("DUVO3_TEST_OPTS", "a=1,b=2", 1);
  ::unsetenv("DUVO3_TEST_UNSET");
  EXPECT_EQ(Text("duvo.getEnvStr('DUVO3_TEST_OPTS')"), "a=1,b=2");
  EXPECT_EQ(Text("duvo.getEnvStr('DUVO3_TEST_UNSET')"), "%DUVO3_TEST_UNSET%");
  EXPECT_EQ(Text("duvo.getEnvStr('')"), "%%");
  EXPECT_EQ(Text("duvo.getEnvStr().DUVO3_TEST_OPTS"), "a=1,b=2");

  EXPECT_EQ(Text("Object.keys(duvo.getMemoryInfo()).join()"),
            "dwLength,memoryLoad,totalPhys,availPhys,totalPageFile,availPageFile,totalVirtual,"
            "availVirtual,availExtendedVirtual");
  EXPECT_EQ(Text("duvo.getMemoryInfo().dwLength"), "64");
  EXPECT_EQ(Text("(function (m) { return m.memoryLoad >= 0 && m.memoryLoad <= 100 && m.totalPhys > 0 && "
                 "m.availPhys <= m.totalPhys; })(duvo.getMemoryInfo())"),
            "true");

  EXPECT_EQ(Text("/^[0-9A-F]{16}$/.test(duvo.getCPUID())"), "true");
  EXPECT_EQ(Text("duvo.getCPUSpeed() >= 0"), "true");
  EXPECT_EQ(Text("typeof duvo.getLastInput()"), "number");

  EXPECT_EQ(Text("duvo.getDriveInfo('/').map(function (d) { return d.letter + ':' + typeof d.type; }).join()"),
            "/:number");
  EXPECT_EQ(Text("duvo.getDriveInfo('').length"), "0");
  EXPECT_EQ(Text("duvo.getDriveInfo('/no/such/mount').length"), "0");
  EXPECT_EQ(Text("duvo.getDriveInfo().some(function (d) { return d.letter === '/' && d.totalsize > 0; })"),
            "true");

  EXPECT_EQ(Text("duvo.getMacByIP('')"), "");
  EXPECT_EQ(Text("duvo.getMacByIP('192.0.2.254')"), "");
  EXPECT_EQ(Text("duvo.getMacByIP('127.0.0.1')"), "00-00-00-00-00-00");
}

}  // namespace
}  // namespace duvo3::testing
