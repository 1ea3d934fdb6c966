// The registry object as a page's script uses it, on a store in a temporary user data folder.
#include <cstdlib>

#include <gtest/gtest.h>

#include "host/renderer/api/api_test_fixture.h"
#include "lib/base/temp_folder.h"
#include "platform/registry/registry_store.h"

namespace duvo3::testing {
namespace {

class RegObjectTest : public DappTest {
 protected:
  void SetUp() override {
    DappTest::SetUp();
    // The data folder is pointed at the temporary folder before any registry handle is opened or
    // the app starts, so every test gets its own empty store.
    setenv("XDG_DATA_HOME", folder_.path().c_str(), 1);
    unsetenv("DUVO3_MACHINE_REGISTRY");
    auto root = RegistryKeyHandle::Open(RegistryRoot::kCurrentUser, u"");
    // Software\Test must exist before the script opens it; a failed assertion here skips the test
    // body.
    ASSERT_TRUE(root && root->CreateSubKey(u"Software\\Test"));
    StartApp();
    // The C++ text "\\\\" becomes '\\' in the script, which is one backslash, so r opens
    // HKEY_CURRENT_USER\Software\Test before each test.
    page->Eval("var r = dapp.createReg('r'); r.rootKey = 'HKEY_CURRENT_USER'; r.openKey('Software\\\\Test')");
  }

  // The stored value, read past the script object.
  static std::optional<RegistryValue> Stored(std::u16string_view name) {
    // Reads the store through its own handle and not through r, so a test can check the stored
    // type and bytes that the script conversions produced.
    return RegistryKeyHandle::Open(RegistryRoot::kCurrentUser, u"Software\\Test")->QueryValue(name);
  }

