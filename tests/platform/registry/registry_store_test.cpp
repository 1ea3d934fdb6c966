// The registry store on database files in a temporary user data folder: roots and files,
// names without regard to case, order, exact bytes, delete rules and processes writing at once.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/base/temp_folder.h"
#include "platform/registry/registry_store.h"

namespace duvo3::testing {
namespace {

using Names = std::vector<std::u16string>;

// The fixture gives every test a fresh TempFolder. SetUp points the user's database there and
// clears the machine setting, so the machine roots share the user's file.
class RegistryStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Stops the test before any key is written if the temporary folder was not made.
    ASSERT_FALSE(folder_.path().empty());
    setenv("XDG_DATA_HOME", folder_.path().c_str(), 1);
    unsetenv("DUVO3_MACHINE_REGISTRY");
  }

  // HKEY_CURRENT_USER\path, made when missing.
  static RegistryKeyHandle Made(std::u16string_view path) {
    // CreateSubKey on the root creates every missing level of the path, as the "a\\Deep" case
    // below relies on. EXPECT rather than ASSERT, since gtest's ASSERT macros only work in
    // functions returning void.
    auto root = RegistryKeyHandle::Open(RegistryRoot::kCurrentUser, u"");
    EXPECT_TRUE(root && root->CreateSubKey(path));
    auto key = RegistryKeyHandle::Open(RegistryRoot::kCurrentUser, path);
    EXPECT_TRUE(key);
    return std::move(*key);
  }

  // Takes ints so byte lists can be written as plain literals. Each one is cut to its low 8 bits,
  // for example 0xD0 becomes 208.
  static std::vector<std::uint8_t> Bytes(std::initializer_list<int> bytes) {
    std::vector<std::uint8_t> out;
    for (int b : bytes) out.push_back(static_cast<std::uint8_t>(b));
    return out;
  }

  TempFolder folder_;
};

