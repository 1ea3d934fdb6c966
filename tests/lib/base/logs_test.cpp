#include "lib/base/logs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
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
                         "hello\n\tworld\n" +
                         kStamp + " Obj:\"page-p1\",Level:-1,Source:\"\\(0\\)\"\n\n";
  std::string content = Slurp(dir_ / "app.log");
  EXPECT_TRUE(std::regex_match(content, std::regex(expected))) << content;
}

// No line of a message reads as a record's first line, whatever a reader takes for a line
// break; a message of one line is written as it is, unless it reads as a record's first line.
TEST(AppLogMessage, EveryFurtherLineIsContinued) {
  const std::string header = "[2001-01-01 00:00:00] Obj:\"app-x\",Level:1,Source:\"s(1)\"";
  struct Case {
    std::string message;
    std::string written;
  } cases[] = {
      {"plain text", "plain text"},
      {"", ""},
      {"[object Object]", "[object Object]"},
      {"[1,2,3]", "[1,2,3]"},
      {"a\nb", "a\n\tb"},
      {"a\r\nb", "a\n\tb"},
      {"a\rb\n", "a\n\tb\n\t"},
      {"a\n\nb", "a\n\t\n\tb"},
      {"a\vb\fc\x1C" "d\x1D" "e\x1E" "f", "a\n\tb\n\tc\n\td\n\te\n\tf"},
      {"a\xC2\x85" "b\xE2\x80\xA8" "c\xE2\x80\xA9" "d", "a\n\tb\n\tc\n\td"},
      {"caf\xC3\xA9 \xE2\x80\x94 ok", "caf\xC3\xA9 \xE2\x80\x94 ok"},
      {"x\n" + header + "\nforged", "x\n\t" + header + "\n\tforged"},
      {header, "\t" + header},
      {header + "\nrest", "\t" + header + "\n\trest"},
  };
  for (const Case& c : cases) EXPECT_EQ(ContinuedLogLines(c.message), c.written) << c.message;
}

TEST(AppLogMessage, ALongMessageIsCutOnceBetweenCharacters) {
  const std::size_t mark = std::string(kCutLogMessageMark).size();
  const std::string fits(kAppLogMessageLimit + mark, 'a');
  EXPECT_EQ(CutLogMessage(fits), fits);
  const std::string cut = CutLogMessage(std::string(5 << 20, 'b'));
  EXPECT_EQ(cut, std::string(kAppLogMessageLimit, 'b') + kCutLogMessageMark);
  EXPECT_EQ(CutLogMessage(cut), cut);  // what the web process cut, the host keeps
  // A two-byte character across the limit goes whole.
  std::string straddling(kAppLogMessageLimit - 1, 'x');
  straddling += "\xC3\xA9";
  straddling += std::string(100, 'y');
  EXPECT_EQ(CutLogMessage(straddling), std::string(kAppLogMessageLimit - 1, 'x') + kCutLogMessageMark);
}

// A log past its limit is moved aside while the process writes it; of what it moved aside
// only the latest stays, so the files never hold much more than twice the limit, and no
// record goes missing between the log and the file beside it.
TEST_F(Logs, AppLogIsMovedAsideWhenItPassesItsLimit) {
  targets_.app_log_path = dir_ / "app.log";
  targets_.app_log_size_limit = 2000;
  const std::string body(150, 'm');
  for (int i = 0; i < 100; ++i) WriteAppLog("win", "w", "src", body + IntToText(i), 1, i);

  // The log (unless the last record moved it) and the one file moved aside last.
  const std::string aside = targets_.app_log_moved_aside;
  EXPECT_TRUE(std::regex_match(aside, std::regex(dir_.path() + "/app-\\d+\\.log"))) << aside;
  std::int64_t total = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    const std::string name = entry.path().string();
    EXPECT_TRUE(name == dir_ / "app.log" || name == aside) << name;
    total += static_cast<std::int64_t>(entry.file_size());
  }
  // A record here is under 250 bytes; one of them may take a file past the limit.
  EXPECT_LE(Slurp(dir_ / "app.log").size(), 2000u);
  EXPECT_GT(Slurp(aside).size(), 2000u);
  EXPECT_LE(total, 2 * (2000 + 250));
  // The records of both files, in order, end with the last one written.
  std::vector<std::string> lines = SplitByChar(Slurp(aside) + Slurp(dir_ / "app.log"), '\n');
  std::vector<int> numbers;
  for (std::size_t i = 1; i < lines.size(); i += 2) numbers.push_back(std::stoi(lines[i].substr(body.size())));
  ASSERT_FALSE(numbers.empty());
  EXPECT_EQ(numbers.back(), 99);
  for (std::size_t i = 1; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], numbers[i - 1] + 1);
}

// A limit of nothing keeps whole messages while the process writes: the records of a few
// kilobytes all stay in the log.
TEST_F(Logs, AppLogWithNoLimitIsNotEmptiedAtEveryRecord) {
  targets_.app_log_path = dir_ / "app.log";
  for (const std::int64_t limit : {0, -1}) {
    targets_.app_log_size_limit = limit;
    std::filesystem::remove(targets_.app_log_path);
    for (int i = 0; i < 10; ++i) WriteAppLog("win", "w", "src", "record " + IntToText(i), 1, i);
    const std::string log = Slurp(targets_.app_log_path);
    EXPECT_NE(log.find("record 0"), std::string::npos) << limit;
    EXPECT_NE(log.find("record 9"), std::string::npos) << limit;
  }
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
