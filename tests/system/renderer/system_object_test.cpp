// The system object "duvo" in a bare script context: its members and their order, fixed
// properties, the argument rules of all sixty functions and the information functions.
#include "system/renderer/system_object.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "host/common/app_settings.h"
#include "lib/base/files.h"
#include "lib/base/temp_folder.h"
#include "lib/script/script_test_context.h"
#include "lib/script/script_value.h"

namespace duvo3::testing {
namespace {

class SystemObjectTest : public ScriptTest {
 protected:
  void SetUp() override {
    settings_.exe_folder = "/opt/duvo3/";
    settings_.app_folder = "/apps/sample/";
    settings_.dll_folder = "/opt/duvo3/lib/";
    settings_.program_file_name = "duvo3";
    settings_.scale_factor = 1.25;
    settings_.launch_params = "[\"--x\",\"y\"]";
    Install();
  }
  void Install() {
    jsc_context_set_value(context(), "duvo", BuildSystemObject(context()).get());
  }
  // The message of what `source` throws; "" when it throws nothing.
  std::string Thrown(const std::string& source) { return ThrownInContext(context(), source); }
  std::string Text(const std::string& expression) { return TextInContext(context(), expression); }

  // The test's own settings, the process's record while it runs.
  AppSettings settings_;
  ScopedSettings settings_in_use_{settings_};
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
  settings_.app_folder = "/elsewhere/";
  EXPECT_EQ(Text("duvo.workPath"), "/apps/sample/");

  // Plain text and JSON objects.
  settings_.launch_params = "plain words";
  Install();
  EXPECT_EQ(Text("typeof duvo.params + ':' + duvo.params"), "string:plain words");
  settings_.launch_params = "{\"a\":1}";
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
      // Past its rule, the export finds no office helper in the library folder here.
      {"duvo.exportToXls([1], 'a.xls')", "CLSIDFromProgID() failed"},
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
  // A handle that names no window reads as the empty title.
  EXPECT_EQ(Text("'[' + duvo.getWindowText(4) + ']'"), "[]");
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

