// A start-up failure's whole line, with what was wrong, reaches stderr as well as the host log;
// the box (with a display) shows only the fixed text and is tested end to end.
#include "host/startup/message_box.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "host/common/app_settings.h"
#include "host/startup/startup_texts.h"
#include "host/startup/temp_folder.h"
#include "lib/base/files.h"

namespace duvo3 {
namespace {

class StartupFailureReport : public ::testing::Test {
 protected:
  void SetUp() override {
    savedLog_ = ProcessSettings().logs.host_log_path;
    ProcessSettings().logs.host_log_path = folder_.path() + "duvo3.log";
    // No display: no box waits for a user, as in a start from a script.
    if (const char* display = std::getenv("DISPLAY")) savedDisplay_ = display;
    unsetenv("DISPLAY");
  }
  void TearDown() override {
    ProcessSettings().logs.host_log_path = savedLog_;
    if (!savedDisplay_.empty()) setenv("DISPLAY", savedDisplay_.c_str(), 1);
  }
  std::string HostLog() const { return ReadFileText(ProcessSettings().logs.host_log_path); }

  testing::TempFolder folder_;
  std::string savedLog_;
  std::string savedDisplay_;
};

TEST_F(StartupFailureReport, TheWholeLineGoesToStderrAndTheHostLog) {
  struct Case {
    const char* text;
    const char* detail;
    const char* line;
  } cases[] = {
      {kManifestMissing, "/apps/x/manifest.json: No such file or directory",
       "启动出错: 应用配置文件不存在！ /apps/x/manifest.json: No such file or directory"},
      {kManifestMalformed, "/apps/x/manifest.json: line 3, column 1: Missing ',' or '}' in object declaration",
       "启动出错: 应用配置文件格式有误！ /apps/x/manifest.json: line 3, column 1: Missing ',' or '}' in object "
       "declaration"},
      {kStartPageMissing, "", "启动出错: 无效的应用初始路径！"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::remove(ProcessSettings().logs.host_log_path.c_str());
    ::testing::internal::CaptureStderr();
    ShowStartupMessage(c.text, c.detail);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), std::string(c.line) + "\n");
    const std::string logged = HostLog();
    ASSERT_GE(logged.size(), std::string(c.line).size() + 1);
    EXPECT_EQ(logged.substr(logged.size() - std::string(c.line).size() - 1), std::string(c.line) + "\n");
  }
}

// Failures without a box (the library folder, a failed package) are reported the same way.
TEST_F(StartupFailureReport, AFailureWithoutABoxIsOnStderrToo) {
  ::testing::internal::CaptureStderr();
  ReportStartupFailure(kDllPathLogRecord);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), std::string(kDllPathLogRecord) + "\n");
  EXPECT_NE(HostLog().find(kDllPathLogRecord), std::string::npos);
}

}  // namespace
}  // namespace duvo3