TEST_F(RegistryStoreTest, RootsAreKnownOnlyByTheirExactNames) {
  // Names paired with the root they must map to. nullopt marks names that must be refused: lower
  // case, an abbreviation, a trailing space and empty.
  const struct {
    const char* name;
    std::optional<RegistryRoot> root;
  } cases[] = {
      {"HKEY_CLASSES_ROOT", RegistryRoot::kClassesRoot},
      {"HKEY_CURRENT_USER", RegistryRoot::kCurrentUser},
      {"HKEY_LOCAL_MACHINE", RegistryRoot::kLocalMachine},
      {"HKEY_USERS", RegistryRoot::kUsers},
      {"HKEY_PERFORMANCE_DATA", RegistryRoot::kPerformanceData},
      {"HKEY_CURRENT_CONFIG", RegistryRoot::kCurrentConfig},
      {"HKEY_DYN_DATA", RegistryRoot::kDynData},
      {"hkey_current_user", std::nullopt},
      {"HKCU", std::nullopt},
      {"HKEY_CURRENT_USER ", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Comparing optionals: a refused name passes only when no root comes back.
    EXPECT_EQ(RegistryRootFromName(c.name), c.root);
  }
  // Known, but holding no keys that one could open.
  EXPECT_FALSE(RegistryKeyHandle::Open(RegistryRoot::kPerformanceData, u""));
  EXPECT_FALSE(RegistryKeyHandle::Open(RegistryRoot::kDynData, u""));
  // A new store holds the key that applications write below, as every Windows does.
  const struct {
    RegistryRoot root;
    Names keys;
  } roots[] = {
      {RegistryRoot::kClassesRoot, {}},  {RegistryRoot::kCurrentUser, {u"Software"}},
      {RegistryRoot::kLocalMachine, {u"SOFTWARE"}}, {RegistryRoot::kUsers, {}},
      {RegistryRoot::kCurrentConfig, {}},
  };
  for (const auto& r : roots) {
    auto key = RegistryKeyHandle::Open(r.root, u"");
    ASSERT_TRUE(key);
    // Only the user and local machine roots start with a key, spelt "Software" and "SOFTWARE". The
    // two roots that cannot be opened are left out.
    EXPECT_EQ(key->SubKeyNames(), r.keys);
    EXPECT_EQ(key->ValueNames(), Names{});
  }
}

TEST_F(RegistryStoreTest, TheUserRootLivesInTheDataFolderAndTheMachineRootsWhereTheSettingSays) {
  const std::string userFile = folder_ / "duvo3/registry.db";
  EXPECT_EQ(RegistryFileOf(RegistryRoot::kCurrentUser), userFile);
  // With DUVO3_MACHINE_REGISTRY unset, the machine roots use the user's file.
  EXPECT_EQ(RegistryFileOf(RegistryRoot::kLocalMachine), userFile);
  // A root that holds no keys has no file.
  EXPECT_EQ(RegistryFileOf(RegistryRoot::kDynData), "");

  // Each root is a tree of its own, also in one file.
  Made(u"Software\\Shared");
  // Both roots live in one file, yet the machine root does not see the key made under the user's.
  EXPECT_FALSE(RegistryKeyHandle::Open(RegistryRoot::kLocalMachine, u"Software\\Shared"));
  struct stat info {};
  EXPECT_EQ(stat(userFile.c_str(), &info), 0);

  const std::string machineFile = folder_ / "machine/registry.db";
  // The setting is read whenever a file is asked for, so a change after earlier calls takes
  // effect.
  setenv("DUVO3_MACHINE_REGISTRY", machineFile.c_str(), 1);
  EXPECT_EQ(RegistryFileOf(RegistryRoot::kUsers), machineFile);
  EXPECT_EQ(RegistryFileOf(RegistryRoot::kCurrentUser), userFile);
  // The "machine" folder does not exist yet. The stat check shows the write made both the folder
  // and the file.
  ASSERT_TRUE(RegistryKeyHandle::Open(RegistryRoot::kLocalMachine, u"")->CreateSubKey(u"System"));
  EXPECT_EQ(stat(machineFile.c_str(), &info), 0);
  EXPECT_FALSE(RegistryKeyHandle::Open(RegistryRoot::kCurrentUser, u"System"));

  // A machine file that cannot be made opens no machine key; the user's root still works.
  folder_.Write("plain-file", "x");
  // The parent of the database path is a regular file, so nothing can be created below it.
  setenv("DUVO3_MACHINE_REGISTRY", (folder_ / "plain-file/registry.db").c_str(), 1);
  EXPECT_FALSE(RegistryKeyHandle::Open(RegistryRoot::kLocalMachine, u""));
  EXPECT_TRUE(RegistryKeyHandle::Open(RegistryRoot::kCurrentUser, u"Software\\Shared"));

  // Without XDG_DATA_HOME the file goes under HOME/.local/share. A relative XDG_DATA_HOME is
  // passed over the same way.
  unsetenv("XDG_DATA_HOME");
  setenv("HOME", folder_.path().c_str(), 1);
  EXPECT_EQ(RegistryFileOf(RegistryRoot::kCurrentUser), folder_ / ".local/share/duvo3/registry.db");
  setenv("XDG_DATA_HOME", "relative/data", 1);
  EXPECT_EQ(RegistryFileOf(RegistryRoot::kCurrentUser), folder_ / ".local/share/duvo3/registry.db");
}

TEST_F(RegistryStoreTest, KeyNamesIgnoreCaseKeepTheirFirstSpellingAndListInCaseInsensitiveOrder) {
  RegistryKeyHandle app = Made(u"Software\\Test");
  // "a\\Deep" also makes "a". "B" matches the existing "b", so only one entry stays, spelt "b".
  for (const char16_t* name : {u"b", u"_x", u"C", u"a\\Deep", u"B"}) EXPECT_TRUE(app.CreateSubKey(name));
  // Upper-cased, as Windows compares: "_" sorts after the letters.
  EXPECT_EQ(app.SubKeyNames(), (Names{u"a", u"b", u"C", u"_x"}));
  // Every level of the path matches without regard to case.
  EXPECT_TRUE(RegistryKeyHandle::Open(RegistryRoot::kCurrentUser, u"SOFTWARE\\test\\A\\deep"));
  EXPECT_EQ(RegistryKeyHandle::Open(RegistryRoot::kCurrentUser, u"software")->SubKeyNames(), (Names{u"Test"}));
  EXPECT_EQ(RegistryKeyHandle::Open(RegistryRoot::kCurrentUser, u"Software\\Test\\C")->SubKeyNames(), Names{});
}

TEST_F(RegistryStoreTest, MalformedPathsAndMissingKeysFail) {
  RegistryKeyHandle key = Made(u"Software");
  const std::u16string longest(255, u'k');
  // An empty part in the middle, a leading separator and a trailing separator.
  for (const std::u16string& path : {std::u16string(u"a\\\\b"), std::u16string(u"\\a"), std::u16string(u"a\\"),
                                     longest + u"k"}) {
    EXPECT_FALSE(key.CreateSubKey(path));
    EXPECT_FALSE(RegistryKeyHandle::Open(RegistryRoot::kCurrentUser, u"Software\\" + path));
  }
  // No failed creation left a partial key behind.
  EXPECT_EQ(key.SubKeyNames(), Names{});
  EXPECT_TRUE(key.CreateSubKey(longest));
  EXPECT_FALSE(RegistryKeyHandle::Open(RegistryRoot::kCurrentUser, u"Software\\Missing"));
  // Fails at the first level, before the existing "Software" is looked at.
  EXPECT_FALSE(RegistryKeyHandle::Open(RegistryRoot::kCurrentUser, u"Missing\\Software"));
}

TEST_F(RegistryStoreTest, ValuesKeepTypeAndExactBytesInCreationOrder) {
  RegistryKeyHandle key = Made(u"Software\\Values");
  // The store keeps the type number and bytes it is given: an empty data, the default value's
  // empty name, and type 11, which has no named constant here.
  const std::vector<std::pair<std::u16string, RegistryValue>> values = {
      {u"text", {kRegSz, Bytes({'a', 0, 0, 0})}},
      {u"", {kRegDword, Bytes({0x00, 0x5E, 0xD0, 0xB2})}},
      {u"empty", {kRegBinary, {}}},
      {u"none", {kRegNone, {}}},
      {u"odd", {11, Bytes({1, 2, 3})}},
  };
  for (const auto& [name, value] : values) ASSERT_TRUE(key.SetValue(name, value));
  for (const auto& [name, value] : values) {
    auto read = key.QueryValue(name);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->type, value.type);
    EXPECT_EQ(read->data, value.data);
  }
  // Values are listed in the order they were set, unlike subkeys, which are sorted.
  EXPECT_EQ(key.ValueNames(), (Names{u"text", u"", u"empty", u"none", u"odd"}));

  // Replacing keeps the place and the first spelling; names ignore case.
  ASSERT_TRUE(key.SetValue(u"TEXT", {kRegMultiSz, Bytes({'b', 0, 0, 0, 0, 0})}));
  EXPECT_EQ(key.QueryValue(u"Text")->type, kRegMultiSz);
  EXPECT_EQ(key.QueryValue(u"text")->data.size(), 6u);
  EXPECT_EQ(key.ValueNames(), (Names{u"text", u"", u"empty", u"none", u"odd"}));

  // Deleting ignores case. Deleting a name that is already gone fails, and setting it again puts
  // it at the end of the list.
  EXPECT_TRUE(key.DeleteValue(u"EMPTY"));
  EXPECT_FALSE(key.DeleteValue(u"empty"));
  EXPECT_FALSE(key.QueryValue(u"empty"));
  EXPECT_TRUE(key.SetValue(u"empty", {kRegBinary, {}}));
  EXPECT_EQ(key.ValueNames(), (Names{u"text", u"", u"none", u"odd", u"empty"}));
}

