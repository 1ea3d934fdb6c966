#include "host/startup/config_file.h"

#include <cstdlib>

#include "lib/base/text.h"
#include "lib/crypto/ciphers.h"
#include "platform/ini/ini_reader.h"

namespace duvo3 {

namespace {

// The four secret values are upper-case hexadecimal cipher text under the proxy key; a value
// that does not decrypt reads as empty.
std::string ReadEncrypted(const std::string& configPath, const char* key,
                          const std::string& proxyKey) {
  std::string cipherText = ReadIniString(configPath, kSectionProxy, key);
  if (cipherText.empty()) return std::string();
  return BlowfishDecrypt(cipherText, proxyKey, true).value_or(std::string());
}

// A date in its plain form is eight digits. Text decrypted under a wrong key can still pass
// a plain text comparison by chance, so anything else is no date.
bool IsDateText(const std::string& text) {
  if (text.size() != 8) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

void ApplyProxy(const std::string& configPath, const std::string& today,
                const std::string& proxyKey, BrowserSwitches& out) {
  if (ReadIniString(configPath, kSectionProxy, kKeyProxyEnable) != "1") return;
  std::string type = ReadIniString(configPath, kSectionProxy, kKeyProxyType);
  std::string protocol = ReadIniString(configPath, kSectionProxy, kKeyProxyProtocol);
  std::string host = ReadIniString(configPath, kSectionProxy, kKeyProxyHost);
  std::string port = ReadIniString(configPath, kSectionProxy, kKeyProxyPort);
  std::string pacUrl = ReadIniString(configPath, kSectionProxy, kKeyProxyPacUrl);
  std::string start = ReadEncrypted(configPath, kKeyProxyStart, proxyKey);
  std::string end = ReadEncrypted(configPath, kKeyProxyEnd, proxyKey);
  std::string userName = ReadEncrypted(configPath, kKeyProxyUserName, proxyKey);
  std::string password = ReadEncrypted(configPath, kKeyProxyPassword, proxyKey);
  // Byte-wise comparison of "YYYYMMDD" texts: an empty start passes, an empty end does not.
  if (!start.empty() && !IsDateText(start)) return;
  if (!IsDateText(end)) return;
  if (!(start <= today && today <= end)) return;
  out.proxyApplied = true;
  out.proxyUserName = userName;
  out.proxyPassword = password;
  if (type == kProxyTypeGlobal && !protocol.empty() && !host.empty()) {
    out.proxyServer = protocol + "://" + host + ":" + port;
    out.switches.emplace(kSwitchProxyServer, out.proxyServer);
  } else if (type == kProxyTypePac && !pacUrl.empty()) {
    out.proxyServer = pacUrl;
    out.switches.emplace(kSwitchProxyPacUrl, out.proxyServer);
  }
}

}  // namespace

std::string LoadProxyKeySetting() {
  const char* value = std::getenv(kProxyKeyVariable);
  return (value != nullptr && value[0] != '\0') ? std::string(value) : std::string(kDefaultProxyKey);
}

std::string ReadDllPathSetting(const std::string& configPath) {
  return NormalizeUtf8(ReadIniString(configPath, kSectionGlobal, kKeyDllPath));
}

BrowserSwitches BuildBrowserSwitches(const std::string& configPath, bool skipProxy,
                                     const std::string& today, const std::string& proxyKey) {
  BrowserSwitches out;
  if (!skipProxy) ApplyProxy(configPath, today, proxyKey, out);
  std::string added = ReadIniString(configPath, kSectionKeys, kKeyCmdKeys);
  if (!added.empty()) {
    for (const std::string& name : SplitByAnyChar(added, "|")) {
      out.switches[name] = ReadIniString(configPath, kSectionCmdLines, name);
    }
  }
  std::string removed = ReadIniString(configPath, kSectionKeys, kKeyCmdKeysDisabled);
  if (!removed.empty()) {
    for (const std::string& name : SplitByAnyChar(removed, "|")) out.switches.erase(name);
  }
  return out;
}

}  // namespace duvo3