  // The host name's addresses, resolved by the first call and the same at every later one.
  std::string addresses;
  for (const std::string& address : ResolveIpv4Addresses(ProcessSystemInfo().host_name())) {
    addresses += (addresses.empty() ? "" : ",") + address;
  }
  EXPECT_EQ(Text("duvo.getAllIP().join()"), addresses);
  EXPECT_EQ(Text("duvo.getAllIP().join()"), addresses);
  EXPECT_EQ(Text("duvo.getAllIP() !== duvo.getAllIP()"), "true");
}

// The file functions hand their arguments on and shape the results: paths with either
// separator, the keep flags, the listing's JSON, the INI round trip and the masks.
TEST_F(SystemObjectTest, FileFunctionsWorkOnRealFiles) {
  TempFolder dir;
  dir.Write("a.txt", "abc");
  dir.Write("sub/b.txt", "\xC3\xA4");
  std::string everyByte;
  for (int b = 0; b < 256; ++b) everyByte += static_cast<char>(255 - b);
  TempFolder other;
  other.Write("bytes.bin", everyByte);
  other.Write("empty.bin", "");
  jsc_context_set_value(context(), "fx", NewScriptString(context(), dir.path()).get());
  jsc_context_set_value(context(), "bx", NewScriptString(context(), other.path()).get());
  struct Case {
    const char* expression;
    const char* expected;
  } cases[] = {
      {"duvo.readFile(fx + '/a.txt')", "abc"},
      {"duvo.readFile(fx + '\\\\sub\\\\b.txt', true)", "\xC3\xA4"},
      {"duvo.readFile(fx + '/sub/b.txt', false)", "\xC3\xA4"},
      {"duvo.readFile(fx + '/missing')", ""},
      {"duvo.readFileBinary(fx + '/sub/b.txt').join()", "195,164"},
      {"duvo.readFileBinary(fx + '/missing').length", "0"},
      {"JSON.stringify(duvo.readFileBinary(bx + '/empty.bin'))", "[]"},
      {"Array.isArray(duvo.readFileBinary(bx + '/empty.bin'))", "true"},
      {"duvo.readFileBinary(fx + '/sub').length", "0"},
      // A plain array of every byte value, in the file's order.
      {"(function (b) { return Array.isArray(b) && b.length === 256 && b.every(function (v, i) {"
       " return v === 255 - i; }); })(duvo.readFileBinary(bx + '/bytes.bin'))", "true"},
      {"duvo.writeFile(fx + '/w.txt', 'one', '0')", "true"},
      {"duvo.writeFile(fx + '/w.txt', '-two', '0', false)", "true"},
      {"duvo.readFile(fx + '/w.txt')", "one-two"},
      {"duvo.writeFile(fx + '/w.txt', 'new', '')", "true"},
      {"duvo.readFile(fx + '/w.txt')", "new"},
      {"duvo.writeFile(fx + '/no/such/w.txt', 'x', '1')", "false"},
      {"JSON.parse(duvo.dir(fx + '/', 2)).map(function (e) { return [e.N, e.D, e.L, e.P].join(); }).sort().join(';')",
       "a.txt,false,3,./;w.txt,false,3,./"},
      {"duvo.dir(fx + '/missing/', 0)", "[]"},
      {"duvo.dir(fx + '/', 5)", "[]"},
      {"JSON.parse(duvo.dir(fx + '/sub', 0)).map(function (e) { return [e.N, e.D, e.L, e.P === fx + '/'].join(); }).join()",
       "sub,true,0,true"},
      {"JSON.parse(duvo.dir(fx + '\\\\', 3)).map(function (e) { return e.P + e.N + ':' + e.L; }).sort().join()",
       "./a.txt:3,./sub:0,./w.txt:3,sub/b.txt:2"},
      {"/\\n$/.test(JSON.parse(duvo.dir(fx + '/a.txt', 0))[0].MD)", "true"},
      {"duvo.mkdir(fx + '/m1/m2\\\\m3')", "true"},
      {"duvo.dir(fx + '/m1/m2/m3', 0).indexOf('\"D\":\"true\"') > 0", "true"},
      {"duvo.mkdir(fx + '/a.txt/cannot')", "true"},
      {"duvo.isFileInUse(fx + '/a.txt')", "false"},
      {"duvo.isFileInUse(fx)", "true"},
      {"duvo.isFileInUse(fx + '/missing')", "false"},
      {"duvo.shellFile(2, fx + '/a.txt', fx + '/copy.txt')", "0"},
      {"duvo.shellFile(3, fx + '/copy.txt')", "0"},
      {"duvo.shellFile(7, fx + '/a.txt', fx + '/x')", "-1"},
      {"duvo.shellFile(1, fx + '/missing', fx + '/x')", "-1"},
      {"duvo.writeConfigFileItem(fx + '/s.ini', 'Sec', 'Key', ' \"value\" ')", "true"},
      {"duvo.writeConfigFileItem(fx + '/s.ini', 'sec', 'other', '\xC3\xA4', false)", "true"},
      {"duvo.readConfigFileItem(fx + '/s.ini', 'SEC', 'key')", "value"},
      {"duvo.readConfigFileItem(fx + '/s.ini', 'sec', 'other', false)", "\xC3\xA4"},
      {"duvo.readConfigFileItem(fx + '/s.ini', 'sec', 'missing')", ""},
      {"duvo.readConfigFileItem(fx + '/none.ini', 'sec', 'key')", ""},
      {"duvo.readFile(fx + '/s.ini')", "[Sec]\r\nKey= \"value\" \r\nother=\xC3\xA4\r\n"},
      // Masks take the texts unchanged: no separators turned, no case folded.
      {"duvo.matchMask('abc', 'b')", "true"},
      {"duvo.matchMask('', '*')", "false"},
      {"duvo.matchMask('x', '*')", "true"},
      {"duvo.matchMask('report.TXT', '*.txt')", "false"},
      {"duvo.matchMask('a\\\\b', 'a\\\\*')", "true"},
      {"duvo.matchMask('a/b', 'a\\\\*')", "false"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    EXPECT_EQ(Text(c.expression), c.expected);
  }
  EXPECT_TRUE(std::filesystem::is_directory(dir / "m1/m2/m3"));
  EXPECT_FALSE(std::filesystem::exists(dir / "copy.txt"));

  const std::string invalid = kParamsInvalid;
  EXPECT_EQ(Thrown("duvo.readFile(1)"), invalid);
  EXPECT_EQ(Thrown("duvo.readFile()"), std::string(kParamCountNotLess) + "1.");
  EXPECT_EQ(Thrown("duvo.dir(fx, '0')"), invalid);
  EXPECT_EQ(Thrown("duvo.shellFile('1', fx)"), invalid);
}

// The bytes are read piece by piece into the engine's memory: every length, a file that holds
// more than its size says (under /proc) and a page that changed how typed arrays report their
// length all give a plain array of exactly the file's bytes.
TEST_F(SystemObjectTest, ReadFileBinaryGivesEveryByteWhateverTheLength) {
  TempFolder dir;
  jsc_context_set_value(context(), "fx", NewScriptString(context(), dir.path()).get());
  // Each byte's value is its position times 7 plus the length, modulo 256.
  const std::string check =
      "(function (b, n) { if (!Array.isArray(b) || b.length !== n) return 'length ' + b.length;"
      " for (var i = 0; i < n; i++) if (b[i] !== (i * 7 + n) % 256) return 'byte ' + i; return 'ok'; })";
  // Around the sizes of a page and of the pieces the engine copies in, each read in the context
  // where the reads before made its helpers.
  constexpr std::size_t kPiece = ScriptByteArrayWriter::kPieceSize;
  for (std::size_t length : {std::size_t{1}, std::size_t{255}, std::size_t{4096}, std::size_t{4097},
                             std::size_t{65536}, std::size_t{65537}, kPiece - 1, kPiece, kPiece + 1,
                             2 * kPiece + 1, std::size_t{1} << 20}) {
    SCOPED_TRACE(length);
    std::string bytes(length, '\0');
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>((i * 7 + length) % 256);
    const std::string name = "f" + std::to_string(length);
    dir.Write(name, bytes);
    EXPECT_EQ(Text(check + "(duvo.readFileBinary(fx + '/" + name + "'), " + std::to_string(length) + ")"), "ok");
  }

  const std::vector<std::uint8_t> arguments = ReadFileBytes("/proc/self/cmdline");
  ASSERT_FALSE(arguments.empty());
  std::string joined;
  for (std::uint8_t byte : arguments) joined += (joined.empty() ? "" : ",") + std::to_string(byte);
  EXPECT_EQ(Text("duvo.readFileBinary('/proc/self/cmdline').join()"), joined);

  // A file larger than the limit is not read at all: an empty array, as for a file that cannot
  // be read. Sparse, so that the test takes no disk.
  for (std::size_t length : {kReadFileLimit + 1, std::size_t{2} << 30}) {
    SCOPED_TRACE(length);
    const std::string path = dir / "large.bin";
    dir.Write("large.bin", "x");
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(length)), 0);
    EXPECT_EQ(Text("(function (b) { return Array.isArray(b) + ' ' + b.length; })(duvo.readFileBinary(fx + "
                   "'/large.bin'))"),
              "true 0");
  }