TEST_F(RegistryStoreTest, ValueNamesMatchWhenOnlyTheCaseOfLettersDiffers) {
  RegistryKeyHandle key = Made(u"Software\\Names");
  // Case is folded beyond ASCII (é, ж), next to a surrogate pair, and across an embedded NUL.
  // Names of length 4 and 3 never match, whatever their case.
  const struct {
    std::u16string stored;
    std::u16string asked;
    bool found;
  } cases[] = {
      {u"az", u"AZ", true},
      {u"AZ", u"az", true},
      {u"Mixed Case 9", u"mIXED cASE 9", true},
      // The signs next to the letters are no letters: '@' '[' against '`' '{'.
      {u"@[", u"`{", false},
      {u"`{", u"@[", false},
      {u"\u00e9t\u00e9", u"\u00c9T\u00c9", true},
      {u"\u0436", u"\u0416", true},
      {u"\U0001F600x", u"\U0001F600X", true},
      {std::u16string(u"n\0ul", 4), std::u16string(u"N\0UL", 4), true},
      {std::u16string(u"n\0ul", 4), u"NUL", false},
  };
  for (const auto& c : cases) {
    // Each UTF-16 unit is cut to a char, so non-ASCII names show garbled in the trace. It only
    // labels the case.
    SCOPED_TRACE(std::string(c.asked.begin(), c.asked.end()));
    ASSERT_TRUE(key.SetValue(c.stored, {kRegDword, Bytes({1, 2, 3, 4})}));
    EXPECT_EQ(key.QueryValue(c.asked).has_value(), c.found);
    // Deleting after each case keeps a stored name from being replaced by a later case that
    // differs only in case.
    EXPECT_TRUE(key.DeleteValue(c.stored));
  }
}

