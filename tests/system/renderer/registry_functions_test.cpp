// duvo's registry functions as a page's script calls them, on a store in a temporary user
// data folder.
#include <cstdlib>

#include <gtest/gtest.h>

#include "lib/base/temp_folder.h"
#include "lib/script/script_test_context.h"
#include "platform/registry/registry_store.h"
#include "system/renderer/system_object.h"

namespace duvo3::testing {
namespace {

// Fixture that points the user registry store at a temporary folder and installs the duvo object
// in the test's script context.
class RegistryFunctionsTest : public ScriptTest {
 protected:
  // The environment is set before the object is built and the root is opened, so each store access
  // lands in folder_ and the caller's environment does not carry in.
  void SetUp() override {
    setenv("XDG_DATA_HOME", folder_.path().c_str(), 1);
    unsetenv("DUVO3_MACHINE_REGISTRY");
    jsc_context_set_value(context(), "duvo", BuildSystemObject(context()).get());
    auto root = RegistryKeyHandle::Open(RegistryRoot::kCurrentUser, u"");
    // Every test starts with Software\Test present, because writes to a missing key fail.
    ASSERT_TRUE(root && root->CreateSubKey(u"Software\\Test"));
  }
  std::string Text(const std::string& expression) { return TextInContext(context(), expression); }

  // Reads a value straight from the store, bypassing script; empty when the key cannot be opened
  // or the value is absent.
  static std::optional<RegistryValue> Stored(std::u16string_view path, std::u16string_view name) {
    auto key = RegistryKeyHandle::Open(RegistryRoot::kCurrentUser, path);
    return key ? key->QueryValue(name) : std::nullopt;
  }

  // Constructed before SetUp runs, so its path is valid for the whole test.
  TempFolder folder_;
};

// Values above 2147483647 are stored as DWORDs and read back signed; for example, 3000000000 -
// 4294967296 gives -1294967296. A negative number such as -2 becomes text. A given type 4 parses a
// leading number ('12abc' gives 12, 'letters' gives 0), and type 11 reads back as null.
TEST_F(RegistryFunctionsTest, ValuesWrittenAreReadBackWithTheirInferredOrGivenType) {
  const struct {
    const char* arguments;  // after root, key and name
    const char* result;
    std::uint32_t type;
    const char* read;
  } cases[] = {
      {"4294967295", "true", kRegDword, "-1"},
      {"3000000000", "true", kRegDword, "-1294967296"},
      {"'a\\nb'", "true", kRegMultiSz, "\"a\\nb\""},
      {"'text'", "true", kRegSz, "\"text\""},
      {"[1, 2, 255]", "true", kRegBinary, "[1,2,255]"},
      // Every other value is a string of its JSON text.
      {"{a: 1}", "true", kRegSz, "\"{\\\"a\\\":1}\""},
      {"-2", "true", kRegSz, "\"-2\""},
      {"'12abc', 4", "true", kRegDword, "12"},
      {"'letters', 4", "true", kRegDword, "0"},
      {"'%PATH%', 2", "true", kRegExpandSz, "\"%PATH%\""},
      {"'x', 11", "true", 11, "null"},
  };
  // Every case overwrites the same value 'v', so the type check sees only that case's write.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    EXPECT_EQ(Text(std::string("duvo.writeReg('HKEY_CURRENT_USER', 'Software\\\\Test', 'v', ") + c.arguments + ")"),
              c.result);
    EXPECT_EQ(Stored(u"Software\\Test", u"v")->type, c.type);
    EXPECT_EQ(Text("JSON.stringify(duvo.readReg('HKEY_CURRENT_USER', 'Software\\\\Test', 'v'))"), c.read);
  }
}

// Each binary element must fit a byte. A rejected array stores nothing, and an empty array stores
// zero bytes.
TEST_F(RegistryFunctionsTest, ABinaryArrayWithAValueAbove255WritesNothing) {
  EXPECT_EQ(Text("duvo.writeReg('HKEY_CURRENT_USER', 'Software\\\\Test', 'bin', [1, 2, 300])"), "false");
  EXPECT_FALSE(Stored(u"Software\\Test", u"bin"));
  EXPECT_EQ(Text("duvo.writeReg('HKEY_CURRENT_USER', 'Software\\\\Test', 'bin', [])"), "true");
  EXPECT_EQ(Stored(u"Software\\Test", u"bin")->data.size(), 0u);
}

