// "config.ini" beside the program: the library folder, the proxy and the extra browser
// switches.
#pragma once

#include <map>
#include <string>

namespace duvo3 {

inline constexpr const char* kConfigFileName = "config.ini";

inline constexpr const char* kSectionGlobal = "global";
inline constexpr const char* kKeyDllPath = "dllpath";
inline constexpr const char* kSectionProxy = "proxy";
inline constexpr const char* kKeyProxyEnable = "proxy_enable";
inline constexpr const char* kKeyProxyType = "proxy_type";
inline constexpr const char* kKeyProxyProtocol = "proxy_protocol";
inline constexpr const char* kKeyProxyHost = "proxy_host";
inline constexpr const char* kKeyProxyPort = "proxy_port";
inline constexpr const char* kKeyProxyPacUrl = "proxy_pac_url";
inline constexpr const char* kKeyProxyStart = "proxy_start";
inline constexpr const char* kKeyProxyEnd = "proxy_end";
inline constexpr const char* kKeyProxyUserName = "proxy_username";
inline constexpr const char* kKeyProxyPassword = "proxy_password";
inline constexpr const char* kSectionKeys = "keys";
inline constexpr const char* kKeyCmdKeys = "cmdkeys";
inline constexpr const char* kKeyCmdKeysDisabled = "cmdkeys_disabled";
inline constexpr const char* kSectionCmdLines = "cmdlines";

inline constexpr const char* kProxyTypeGlobal = "global";
inline constexpr const char* kProxyTypePac = "pac";
inline constexpr const char* kSwitchProxyServer = "proxy-server";
inline constexpr const char* kSwitchProxyPacUrl = "proxy-pac-url";

// The key of the four secret proxy values: the environment variable DUVO3_PROXY_KEY when set
// and not empty, otherwise the built-in default. The tool that writes "config.ini" must use
// the same key.
inline constexpr const char* kProxyKeyVariable = "DUVO3_PROXY_KEY";
inline constexpr const char* kDefaultProxyKey = "duvo3-proxy";
std::string LoadProxyKeySetting();

// The "dllpath" value of the file.
std::string ReadDllPathSetting(const std::string& configPath);

struct BrowserSwitches {
  std::map<std::string, std::string> switches;  // name without dashes -> value ("" for none)
  bool proxyApplied = false;                    // the dates allowed the proxy today
  std::string proxyServer;
  std::string proxyUserName;
  std::string proxyPassword;
};

// Builds the switches from the file: the proxy (unless skipped; only when enabled and
// `today`, as "YYYYMMDD", lies within its decrypted dates), then "cmdkeys" with their
// "cmdlines" values, then "cmdkeys_disabled". Certificate errors are not ignored unless the
// file names the switches that ignore them.
BrowserSwitches BuildBrowserSwitches(const std::string& configPath, bool skipProxy,
                                     const std::string& today, const std::string& proxyKey);

}  // namespace duvo3