  dir.Write("three.bin", "abc");
  Eval("Object.defineProperty(Object.getPrototypeOf(Uint8Array.prototype), 'length', {get: function () {"
       " return 1; }, configurable: true})");
  EXPECT_EQ(Text("duvo.readFileBinary(fx + '/three.bin').join()"), "97,98,99");
}

// readFile has the bound readFileBinary has: a file of the limit is read whole, a larger one (by
// its size, or by what it gives where its size says nothing, as /proc/self/pagemap, which never
// ends) reads as "", as a file that cannot be opened does, and takes no memory of its size.
// The files are sparse, so that the test takes no disk.
TEST_F(SystemObjectTest, ReadFileIsBoundAsReadFileBinaryIs) {
  TempFolder dir;
  jsc_context_set_value(context(), "fx", NewScriptString(context(), dir.path()).get());
  const std::string path = dir / "large.bin";
  struct Case {
    std::size_t length;
    const char* expected;  // the text's length
  } cases[] = {
      {kReadFileLimit, "67108864"},
      {kReadFileLimit + 1, "0"},
      {std::size_t{2} << 30, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    dir.Write("large.bin", "x");
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(c.length)), 0);
    EXPECT_EQ(Text("duvo.readFile(fx + '/large.bin').length"), c.expected);
  }
  EXPECT_EQ(Text("typeof duvo.readFile('/proc/self/pagemap') + ' ' + duvo.readFile('/proc/self/pagemap').length"),
            "string 0");
  EXPECT_EQ(Text("duvo.readFileBinary('/proc/self/pagemap').length"), "0");
}

// Each context gets arrays of its own, from the first read on and after another context has
// read and gone (as a page that reloads gets a new one), also where the page has broken what the
// host would keep its helpers with.
TEST_F(SystemObjectTest, ReadFileBinaryGivesArraysOfTheCallingContext) {
  TempFolder dir;
  dir.Write("three.bin", std::string("\x00\xff\x7f", 3));
  JSCVirtualMachine* machine = jsc_context_get_virtual_machine(context());
  const auto install = [&](JSCContext* into) {
    jsc_context_set_value(into, "duvo", BuildSystemObject(into).get());
    jsc_context_set_value(into, "fx", NewScriptString(into, dir.path()).get());
  };
  const std::string read =
      "(function (b) { return (b instanceof Array) + ':' + b.join(); })(duvo.readFileBinary(fx + '/three.bin'))";
  install(context());
  EXPECT_EQ(Text(read), "true:0,255,127");
  {
    GRef<JSCContext> earlier(jsc_context_new_with_virtual_machine(machine));
    install(earlier.get());
    EXPECT_EQ(TextInContext(earlier.get(), read), "true:0,255,127");
    EXPECT_EQ(Text(read), "true:0,255,127");
    EXPECT_EQ(TextInContext(earlier.get(), read), "true:0,255,127");
  }
  GRef<JSCContext> later(jsc_context_new_with_virtual_machine(machine));
  install(later.get());
  EvalInContext(later.get(), "Object.defineProperty = function () { throw new Error('no'); }; Symbol = null;");
  for (int call = 0; call < 3; ++call) {
    EXPECT_EQ(TextInContext(later.get(), read), "true:0,255,127");
    EXPECT_EQ(Text(read), "true:0,255,127");
  }
}

}  // namespace
}  // namespace duvo3::testing
