#include "lib/base/logs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <thread>

#include "lib/base/files.h"
#include "lib/base/scoped_environment.h"
#include "lib/base/temp_folder.h"
#include "lib/base/text.h"

namespace duvo3 {
namespace {

using testing::Slurp;
using testing::TempFolder;
using testing::ValueGuard;

const char* const kStamp = R"(\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\])";

class Logs : public ::testing::Test {
 protected:
  TempFolder dir_;
  void SetUp() override {
    targets_.app_log_fallback = [this] { return app_folder_ + app_name_ + ".log"; };
    UseLogTargets(&targets_);
  }
  void TearDown() override { UseLogTargets(nullptr); }

  LogTargets targets_;
  std::string app_folder_;
  std::string app_name_;
};

TEST_F(Logs, HostLogRecordsAreAppendedOneLineEach) {
  targets_.host_log_path = dir_ / "duvo3.log";
  WriteHostLog("first");
  WriteHostLog("two\nlines");
  WriteHostLog("caf\xC3\xA9 \xFF", true);  // from UTF-8: an invalid byte becomes U+FFFD
  std::string expected = std::string(kStamp) + " first\n" + kStamp + " two\nlines\n" + kStamp +
                         " caf\xC3\xA9 \xEF\xBF\xBD\n";
  std::string content = Slurp(dir_ / "duvo3.log");
  EXPECT_TRUE(std::regex_match(content, std::regex(expected))) << content;
}

TEST_F(Logs, HostLogPathDefaultsToTheProgramFolder) {
  targets_.host_log_path.clear();
  std::string expected = GetExeFolder() + "duvo3.log";
  std::string before = Slurp(expected);
  WriteHostLog("default path check");
  EXPECT_EQ(targets_.host_log_path, expected);
  std::string after = Slurp(expected);
  EXPECT_EQ(after.substr(0, before.size()), before);
  EXPECT_TRUE(std::regex_match(after.substr(before.size()),
                               std::regex(std::string(kStamp) + " default path check\n")));
  if (before.empty()) std::remove(expected.c_str());
}

TEST(HostLogFallback, FolderFollowsXdgStateHome) {
  ScopedEnvironment environment;
  struct Case {
    const char* state;  // nullptr: unset
    std::string folder;
  } cases[] = {
      {"/var/state", "/var/state/duvo3/"},
      {nullptr, "/home/someone/.local/state/duvo3/"},
      {"", "/home/someone/.local/state/duvo3/"},
      {"relative/state", "/home/someone/.local/state/duvo3/"},
  };
  environment.Set("HOME", "/home/someone");
  for (auto& c : cases) {
    if (c.state) {
      environment.Set("XDG_STATE_HOME", c.state);
    } else {
      environment.Unset("XDG_STATE_HOME");
    }
    EXPECT_EQ(HostLogFallbackFolder(), c.folder) << (c.state ? c.state : "(unset)");
  }
}

TEST_F(Logs, HostLogFallsBackToThePerUserFolderWhenTheProgramFolderIsNotWritable) {
  ScopedEnvironment environment;
  environment.Set("XDG_STATE_HOME", dir_ / "state");

  EXPECT_EQ(DefaultHostLogPath(dir_.path() + "/"), dir_ / "duvo3.log");
  EXPECT_EQ(DefaultHostLogPath(dir_ / "no-such-program-folder/"), dir_ / "state/duvo3/duvo3.log");
  EXPECT_TRUE(FileExists(dir_ / "state/duvo3"));  // made, so the first record can be written
  EXPECT_EQ(DefaultHostLogPath(""), dir_ / "state/duvo3/duvo3.log");
}

TEST_F(Logs, AppLogRecordHasTheTwoLineFormat) {
  targets_.app_log_path = dir_ / "app.log";
  WriteAppLog("win", "main", "duvo-app://id/js/a.js", "hello\nworld", 2, 17);
  WriteAppLog("page", "p1", "", "", -1, 0);
  std::string expected = std::string(kStamp) +
                         " Obj:\"win-main\",Level:2,Source:\"duvo-app://id/js/a\\.js\\(17\\)\"\n"
                         "hello\nworld\n" +
                         kStamp + " Obj:\"page-p1\",Level:-1,Source:\"\\(0\\)\"\n\n";
  std::string content = Slurp(dir_ / "app.log");
  EXPECT_TRUE(std::regex_match(content, std::regex(expected))) << content;
}

TEST_F(Logs, AppLogPathDefaultsToTheAppFolderAndNameAndNeedsItsFolder) {
  targets_.app_log_path.clear();
  app_folder_ = dir_.path() + "/";
  app_name_ = "myapp";
  WriteAppLog("app", "myapp", "s", "m", 1, 1);
  EXPECT_EQ(targets_.app_log_path, dir_ / "myapp.log");
  EXPECT_FALSE(Slurp(dir_ / "myapp.log").empty());

  targets_.app_log_path = dir_ / "no/such/folder/app.log";
  WriteAppLog("app", "myapp", "s", "m", 1, 1);  // does nothing, throws nothing
  EXPECT_FALSE(FileExists(dir_ / "no"));
  targets_.host_log_path = dir_ / "no/such/host.log";
  WriteHostLog("lost");
  EXPECT_FALSE(FileExists(dir_ / "no"));
}

TEST_F(Logs, RecordsOfConcurrentWritersNeverInterleave) {
  targets_.host_log_path = dir_ / "duvo3.log";
  targets_.app_log_path = dir_ / "app.log";
  const int kThreads = 8, kRecords = 200;
  const std::string body(700, 'x');
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([&, t] {
      for (int i = 0; i < kRecords; ++i) {
        WriteHostLog("t" + IntToText(t) + " " + body);
        WriteAppLog("win", "w" + IntToText(t), "src", body, 1, i);
      }
    });
  }
  for (auto& w : writers) w.join();

  std::vector<std::string> host = SplitByChar(Slurp(dir_ / "duvo3.log"), '\n');
  ASSERT_EQ(host.size(), static_cast<std::size_t>(kThreads * kRecords));
  std::regex host_line(std::string(kStamp) + " t\\d " + body);
  for (auto& line : host) ASSERT_TRUE(std::regex_match(line, host_line)) << line;

  std::vector<std::string> app = SplitByChar(Slurp(dir_ / "app.log"), '\n');
  ASSERT_EQ(app.size(), static_cast<std::size_t>(2 * kThreads * kRecords));
  std::regex head(std::string(kStamp) + " Obj:\"win-w\\d\",Level:1,Source:\"src\\(\\d+\\)\"");
  for (std::size_t i = 0; i < app.size(); i += 2) {
    ASSERT_TRUE(std::regex_match(app[i], head)) << app[i];
    ASSERT_EQ(app[i + 1], body);
  }
}

}  // namespace
}  // namespace duvo3
