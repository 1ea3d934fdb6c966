/*
 * Tests the launcher's pieces without running it: ReadLauncherConfig on a scratch install folder,
 * BuildHostArguments, ShellOpen and ProgressCycle. The fixture gives each test a fresh temporary
 * root with a "bin/" folder holding an empty "duvo3" file, and WriteIni puts "launcher.ini" beside
 * it. The config tests then read that folder and compare the fields.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "launcher/launcher_config.h"
#include "launcher/main_program.h"
#include "launcher/progress_cycle.h"

namespace duvo3::launcher {
namespace {

namespace fs = std::filesystem;

class LauncherConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the trailing XXXXXX in place, so the pattern must be a writable array and
    // not a string literal.
    char pattern[] = "/tmp/duvo3-launcher-config-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    folder_ = root_ + "/bin/";
    fs::create_directories(folder_);
    // An empty file is enough: DefaultsWithoutIni only expects the default host path to be the
    // folder plus "duvo3".
    std::ofstream(folder_ + "duvo3") << "";
  }
  void TearDown() override { fs::remove_all(root_); }
  void WriteIni(const std::string& content) {
    // Opening truncates, so in a loop each case sees only its own ini, never what an earlier case
    // wrote.
    std::ofstream(folder_ + "launcher.ini", std::ios::binary) << content;
  }

  std::string root_;
  std::string folder_;
};

TEST_F(LauncherConfigTest, DefaultsWithoutIni) {
  LauncherConfig config = ReadLauncherConfig(folder_);
  EXPECT_EQ(config.programPath, folder_ + "duvo3");
  EXPECT_EQ(config.appPath, folder_);
  EXPECT_EQ(config.manifestPath, "");
  EXPECT_EQ(config.silent, "1");
  EXPECT_EQ(config.isShowLoading, "0");
  EXPECT_EQ(config.start, "");
  EXPECT_EQ(config.endTime, 10000);
}

TEST_F(LauncherConfigTest, ReadsTheScalarKeys) {
  // The expected start differs from DefaultsWithoutIni: once an ini file exists, a missing start
  // reads as "3" even if the section is "[other]". A non-numeric endTime gives 0, an empty one
  // keeps 10000, and -1 passes through unchanged.
  struct Case {
    const char* ini;
    const char* start;
    const char* silent;
    const char* isShowLoading;
    int endTime;
  } cases[] = {
      {"[global]\n", "3", "1", "0", 10000},
      {"[other]\nstart=2\nendTime=5\n", "3", "1", "0", 10000},
      {"[global]\nstart=1\nsilent=0\nisShowLoading=1\nendTime=3000\n", "1", "0", "1", 3000},
      {"[Global]\nSTART = \"\"\nSilent=no\nISSHOWLOADING=  1  \nENDTIME=abc\n", "", "no", "1", 0},
      {"[global]\nendTime=\n", "3", "1", "0", 10000},
      {"[global]\nendTime=-1\n", "3", "1", "0", -1},
      // The previous version never gets the splash.
      {"[global]\nstart=2\nisShowLoading=1\n", "2", "1", "0", 10000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini);
    WriteIni(c.ini);
    LauncherConfig config = ReadLauncherConfig(folder_);
    EXPECT_EQ(config.start, c.start);
    EXPECT_EQ(config.silent, c.silent);
    EXPECT_EQ(config.isShowLoading, c.isShowLoading);
    EXPECT_EQ(config.endTime, c.endTime);
  }
}

TEST_F(LauncherConfigTest, CutsFlagsAtTheirSmallBuffer) {
  // 150 zeros go in and exactly 99 must come back, so the flag is cut rather than refused.
  WriteIni("[global]\nsilent=" + std::string(150, '0') + "\n");
  EXPECT_EQ(ReadLauncherConfig(folder_).silent, std::string(99, '0'));
}

TEST(HostArgumentsTest, AppThenManifestThenOwnArguments) {
  LauncherConfig config;
  config.appPath = "/opt/app dir/";
  EXPECT_EQ(BuildHostArguments(config, {}), (std::vector<std::string>{"--app=/opt/app dir/"}));
  config.manifestPath = "/opt/app dir/m.json";
  EXPECT_EQ(BuildHostArguments(config, {"-x", "a \"b\""}),
            (std::vector<std::string>{"--app=/opt/app dir/", "--manifest=/opt/app dir/m.json",
                                      "-x", "a \"b\""}));
}

TEST(ShellOpenTest, BlankVerbOrFileIsRefused) {
  // Verb and file are trimmed: blank ones give -1, a missing program gives 0, and " /bin/true "
  // still starts with a positive result.
  EXPECT_EQ(ShellOpen("   ", "/bin/true", {}, 0), -1);
  EXPECT_EQ(ShellOpen("open", "   ", {}, 0), -1);
  EXPECT_EQ(ShellOpen("open", "/nonexistent/program", {}, 0), 0);
  EXPECT_GT(ShellOpen(" open ", " /bin/true ", {}, 0), 0);
}

TEST(ProgressCycleTest, GrowsByTenthsAndStartsAgainWhenFull) {
  ProgressCycle cycle;
  std::vector<int> positions;
  // Twelve calls show the wrap: 90 is followed by 0, not 100, then counting resumes at 10.
  for (int i = 0; i < 12; ++i) positions.push_back(cycle.Advance());
  EXPECT_EQ(positions, (std::vector<int>{10, 20, 30, 40, 50, 60, 70, 80, 90, 0, 10, 20}));
}

}  // namespace
}  // namespace duvo3::launcher
