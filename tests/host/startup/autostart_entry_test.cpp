#include "host/startup/autostart_entry.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "host/startup/temp_folder.h"
#include "lib/base/files.h"

namespace duvo3 {
namespace {

TEST(AutostartEntry, NamesThatCannotLeaveTheFolderAreRefused) {
  struct Case {
    const char* name;
    bool valid;
  } cases[] = {
      {"hello", true}, {"My App", true},  {"a.b", true},    {"", false},
      {"a/b", false},  {"..", false},     {"..x", false},   {"/etc/x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsValidAutostartName(c.name), c.valid) << c.name;
}

TEST(AutostartEntry, ExecQuotesEveryArgument) {
  std::string entry = MakeAutostartEntry("hello", "/opt/my apps/duvo3", "/home/u/a$b%c\"d/");
  EXPECT_NE(entry.find("[Desktop Entry]\n"), std::string::npos);
  EXPECT_NE(entry.find("Type=Application\n"), std::string::npos);
  EXPECT_NE(entry.find("Name=hello\n"), std::string::npos);
  // Inside quotes '$' and '"' take a backslash (itself escaped in the file) and '%' doubles.
  EXPECT_NE(entry.find("Exec=\"/opt/my apps/duvo3\" \"--app=/home/u/a\\\\$b%%c\\\\\"d/\"\n"),
            std::string::npos)
      << entry;
}

TEST(AutostartEntry, LineBreaksCannotAddKeys) {
  std::string entry = MakeAutostartEntry("x\nHidden=true", "/p/duvo3", "/a\nExec=evil/");
  EXPECT_EQ(entry.find("\nHidden=true"), std::string::npos) << entry;
  EXPECT_EQ(entry.find("\nExec=evil"), std::string::npos) << entry;
}

TEST(AutostartEntry, WrittenUnderTheConfigHome) {
  testing::TempFolder folder;
  setenv("XDG_CONFIG_HOME", folder.path().c_str(), 1);
  EXPECT_EQ(AutostartFolder(), folder.path() + "autostart/");
  EXPECT_TRUE(WriteAutostartEntry("hello", "/p/duvo3", "/apps/hello/"));
  std::string written = ReadFileText(folder.path() + "autostart/hello.desktop");
  EXPECT_NE(written.find("Exec=\"/p/duvo3\" \"--app=/apps/hello/\"\n"), std::string::npos);
  EXPECT_FALSE(WriteAutostartEntry("../escape", "/p/duvo3", "/apps/hello/"));
  EXPECT_FALSE(FileExists(folder.path() + "escape.desktop"));
  unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace duvo3