  // Made before SetUp runs and kept for the whole test, so its path stays valid as the store's
  // data folder.
  TempFolder folder_;
};

// A new object starts on the HKEY_LOCAL_MACHINE root with no open key, so each call fails softly.
// Boolean calls give false, read and getDataInfo give null, and both name lists give the text
// "false". closeKey gives nothing, which JSON.stringify writes as null inside an array.
TEST_F(RegObjectTest, ANewObjectHasTheMachineRootAndAnswersFalseNullOrFalseText) {
  page->Eval("var n = dapp.createReg('n')");
  EXPECT_EQ(page->Text("[n.name, n.rootKey, n.currentPath].join('|')"), "n|HKEY_LOCAL_MACHINE|");
  EXPECT_EQ(page->Text("JSON.stringify([n.createKey('a'), n.deleteKey('a'), n.delete('a'), n.write('a', 1),"
                       " n.read('a'), n.getDataInfo('a'), n.getKeyNames(), n.getValueNames(), n.closeKey()])"),
            "[false,false,false,false,null,null,\"false\",\"false\",null]");
  // These are the object's enumerable keys, in this order.
  EXPECT_EQ(page->Text("Object.keys(n).join()"),
            "name,rootKey,currentPath,openKey,closeKey,createKey,deleteKey,delete,read,write,getDataInfo,"
            "getKeyNames,getValueNames");
}

TEST_F(RegObjectTest, OpeningClosingAndTheRoot) {
  // currentPath is the root name and the opened path joined by a backslash.
  EXPECT_EQ(page->Text("r.currentPath"), "HKEY_CURRENT_USER\\Software\\Test");
  // openKey starts from the root and not from the open key, so opening 'Software' after
  // 'Software\Test' moves up to the parent.
  EXPECT_EQ(page->Text("[r.openKey('Software'), r.currentPath, r.rootKey].join('|')"),
            "true|HKEY_CURRENT_USER\\Software|HKEY_CURRENT_USER");
  // A failed open leaves the key that was open before.
  EXPECT_EQ(page->Text("[r.openKey('Missing'), r.currentPath].join('|')"), "false|HKEY_CURRENT_USER\\Software");
  // An unknown root keeps the open key and fails later opens.
  EXPECT_EQ(page->Text("(r.rootKey = 5, [r.rootKey, r.currentPath, r.getKeyNames(), r.openKey('Software')].join('|'))"),
            "|HKEY_CURRENT_USER\\Software|Test|false");
  // Closing clears the path. The root stays empty from the assignment above, so the open still
  // fails.
  EXPECT_EQ(page->Text("(r.closeKey(), [r.currentPath, r.rootKey, r.openKey('Software')].join('|'))"), "||false");
  // Read-only properties ignore writes.
  EXPECT_EQ(page->Text("(r.name = 'x', r.currentPath = 'y', r.name + '|' + r.currentPath)"), "r|");
}

// With two arguments, the type comes from the value. Integers from 0 to 4294967295 and true become
// DWORDs, which read back signed: 3000000000 − 4294967296 gives −1294967296. A text with a newline
// becomes MULTI_SZ: a, NUL, b, NUL, NUL makes 5 units, or 10 bytes. Other texts become SZ: 'plain'
// plus NUL makes 6 units, or 12 bytes. Arrays become BINARY, one byte per element. Negative or
// fractional numbers, objects and null are still written, as NONE with no data.
TEST_F(RegObjectTest, TwoArgumentWritesInferTheType) {
  // value is script source, type is the expected stored type, read is the expected JSON of read,
  // and size is the expected dataSize.
  const struct {
    const char* value;
    std::uint32_t type;
    const char* read;
    std::size_t size;
  } cases[] = {
      {"5", kRegDword, "5", 4},
      {"4294967295", kRegDword, "-1", 4},
      {"3000000000", kRegDword, "-1294967296", 4},
      {"true", kRegDword, "1", 4},
      {"'a\\nb'", kRegMultiSz, "\"a\\nb\"", 10},
      {"'plain'", kRegSz, "\"plain\"", 12},
      {"[1, 2, 255]", kRegBinary, "[1,2,255]", 3},
      {"[]", kRegBinary, "[]", 0},
      {"-3", kRegNone, "null", 0},
      {"1.5", kRegNone, "null", 0},
      {"({a: 1})", kRegNone, "null", 0},
      {"null", kRegNone, "null", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // The value is pasted into the script text, so text cases carry their own quotes.
    EXPECT_EQ(page->Text(std::string("r.write('v', ") + c.value + ")"), "true");
    // JSON.stringify shows the quotes of texts and tells null apart from the text "null".
    EXPECT_EQ(page->Text("JSON.stringify(r.read('v'))"), c.read);
    EXPECT_EQ(page->Text("JSON.stringify(r.getDataInfo('v'))"),
              "{\"dataSize\":" + std::to_string(c.size) + ",\"dataType\":" + std::to_string(c.type) + "}");
    // The type is checked in the store itself, not only through getDataInfo.
    const auto stored = Stored(u"v");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->type, c.type);
  }
  // Value names match without regard to case, so 'V' finds 'v'. It holds the empty data of the
  // last case.
  EXPECT_EQ(Stored(u"V")->data, (std::vector<std::uint8_t>{}));
}

TEST_F(RegObjectTest, ABinaryArrayWithAValueAbove255IsRefusedAndNothingIsWritten) {
  // One element out of range refuses the whole array.
  EXPECT_EQ(page->Text("r.write('bin', [1, 2, 300])"), "false");
  EXPECT_FALSE(Stored(u"bin"));
  // Read as unsigned and compared as signed: -1 passes as the byte 255.
  EXPECT_EQ(page->Text("r.write('bin', [-1, '7']) + JSON.stringify(r.read('bin'))"), "true[255,7]");
  // A text element is converted first, and '300' is also above 255.
  EXPECT_EQ(page->Text("r.write('bin', ['300'])"), "false");
}

TEST_F(RegObjectTest, ThreeArgumentWritesUseTheTypeGiven) {
  // Type 4 is DWORD: a text gives its leading number, so '12abc' gives 12.
  EXPECT_EQ(page->Text("r.write('n', '12abc', 4) + '|' + r.read('n')"), "true|12");
  // A text with no leading digits gives 0.
  EXPECT_EQ(page->Text("r.write('n', 'abc', 4) + '|' + r.read('n')"), "true|0");
  EXPECT_EQ(page->Text("r.write('n', 3000000000, 4) + '|' + r.read('n')"), "true|-1294967296");
  // The stored bytes keep the unsigned 32-bit value; only read turns it signed.
  EXPECT_EQ(Stored(u"n")->data, (std::vector<std::uint8_t>{0x00, 0x5E, 0xD0, 0xB2}));
  // With type 1, an object is stored as its JSON text and read back as that text.
  EXPECT_EQ(page->Text("r.write('o', {a: [1, 'x']}, 1) + '|' + r.read('o')"), "true|{\"a\":[1,\"x\"]}");
  // The script text holds one backslash. Type 2 reads back with %HOME% not expanded.
  EXPECT_EQ(page->Text("r.write('e', '%HOME%\\\\x', 2) + '|' + r.read('e')"), "true|%HOME%\\x");
  // Type 3 needs a JSON array text, so this write is refused.
  EXPECT_EQ(page->Text("r.write('b', 'not json', 3)"), "false");
  // The unknown type 11 is still written, with no data; read gives null, while getDataInfo reports
  // the type.
  EXPECT_EQ(page->Text("r.write('q', 'x', 11) + '|' + r.read('q') + '|' + JSON.stringify(r.getDataInfo('q'))"),
            "true|null|{\"dataSize\":0,\"dataType\":11}");
}

// Texts go through UTF-16 as they are stored and come back as the page gave them: characters
// beyond the basic plane as their pairs, a lone surrogate as U+FFFD, a NUL ending the text, and
// stored bytes that no script wrote read within their size.
TEST_F(RegObjectTest, TextsRoundTripThroughTheirStoredUnits) {
  // written is script source, type is the third argument to write, and read is a script expression
  // compared with ===.
  const struct {
    const char* written;
    int type;
    const char* read;
  } cases[] = {
      {"'a\\uD83D\\uDE00b\\u00E9\\u20AC'", 1, "'a\\uD83D\\uDE00b\\u00E9\\u20AC'"},
      {"'\\uD800x'", 1, "'\\uFFFDx'"},
      {"'x\\uDC00'", 2, "'x\\uFFFD'"},
      {"'\\uDE00\\uD83D'", 1, "'\\uFFFD\\uFFFD'"},
      {"'ab\\u0000cd'", 1, "'ab'"},
      {"'one\\n\\uD83D\\uDE00\\nthree'", 7, "'one\\n\\uD83D\\uDE00\\nthree'"},
      {"'a'.repeat(70000) + '\\u20AC' + 'b'.repeat(33)", 1, "'a'.repeat(70000) + '\\u20AC' + 'b'.repeat(33)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    EXPECT_EQ(page->Text(std::string("r.write('t', ") + c.written + ", " + std::to_string(c.type) + ")"), "true");
    // Comparing with === against a script expression lets the page evaluate the escapes on both
    // sides. The 70000-character case runs past 65535 units.
    EXPECT_EQ(page->Text(std::string("r.read('t') === ") + c.read), "true");
  }

  // Stored as another program may have left them.
  const struct {
    std::uint32_t type;
    std::vector<std::uint8_t> data;
    const char* read;
  } stored[] = {
      {kRegSz, {'a', 0, 0x00, 0xD8, 0, 0}, "'a\\uFFFD'"},              // a high surrogate before the end
      {kRegSz, {0x3D, 0xD8, 0x00, 0xDE}, "'\\uD83D\\uDE00'"},          // no terminator
      {kRegSz, {'a', 0, 0x3D, 0xD8, 0, 0, 0x00, 0xDE}, "'a\\uFFFD'"},  // a NUL between the halves
      {kRegSz, {'o', 0, 'k', 0, 0x3D}, "'ok'"},                         // an odd last byte
      {kRegMultiSz, {0x00, 0xDC, 0, 0, 'b', 0, 0, 0, 0, 0}, "'\\uFFFD\\nb'"},
  };
  // Raw bytes are set through a handle, skipping the script's conversions, so read faces data that
  // no write produced.
  auto key = RegistryKeyHandle::Open(RegistryRoot::kCurrentUser, u"Software\\Test");
  ASSERT_TRUE(key);
  for (const auto& c : stored) {
    SCOPED_TRACE(c.read);
    // Each case overwrites the same value s.
    ASSERT_TRUE(key->SetValue(u"s", RegistryValue{c.type, c.data}));
    EXPECT_EQ(page->Text(std::string("r.read('s') === ") + c.read), "true");
  }
}

TEST_F(RegObjectTest, KeysAndNamesBelowTheOpenKey) {
  // An open key with no subkeys or values gives the text "0" for each list, not an empty array.
  EXPECT_EQ(page->Text("JSON.stringify([r.getKeyNames(), r.getValueNames()])"), "[\"0\",\"0\"]");
  // The empty name is the key's default value. A nested path creates both levels.
  page->Eval("r.write('second', 2); r.write('first', 1); r.write('', 'default');"
             "r.createKey('zeta'); r.createKey('Alpha-with-a-longer-name\\\\inner'); r.createKey('b')");
  // Key names come back in alphabetical order and value names in the order they were written. Only
  // the first level of the nested key is listed.
  EXPECT_EQ(page->Text("JSON.stringify([r.getKeyNames(), r.getValueNames()])"),
            "[[\"Alpha-with-a-longer-name\",\"b\",\"zeta\"],[\"second\",\"first\",\"\"]]");
  EXPECT_EQ(page->Text("r.currentPath"), "HKEY_CURRENT_USER\\Software\\Test");
  // A key that still has a subkey cannot be deleted. Key and value names match without regard to
  // case, so the second delete of 'first' finds nothing.
  EXPECT_EQ(page->Text("[r.deleteKey('alpha-with-a-longer-name'), r.deleteKey('ALPHA-with-a-longer-name\\\\INNER'),"
                       " r.deleteKey('alpha-with-a-longer-name'), r.delete('FIRST'), r.delete('first')].join()"),
            "false,true,true,true,false");
  EXPECT_EQ(page->Text("JSON.stringify([r.getKeyNames(), r.getValueNames()])"),
            "[[\"b\",\"zeta\"],[\"second\",\"\"]]");
}

TEST_F(RegObjectTest, ArgumentRulesAndAnObjectThatWasRemoved) {
  // Wrong argument counts or types throw these exact messages; a negative type is invalid.
  ExpectThrown(*page, {
                          {"r.openKey()", "The number of parameters must be 1."},
                          {"r.read('a', 'b')", "The number of parameters must be 1."},
                          {"r.delete(1)", "The parameters is invalid."},
                          {"r.write('v')", "The parameters is invalid."},
                          {"r.write(1, 2)", "The parameters is invalid."},
                          {"r.write('v', 2, -1)", "The parameters is invalid."},
                          {"r.write('v', 2, 4, 5)", "The number of parameters can not be more than 3."},
                      });
  // None of the refused writes stored anything.
  EXPECT_FALSE(Stored(u"v"));
  // After removal, the variable r still holds the object, but every property access throws and
  // getReg finds no object named r.
  EXPECT_EQ(page->Text("dapp.removeReg('r')"), "true");
  ExpectThrown(*page, {
                          {"r.rootKey", "failed to get reg."},
                          {"r.rootKey = 'HKEY_USERS'", "failed to get reg."},
                          {"r.read('a')", "failed to get reg."},
                      });
  EXPECT_EQ(page->Text("dapp.getReg('r')"), "null");
}

}  // namespace
}  // namespace duvo3::testing
