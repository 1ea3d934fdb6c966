// Reads arbitrary bytes as the program's "config.ini" and builds the browser switches from it,
// with and without the proxy. A proxy server is named only when the file's dates allowed the
// proxy, and a switch the file disables is never among the switches.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/startup/config_file.h"
#include "lib/base/text.h"
#include "platform/ini/ini_reader.h"
#include "fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string& path =
      duvo3::fuzz::FileWith(std::string(reinterpret_cast<const char*>(bytes), size));
  (void)duvo3::ReadDllPathSetting(path);
  for (const bool skipProxy : {false, true}) {
    const duvo3::BrowserSwitches built =
        duvo3::BuildBrowserSwitches(path, skipProxy, "20260615", duvo3::kDefaultProxyKey);
    if (!built.proxyApplied && !built.proxyServer.empty()) std::abort();
    if (skipProxy && built.proxyApplied) std::abort();
    const std::string disabled =
        duvo3::ReadIniString(path, duvo3::kSectionKeys, duvo3::kKeyCmdKeysDisabled);
    for (const std::string& name : duvo3::SplitByAnyChar(disabled, "|")) {
      // An empty piece of the list names no switch, so it disables none.
      if (!name.empty() && built.switches.count(name) != 0) std::abort();
    }
  }
  return 0;
}
