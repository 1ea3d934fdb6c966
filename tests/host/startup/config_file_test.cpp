/*
 * Checks how BuildBrowserSwitches turns an INI file into browser switches and proxy values, how
 * ReadDllPathSetting reads the library folder, and how LoadProxyKeySetting chooses its key. Each
 * case writes its INI text into a fresh TempFolder and passes that path to the build call,
 * together with a skip flag, the fixed day kToday and a cipher key. The returned switch map, proxy
 * server and credentials are then compared with the case. Proxy dates and credentials are stored
 * as Blowfish cipher text made by Secret, so a file made under another key shows what a wrong key
 * does.
 */
#include "host/startup/config_file.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "host/startup/temp_folder.h"
#include "lib/crypto/ciphers.h"

namespace duvo3 {
namespace {

using Switches = std::map<std::string, std::string>;

// Passed both to Secret when the file is written and to BuildBrowserSwitches, so decryption
// succeeds unless a case writes its values under another key.
constexpr const char* kKey = "test-proxy!";
// The day the proxy dates are compared against; the cases put first and last days on it and one
// day either side of it to test both bounds.
constexpr const char* kToday = "20260615";

// Encrypts with the third argument true; every proxy_start, proxy_end, proxy_username and
// proxy_password value the build call decrypts is written in this form.
std::string Secret(const std::string& plain, const std::string& key = kKey) {
  return BlowfishEncryptString(plain, key, true);
}

// A "[proxy]" section; an empty date or name leaves its key out.
std::string ProxySection(const std::string& type, const std::string& start, const std::string& end,
                         const std::string& key = kKey) {
  std::string text = "[proxy]\nproxy_enable=1\nproxy_type=" + type +
                     "\nproxy_protocol=socks5\nproxy_host=127.0.0.1\nproxy_port=1080\n"
                     "proxy_pac_url=http://127.0.0.1/p.pac\n";
  if (!start.empty()) text += "proxy_start=" + Secret(start, key) + "\n";
  if (!end.empty()) text += "proxy_end=" + Secret(end, key) + "\n";
  // Credentials are always written, so every section made here contains proxy_username, which the
  // check in the case loop relies on.
  text += "proxy_username=" + Secret("user", key) + "\nproxy_password=" + Secret("pa ss", key) + "\n";
  return text;
}

TEST(BrowserSwitches, ProxyDatesAndKinds) {
  struct Case {
    const char* what;
    std::string ini;
    bool skip;
    bool applied;
    std::string server;
    Switches switches;
  } cases[] = {
      {"within the dates", ProxySection("global", "20260101", "20261231"), false, true,
       "socks5://127.0.0.1:1080", {{"proxy-server", "socks5://127.0.0.1:1080"}}},
      {"first and last day included", ProxySection("global", kToday, kToday), false, true,
       "socks5://127.0.0.1:1080", {{"proxy-server", "socks5://127.0.0.1:1080"}}},
      {"before the first day", ProxySection("global", "20260616", "20261231"), false, false, "", {}},
      {"after the last day", ProxySection("global", "20260101", "20260614"), false, false, "", {}},
      {"no first day passes", ProxySection("global", "", "20261231"), false, true,
       "socks5://127.0.0.1:1080", {{"proxy-server", "socks5://127.0.0.1:1080"}}},
      {"no last day fails", ProxySection("global", "20260101", ""), false, false, "", {}},
      // Text decrypted under a wrong key is no date, whatever its bytes compare like.
      {"another key", ProxySection("global", "20260101", "20261231", "other-key!!"), false, false,
       "", {}},
      {"dates not in their plain form", ProxySection("global", "2026-01-01", "2026-12-31"), false,
       false, "", {}},
      {"damaged cipher text", "[proxy]\nproxy_enable=1\nproxy_type=global\nproxy_protocol=http\n"
                              "proxy_host=h\nproxy_end=ZZ" + Secret("20991231") + "\n",
       false, false, "", {}},
      {"skipped by --proxy=1", ProxySection("global", "20260101", "20261231"), true, false, "", {}},
      {"pac", ProxySection("pac", "20260101", "20261231"), false, true, "http://127.0.0.1/p.pac",
       {{"proxy-pac-url", "http://127.0.0.1/p.pac"}}},
      {"unknown type: credentials only", ProxySection("direct", "20260101", "20261231"), false,
       true, "", {}},
      {"not enabled", "[proxy]\nproxy_enable=0\nproxy_type=global\nproxy_protocol=http\n"
                      "proxy_host=h\nproxy_end=" + Secret("20991231") + "\n",
       false, false, "", {}},
      {"empty port written as is", "[proxy]\nproxy_enable=1\nproxy_type=global\n"
                                   "proxy_protocol=http\nproxy_host=h\nproxy_end=" +
                                       Secret("20991231") + "\n",
       false, true, "http://h:", {{"proxy-server", "http://h:"}}},
  };
  // A new folder per case means each build call reads only that case's file.
  for (const auto& c : cases) {
    testing::TempFolder folder;
    std::string path = folder.Write("config.ini", c.ini);
    BrowserSwitches built = BuildBrowserSwitches(path, c.skip, kToday, kKey);
    EXPECT_EQ(built.proxyApplied, c.applied) << c.what;
    EXPECT_EQ(built.proxyServer, c.server) << c.what;
    EXPECT_EQ(built.switches, c.switches) << c.what;
    // Credentials are expected only when the proxy was applied; the "unknown type" case is applied
    // with no switch yet still carries "user" and "pa ss", while skipped, disabled or out-of-date
    // proxies must leave the user name empty.
    if (c.applied && c.ini.find("proxy_username") != std::string::npos) {
      EXPECT_EQ(built.proxyUserName, "user") << c.what;
      EXPECT_EQ(built.proxyPassword, "pa ss") << c.what;
    } else {
      EXPECT_EQ(built.proxyUserName, "") << c.what;
    }
  }
}

// cmdkeys lists names split on "|"; each name takes its value from [cmdlines] or "" when none is
// given, and cmdkeys_disabled removes names afterwards, even one also listed in cmdkeys or the
// proxy-server switch made from [proxy].
TEST(BrowserSwitches, CmdKeysAddChangeAndRemove) {
  const std::string proxy = ProxySection("global", "20260101", "20261231");
  struct Case {
    const char* what;
    std::string ini;
    Switches switches;
  } cases[] = {
      // Certificate errors are not ignored unless the file asks for it.
      {"no file content", "", {}},
      {"ignoring certificate errors on request",
       "[keys]\ncmdkeys=ignore-certificate-errors|ignore-ssl-errors\n",
       {{"ignore-certificate-errors", ""}, {"ignore-ssl-errors", ""}}},
      {"values from cmdlines", "[keys]\ncmdkeys=a|b\n[cmdlines]\na=1\n", {{"a", "1"}, {"b", ""}}},
      {"disabled wins over added",
       "[keys]\ncmdkeys=ignore-ssl-errors|x\ncmdkeys_disabled=ignore-ssl-errors\n", {{"x", ""}}},
      {"cmdkeys replace the proxy switch",
       proxy + "[keys]\ncmdkeys=proxy-server\n[cmdlines]\nproxy-server=http://other:3128\n",
       {{"proxy-server", "http://other:3128"}}},
      {"cmdkeys_disabled remove the proxy switch", proxy + "[keys]\ncmdkeys_disabled=proxy-server\n",
       {}},
      {"names match without regard to case", "[KEYS]\nCmdKeys=a\n[CmdLines]\nA=2\n", {{"a", "2"}}},
  };
  for (const auto& c : cases) {
    testing::TempFolder folder;
    std::string path = folder.Write("config.ini", c.ini);
    EXPECT_EQ(BuildBrowserSwitches(path, false, kToday, kKey).switches, c.switches) << c.what;
    // Skipping the proxy never skips the keys.
    if (c.ini.find("[proxy]") == std::string::npos) {
      // Only files without a [proxy] section are rebuilt with the skip flag set, since with a
      // section the proxy switch would differ between the two calls.
      EXPECT_EQ(BuildBrowserSwitches(path, true, kToday, kKey).switches, c.switches) << c.what;
    }
  }
}

// A path in an empty folder must give no switches, no proxy and an empty library path, not an
// error.
TEST(BrowserSwitches, MissingFileGivesNothing) {
  testing::TempFolder folder;
  BrowserSwitches built = BuildBrowserSwitches(folder.path() + "config.ini", false, kToday, kKey);
  EXPECT_TRUE(built.switches.empty());
  EXPECT_FALSE(built.proxyApplied);
  EXPECT_EQ(ReadDllPathSetting(folder.path() + "config.ini"), "");
}

TEST(ConfigFile, DllPath) {
  testing::TempFolder folder;
  // The value has CRLF line ends, spaces around "=" and surrounding quotes; the expected result
  // has all of them stripped.
  std::string path = folder.Write("config.ini", "[Global]\r\n DllPath = \"/opt/duvo3/lib/\" \r\n");
  EXPECT_EQ(ReadDllPathSetting(path), "/opt/duvo3/lib/");
}

// Changes the process environment; the closing unsetenv leaves the variable unset again for later
// tests.
TEST(ConfigFile, ProxyKeySetting) {
  unsetenv(kProxyKeyVariable);
  EXPECT_EQ(LoadProxyKeySetting(), kDefaultProxyKey);
  // The default key must be exactly 11 bytes long.
  EXPECT_EQ(std::string(kDefaultProxyKey).size(), 11u);
  // A variable that is set but empty counts as unset and gives the default.
  setenv(kProxyKeyVariable, "", 1);
  EXPECT_EQ(LoadProxyKeySetting(), kDefaultProxyKey);
  setenv(kProxyKeyVariable, "site-key", 1);
  EXPECT_EQ(LoadProxyKeySetting(), "site-key");
  unsetenv(kProxyKeyVariable);
}

}  // namespace
}  // namespace duvo3
