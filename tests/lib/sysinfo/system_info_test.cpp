/*
 * Checks the host record that SystemInfo gathers against what the POSIX calls report directly. It
 * also checks that ProcessSystemInfo hands out one shared instance, how the IPv4 lookup helper
 * treats localhost and an empty name, and how environment variables are expanded. Expectations
 * come from the same system calls at run time, so the tests hold on any host.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "lib/sysinfo/system_info.h"

namespace duvo3 {
namespace {

TEST(SystemInfoTest, GathersTheHostFacts) {
  const SystemInfo info("/opt/duvo3/");
  EXPECT_EQ(info.version(), "3.0.6998.106");
  EXPECT_EQ(info.ie_version(), "");
  EXPECT_EQ(info.program_folder(), "/opt/duvo3/");
  EXPECT_FALSE(info.os_name().empty());
  EXPECT_EQ(info.os_name().find(','), std::string::npos);

  char host[256] = {};
  // gethostname may fill at most 255 bytes of the zeroed 256, so the last byte stays zero and the
  // name stays terminated even when it is cut short.
  ASSERT_EQ(::gethostname(host, 255), 0);
  EXPECT_STREQ(info.host_name(), host);

  // The comparison runs only when the passwd lookup succeeds; a uid with no entry skips it.
  if (const passwd* entry = ::getpwuid(::getuid())) {
    EXPECT_EQ(info.user_name(), entry->pw_name);
  }
  // Only root is required to count as administrator; a run as any other user asserts nothing here.
  if (::geteuid() == 0) {
    EXPECT_TRUE(info.is_administrator());
  }

  std::set<std::string> seen;
  // Every listed address must parse as dotted IPv4 and appear only once; an empty list passes.
  for (const auto& address : info.ip_addresses()) {
    in_addr parsed{};
    EXPECT_EQ(::inet_pton(AF_INET, address.c_str(), &parsed), 1) << address;
    EXPECT_TRUE(seen.insert(address).second) << "duplicate " << address;
  }
}

TEST(SystemInfoTest, ProcessRecordIsGatheredOnce) {
  const SystemInfo& first = ProcessSystemInfo();
  // Both calls must yield the same object, so the record is gathered once per process.
  EXPECT_EQ(&first, &ProcessSystemInfo());
  EXPECT_EQ(first.version(), kHostVersionText);
}

TEST(SystemInfoTest, ResolvesLocalhostOnce) {
  const auto addresses = ResolveIpv4Addresses("localhost");
  EXPECT_EQ(std::count(addresses.begin(), addresses.end(), "127.0.0.1"), 1);
  // An empty host name resolves to no addresses at all.
  EXPECT_TRUE(ResolveIpv4Addresses("").empty());
}

TEST(SystemInfoTest, EnvironmentValues) {
  ::unsetenv("DUVO3_TEST_UNSET_VARIABLE");
  ::setenv("DUVO3_TEST_EMPTY_VARIABLE", "", 1);
  ::setenv("DUVO3_TEST_TEXT_VARIABLE", "caf\xC3\xA9 = 1", 1);
  // An unset variable or an empty name comes back as the name wrapped in percent signs, while a
  // set but empty variable gives the empty string; UTF-8 text is returned unchanged whichever way
  // to_utf8 is set.
  struct Case {
    std::string name;
    bool to_utf8;
    std::string value;
  } cases[] = {
      {"DUVO3_TEST_UNSET_VARIABLE", true, "%DUVO3_TEST_UNSET_VARIABLE%"},
      {"DUVO3_TEST_UNSET_VARIABLE", false, "%DUVO3_TEST_UNSET_VARIABLE%"},
      {"X_DUVO3_NOT_SET", true, "%X_DUVO3_NOT_SET%"},
      {"", true, "%%"},
      {"", false, "%%"},
      {"DUVO3_TEST_EMPTY_VARIABLE", true, ""},
      {"DUVO3_TEST_TEXT_VARIABLE", true, "caf\xC3\xA9 = 1"},
      {"DUVO3_TEST_TEXT_VARIABLE", false, "caf\xC3\xA9 = 1"},
  };
  for (const auto& c : cases) EXPECT_EQ(SystemInfo::GetEnvironmentValue(c.name, c.to_utf8), c.value) << c.name;
  ::unsetenv("DUVO3_TEST_EMPTY_VARIABLE");
  ::unsetenv("DUVO3_TEST_TEXT_VARIABLE");
}

}  // namespace
}  // namespace duvo3
