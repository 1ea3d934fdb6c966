// The registry key of registry objects and the value conversions it shares with duvo's
// registry functions, on a store in a temporary user data folder.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/base/temp_folder.h"
#include "lib/base/text.h"
#include "services/renderer/registry_key.h"

namespace duvo3::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes JSON on one line with no indentation, so results compare as plain strings.
std::string Compact(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  return Json::writeString(builder, value);
}

// Text types become UTF-16 little-endian units with a NUL unit. MULTI_SZ ends every line with NUL
// and adds one more, so "" gives 4 bytes. DWORD texts give their leading number, with spaces and a
// sign allowed. BINARY takes a JSON array and keeps each element's low byte: 300 − 256 = 44, −1
// gives 255, 2.9 gives 2 and true gives 1. Anything else is refused. NONE and unknown types give
// no bytes.
TEST(RegistryDataFromTextTest, TextsBecomeTheBytesOfTheirType) {
  const struct {
    const char* text;
    std::uint32_t type;
    // nullopt means the text is refused for that type.
    std::optional<Bytes> data;
  } cases[] = {
      {"h\xc3\xa9", kRegSz, Bytes{'h', 0, 0xE9, 0, 0, 0}},
      {"%TEMP%", kRegExpandSz, Bytes{'%', 0, 'T', 0, 'E', 0, 'M', 0, 'P', 0, '%', 0, 0, 0}},
      {"a\nb", kRegMultiSz, Bytes{'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0}},
      {"", kRegMultiSz, Bytes{0, 0, 0, 0}},
      {"12abc", kRegDword, Bytes{12, 0, 0, 0}},
      {"  -1", kRegDword, Bytes{0xFF, 0xFF, 0xFF, 0xFF}},
      {"letters", kRegDword, Bytes{0, 0, 0, 0}},
      // Unsigned DWORDs are kept exactly; beyond 32 bits the signed ends stand.
      {"3000000000", kRegDword, Bytes{0x00, 0x5E, 0xD0, 0xB2}},
      {"4294967295", kRegDword, Bytes{0xFF, 0xFF, 0xFF, 0xFF}},
      {"4294967296", kRegDword, Bytes{0xFF, 0xFF, 0xFF, 0x7F}},
      {"-2147483649", kRegDword, Bytes{0x00, 0x00, 0x00, 0x80}},
      {"99999999999999999999999", kRegDword, Bytes{0xFF, 0xFF, 0xFF, 0x7F}},
      {"[1,2,300,-1,2.9,true]", kRegBinary, Bytes{1, 2, 0x2C, 0xFF, 2, 1}},
      {"[]", kRegBinary, Bytes{}},
      {"5", kRegBinary, std::nullopt},
      {"{\"a\":1}", kRegBinary, std::nullopt},
      {"anything", kRegNone, Bytes{}},
      {"anything", 11, Bytes{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " as " + std::to_string(c.type));
    EXPECT_EQ(RegistryDataFromText(c.text, c.type), c.data);
  }
}

// Stored bytes are read only within their size. DWORD is signed, and a shorter DWORD is still
// read. SZ stops at the first NUL unit and drops an odd last byte. MULTI_SZ joins its texts with
// newlines up to an empty one. BINARY gives its bytes, and types 5, 6 and 11 give null.
TEST(RegistryValueToJsonTest, StoredBytesBecomeJsonWithinTheirSize) {
  const struct {
    std::uint32_t type;
    Bytes data;
    const char* json;
  } cases[] = {
      {kRegDword, {0xFF, 0xFF, 0xFF, 0xFF}, "-1"},
      {kRegDword, {0x00, 0x5E, 0xD0, 0xB2}, "-1294967296"},
      {kRegDword, {5}, "5"},
      {kRegSz, {'a', 0, 'b', 0, 0, 0}, "\"ab\""},
      // No terminator: the text ends with the data, not at some later zero.
      {kRegSz, {'a', 0, 'b', 0}, "\"ab\""},
      {kRegSz, {'a', 0, 'b'}, "\"a\""},
      {kRegSz, {'a', 0, 0, 0, 'b', 0}, "\"a\""},
      {kRegExpandSz, {'%', 0, 'X', 0, '%', 0, 0, 0}, "\"%X%\""},
      {kRegMultiSz, {'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0}, "\"a\\nb\""},
      {kRegMultiSz, {'a', 0, 0, 0, 'b', 0}, "\"a\\nb\""},
      {kRegMultiSz, {'a', 0, 0, 0, 0, 0, 'b', 0, 0, 0}, "\"a\""},
      {kRegMultiSz, {0, 0, 0, 0}, "\"\""},
      {kRegMultiSz, {}, "\"\""},
      {kRegBinary, {1, 0xFF}, "[1,255]"},
      {kRegBinary, {}, "[]"},
      {kRegNone, {}, "null"},
      {5, {0, 0, 0, 1}, "null"},
      {6, {'a', 0}, "null"},
      {11, {1, 0, 0, 0, 0, 0, 0, 0}, "null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(Compact(RegistryValueToJson(RegistryValue{c.type, c.data})), c.json);
  }
}

// The same temporary store as the script tests, used with RegistryKey directly and no page.
class RegistryKeyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_DATA_HOME", folder_.path().c_str(), 1);
    unsetenv("DUVO3_MACHINE_REGISTRY");
    auto root = RegistryKeyHandle::Open(RegistryRoot::kCurrentUser, u"");
    ASSERT_TRUE(root && root->CreateSubKey(u"Software\\Test"));
  }
  TempFolder folder_;
};

// The root comes from the constructor. With no open key, each operation fails: false, null, or
// Json false for the name lists.
TEST_F(RegistryKeyTest, ANewKeyHasItsRootAndNoOpenKey) {
  RegistryKey key("r", "HKEY_LOCAL_MACHINE");
  EXPECT_EQ(key.rootName(), "HKEY_LOCAL_MACHINE");
  EXPECT_EQ(key.currentPath(), "");
  EXPECT_FALSE(key.CreateKey(u"x"));
  EXPECT_FALSE(key.DeleteKey(u"x"));
  EXPECT_FALSE(key.DeleteValue(u"x"));
  EXPECT_FALSE(key.Write(u"x", "1", kRegDword));
  EXPECT_TRUE(key.Read(u"x").isNull());
  EXPECT_TRUE(key.GetDataInfo(u"x").isNull());
  EXPECT_EQ(key.GetKeyNames(), Json::Value(false));
  EXPECT_EQ(key.GetValueNames(), Json::Value(false));
}

TEST_F(RegistryKeyTest, OpeningClosingAndChangingTheRoot) {
  RegistryKey key("r", "HKEY_CURRENT_USER");
  // A failed first open leaves no key open.
  EXPECT_FALSE(key.OpenKey(u"Software\\Missing"));
  EXPECT_EQ(key.currentPath(), "");
  ASSERT_TRUE(key.OpenKey(u"Software\\Test"));
  EXPECT_EQ(key.currentPath(), "HKEY_CURRENT_USER\\Software\\Test");
  ASSERT_TRUE(key.OpenKey(u"Software"));
  EXPECT_EQ(key.currentPath(), "HKEY_CURRENT_USER\\Software");
  EXPECT_FALSE(key.OpenKey(u"Nowhere"));
  EXPECT_EQ(key.currentPath(), "HKEY_CURRENT_USER\\Software");
  EXPECT_EQ(key.rootName(), "HKEY_CURRENT_USER");

  // A root that names no predefined key keeps the open key but fails every later open.
  key.SetRootName("hkey_current_user");
  EXPECT_EQ(key.currentPath(), "HKEY_CURRENT_USER\\Software");
  EXPECT_EQ(Compact(key.GetKeyNames()), "[\"Test\"]");
  EXPECT_FALSE(key.OpenKey(u"Software"));

  // Closing clears the path but keeps the root text as it was set, and with no key open the list
  // gives false.
  key.CloseKey();
  EXPECT_EQ(key.currentPath(), "");
  EXPECT_EQ(key.rootName(), "hkey_current_user");
  EXPECT_EQ(key.GetKeyNames(), Json::Value(false));
}

TEST_F(RegistryKeyTest, ValuesAndSubKeysOfTheOpenKey) {
  RegistryKey key("r", "HKEY_CURRENT_USER");
  ASSERT_TRUE(key.OpenKey(u"Software\\Test"));
  // An open key with no entries gives the number 0 for each list.
  EXPECT_EQ(key.GetKeyNames(), Json::Value(0));
  EXPECT_EQ(key.GetValueNames(), Json::Value(0));

  EXPECT_TRUE(key.Write(u"lines", "a\nb", kRegMultiSz));
  EXPECT_TRUE(key.Write(u"count", "3000000000", kRegDword));
  EXPECT_TRUE(key.Write(u"", "default", kRegSz));
  // "7" is not a JSON array, so the write fails and nothing is stored, as the null read below
  // shows.
  EXPECT_FALSE(key.Write(u"bad", "7", kRegBinary));
  // Value names match without regard to case.
  EXPECT_EQ(Compact(key.Read(u"LINES")), "\"a\\nb\"");
  EXPECT_EQ(Compact(key.GetDataInfo(u"lines")), "{\"dataSize\":10,\"dataType\":7}");
  EXPECT_EQ(Compact(key.Read(u"count")), "-1294967296");
  // "default" has 7 units plus NUL, which makes 16 bytes.
  EXPECT_EQ(Compact(key.GetDataInfo(u"")), "{\"dataSize\":16,\"dataType\":1}");
  EXPECT_TRUE(key.Read(u"bad").isNull());
  // Value names keep the order they were written.
  EXPECT_EQ(Compact(key.GetValueNames()), "[\"lines\",\"count\",\"\"]");

  const std::u16string longName = u"a-much-longer-sub-key-name-than-the-others";
  EXPECT_TRUE(key.CreateKey(u"b"));
  EXPECT_TRUE(key.CreateKey(longName + u"\\inner"));
  // Sub-key names are alphabetical, and the comparison converts the name with WideToAnsi.
  EXPECT_EQ(Compact(key.GetKeyNames()), "[\"" + WideToAnsi(longName) + "\",\"b\"]");
  EXPECT_EQ(key.currentPath(), "HKEY_CURRENT_USER\\Software\\Test");  // created keys are not opened
  // Deleting a key fails while it still has a subkey.
  EXPECT_FALSE(key.DeleteKey(longName));
  EXPECT_TRUE(key.DeleteKey(longName + u"\\inner"));
  EXPECT_TRUE(key.DeleteKey(longName));
  EXPECT_TRUE(key.DeleteValue(u"count"));
  // The value is gone, so the second delete fails.
  EXPECT_FALSE(key.DeleteValue(u"count"));
  EXPECT_EQ(Compact(key.GetKeyNames()), "[\"b\"]");
}

}  // namespace
}  // namespace duvo3::testing