// The root text must match exactly: lower case, the abbreviation and the empty text are all
// rejected. The lines after the loop show that neither createRegKey nor deleteRegKey touched the
// store.
TEST_F(RegistryFunctionsTest, AWrongRootTextFailsEveryFunction) {
  for (const char* root : {"hkey_current_user", "HKCU", ""}) {
    SCOPED_TRACE(root);
    const std::string args = std::string("'") + root + "', 'Software', ";
    EXPECT_EQ(Text("JSON.stringify([duvo.writeReg(" + args + "'v', 1), duvo.readReg(" + args +
                   "'v'), duvo.createRegKey(" + args + "'New'), duvo.deleteRegKey(" + args +
                   "'Test'), duvo.deleteRegItem(" + args + "'v')])"),
              "[false,null,false,false,false]");
  }
  EXPECT_FALSE(RegistryKeyHandle::Open(RegistryRoot::kCurrentUser, u"Software\\New"));
  EXPECT_TRUE(RegistryKeyHandle::Open(RegistryRoot::kCurrentUser, u"Software\\Test"));
}

// Key and value names match without case: creating 'app' after 'App' succeeds, and 'V' reads 'v'.
// Deleting an item a second time gives false.
TEST_F(RegistryFunctionsTest, AMissingKeyFailsUntilCreateRegKeyMakesIt) {
  const std::string key = "'HKEY_CURRENT_USER', 'Software\\\\Test\\\\App'";
  EXPECT_EQ(Text("duvo.writeReg(" + key + ", 'v', 'x')"), "false");
  EXPECT_EQ(Text("duvo.readReg(" + key + ", 'v')"), "null");
  EXPECT_EQ(Text("duvo.deleteRegItem(" + key + ", 'v')"), "false");
  EXPECT_FALSE(RegistryKeyHandle::Open(RegistryRoot::kCurrentUser, u"Software\\Test\\App"));

  EXPECT_EQ(Text("duvo.createRegKey('HKEY_CURRENT_USER', 'Software\\\\Test', 'App')"), "true");
  EXPECT_EQ(Text("duvo.createRegKey('HKEY_CURRENT_USER', 'Software\\\\Test', 'app')"), "true");
  EXPECT_EQ(Text("duvo.writeReg(" + key + ", 'v', 'x')"), "true");
  EXPECT_EQ(Text("duvo.readReg(" + key + ", 'V')"), "x");
  EXPECT_EQ(Text("duvo.readReg(" + key + ", 'missing')"), "null");
  EXPECT_EQ(Text("[duvo.deleteRegItem(" + key + ", 'v'), duvo.deleteRegItem(" + key + ", 'v')].join()"),
            "true,false");

  // A key with sub-keys stays.
  EXPECT_EQ(Text("duvo.createRegKey(" + key + ", 'Inner\\\\Deeper')"), "true");
  // A key that still has sub-keys is refused; the leaves are deleted first.
  EXPECT_EQ(Text("duvo.deleteRegKey('HKEY_CURRENT_USER', 'Software\\\\Test', 'App')"), "false");
  EXPECT_EQ(Text("duvo.deleteRegKey(" + key + ", 'Inner\\\\Deeper')"), "true");
  EXPECT_EQ(Text("duvo.deleteRegKey(" + key + ", 'Inner')"), "true");
  EXPECT_EQ(Text("duvo.deleteRegKey('HKEY_CURRENT_USER', 'Software\\\\Test', 'App')"), "true");
  EXPECT_FALSE(RegistryKeyHandle::Open(RegistryRoot::kCurrentUser, u"Software\\Test\\App"));
}

// The raw bytes are UTF-16 units. The multi-string's NUL separators read as "\n" with the final
// terminator dropped. "open" lacks a terminator yet reads whole, the empty name is the default
// value, and type 11 reads null.
TEST_F(RegistryFunctionsTest, StoredValuesOfOtherTypesAndUnterminatedTextsRead) {
  auto key = RegistryKeyHandle::Open(RegistryRoot::kCurrentUser, u"Software\\Test");
  ASSERT_TRUE(key->SetValue(u"qword", {11, {1, 0, 0, 0, 0, 0, 0, 0}}));
  ASSERT_TRUE(key->SetValue(u"lines", {kRegMultiSz, {'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0}}));
  ASSERT_TRUE(key->SetValue(u"open", {kRegSz, {'o', 0, 'k', 0}}));
  ASSERT_TRUE(key->SetValue(u"", {kRegSz, {'d', 0, 0, 0}}));
  EXPECT_EQ(Text("JSON.stringify(['qword', 'lines', 'open', ''].map("
                 "n => duvo.readReg('HKEY_CURRENT_USER', 'Software\\\\Test', n)))"),
            "[null,\"a\\nb\",\"ok\",\"d\"]");
}

}  // namespace
}  // namespace duvo3::testing