TEST_F(RegistryStoreTest, OnlyKeysWithoutSubKeysCanBeDeletedAndAStaleHandleFindsNothing) {
  // The handle refers to the deepest key, Inner.
  RegistryKeyHandle software = Made(u"Software\\App\\Inner");
  ASSERT_TRUE(software.SetValue(u"v", {kRegSz, Bytes({'x', 0, 0, 0})}));
  RegistryKeyHandle top = *RegistryKeyHandle::Open(RegistryRoot::kCurrentUser, u"Software");
  // Refused because App still has Inner below it. A missing name and the empty name are refused
  // too.
  EXPECT_FALSE(top.DeleteSubKey(u"App"));
  EXPECT_FALSE(top.DeleteSubKey(u"Missing"));
  EXPECT_FALSE(top.DeleteSubKey(u""));

  // A path with separators is accepted and ignores case. Only its last part, Inner, is deleted.
  EXPECT_TRUE(top.DeleteSubKey(u"app\\INNER"));
  // The handle still refers to the deleted key: every call fails, and the lists come back empty
  // optionals.
  EXPECT_FALSE(software.QueryValue(u"v"));
  EXPECT_FALSE(software.SetValue(u"v", {kRegSz, {}}));
  EXPECT_FALSE(software.DeleteValue(u"v"));
  EXPECT_FALSE(software.SubKeyNames());
  EXPECT_FALSE(software.ValueNames());
  EXPECT_FALSE(software.CreateSubKey(u"x"));

  // A key made again under the old name is a new key: its old values are gone.
  ASSERT_TRUE(top.CreateSubKey(u"App\\Inner"));
  EXPECT_FALSE(software.ValueNames());
  EXPECT_EQ(RegistryKeyHandle::Open(RegistryRoot::kCurrentUser, u"Software\\App\\Inner")->ValueNames(), Names{});
  EXPECT_TRUE(top.DeleteSubKey(u"App\\Inner"));
  EXPECT_TRUE(top.DeleteSubKey(u"App"));
  EXPECT_EQ(top.SubKeyNames(), Names{});
}

// Each process writes its own values and one shared value over and over; nothing is lost.
TEST_F(RegistryStoreTest, SeveralProcessesWriteOneKeyAtOnce) {
  Made(u"Software\\Shared");
  // 4 processes times 40 values, plus the shared "last", makes 161 values.
  constexpr int kProcesses = 4;
  constexpr int kValuesEach = 40;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    // Each child inherits XDG_DATA_HOME, so all of them write to the same file.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // Each child opens its own handle. _exit skips the exit handlers, so only the parent reports
    // results.
    if (child == 0) {
      auto key = RegistryKeyHandle::Open(RegistryRoot::kCurrentUser, u"Software\\Shared");
      bool ok = key.has_value();
      for (int i = 0; ok && i < kValuesEach; ++i) {
        // The names are "p", the process digit, "_", then the code unit 0x4E00 + i. Each of the 40
        // names per process is distinct and outside ASCII.
        const std::u16string name = u"p" + std::u16string(1, static_cast<char16_t>(u'0' + p)) + u"_" +
                                    std::u16string(1, static_cast<char16_t>(0x4E00 + i));
        // Byte 1 carries the iteration. The first failure ends the loop, and the child exits 1.
        // Creating an existing subkey again must still succeed.
        ok = key->SetValue(name, {kRegDword, Bytes({p, i, 0, 0})}) &&
             key->SetValue(u"last", {kRegDword, Bytes({p, i, 0, 0})}) &&
             key->CreateSubKey(u"k" + std::u16string(1, static_cast<char16_t>(u'0' + p)));
      }
      _exit(ok ? 0 : 1);
    }
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Every child must have ended normally with status 0.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  auto key = RegistryKeyHandle::Open(RegistryRoot::kCurrentUser, u"Software\\Shared");
  ASSERT_TRUE(key);
  EXPECT_EQ(key->ValueNames()->size(), static_cast<std::size_t>(kProcesses * kValuesEach + 1));
  EXPECT_EQ(key->SubKeyNames(), (Names{u"k0", u"k1", u"k2", u"k3"}));
  // Each child's last write to "last" has i = 39, so byte 1 is 39 whichever child wrote last.
  EXPECT_EQ(key->QueryValue(u"last")->data[1], kValuesEach - 1);
}

}  // namespace
}  // namespace duvo3::testing
