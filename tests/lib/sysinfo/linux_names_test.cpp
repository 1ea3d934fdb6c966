/*
 * Checks the display name built from os-release text and a kernel release, and the administrator
 * rule built from an effective user id and group names. Each name is also run through a copy of
 * the start-up's Windows version check, so no name may contain what that check refuses, or a
 * comma.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "lib/sysinfo/linux_names.h"
#include "lib/sysinfo/user_account.h"

namespace duvo3 {
namespace {

// Reads a fixture from the test data folder whole and byte for byte; a missing file gives an empty
// string.
std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(DUVO3_TEST_DATA_DIR) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The start-up's Windows version refusal, as it reads the name.
bool LooksLikeRefusedWindows(const std::string& name) {
  return name.find("XP") != std::string::npos || name.find("Microsoft Windows 7") != std::string::npos;
}

// PRETTY_NAME wins over NAME, which wins over "Linux". Quotes, backslash escapes, commas and a CR
// before LF are removed. "XP" becomes "Xp" and "Microsoft Windows" is joined with a hyphen. "
// kernel " and the release are added only when the release is not empty.
TEST(LinuxNamesTest, DisplayNameFromOsReleaseAndKernel) {
  struct Case {
    std::string os_release;
    std::string kernel;
    std::string name;
  } cases[] = {
      {Fixture("os-release-debian"), "6.1.0-18-amd64", "Debian GNU/Linux 12 (bookworm) kernel 6.1.0-18-amd64"},
      {"NAME='Plain, Linux'\n", "6.1", "Plain Linux kernel 6.1"},
      {"PRETTY_NAME=\"Say \\\"hi\\\", now\"\r\nNAME=x\r\n", "", "Say \"hi\" now"},
      {"PRETTY_NAME=Bare\n", "5.10.0-XP1", "Bare kernel 5.10.0-Xp1"},
      {"ID=none\n", "6.1", "Linux kernel 6.1"},
      {"", "", "Linux"},
      {"PRETTY_NAME=\"XPLinux on Microsoft Windows 7 WSL\"\n", "5.15.90.1-microsoft-standard-WSL2",
       "XpLinux on Microsoft-Windows 7 WSL kernel 5.15.90.1-microsoft-standard-WSL2"},
  };
  for (const auto& c : cases) {
    const std::string name = LinuxDisplayName(c.os_release, c.kernel);
    EXPECT_EQ(name, c.name);
    EXPECT_FALSE(LooksLikeRefusedWindows(name)) << name;
    EXPECT_EQ(name.find(','), std::string::npos);
  }
}

TEST(LinuxNamesTest, ThisMachinesNamePassesTheWindowsCheck) {
  const std::string name = GetOsDisplayName();
  EXPECT_FALSE(name.empty());
  EXPECT_NE(name.find(" kernel "), std::string::npos) << name;
  EXPECT_FALSE(LooksLikeRefusedWindows(name)) << name;
}

// Only effective user id 0, or a group named exactly sudo, wheel or admin, counts; names are
// compared case-sensitively, so "Sudo", "adm" and "sudoers" do not.
TEST(UserAccountTest, AdministratorsAreRootOrMembersOfSudoGroups) {
  struct Case {
    uid_t euid;
    std::vector<std::string> groups;
    bool admin;
  } cases[] = {
      {0, {}, true},
      {1000, {"users", "sudo"}, true},
      {1000, {"wheel"}, true},
      {1000, {"admin"}, true},
      {1000, {"users", "adm", "sudoers", "Sudo", ""}, false},
      {1000, {}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsAdministrator(c.euid, c.groups), c.admin);
}

}  // namespace
}  // namespace duvo3
