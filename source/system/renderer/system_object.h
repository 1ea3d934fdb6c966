// The system object "duvo" of every trusted script context: eleven fixed, read-only
// properties about the program, the application and the machine, and sixty read-only
// functions served by one handler. Every function is checked against its argument rule here,
// then runs the body its family gives it.
//
// Everything runs in the web process, on its main thread; nothing crosses to duvo3.
#pragma once

#include <jsc/jsc.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/renderer/api/script_object.h"
#include "lib/script/gobject_ref.h"
#include "lib/sysinfo/system_info.h"

namespace duvo3 {

inline constexpr char kSystemGlobalName[] = "duvo";

// The eleven properties in their documented order.
inline constexpr const char* kSystemPropertyNames[] = {
    "binPath", "workPath",  "version",   "hostname", "params", "ieVersion",
    "osVersion", "name",    "dllPath",   "scale",    "userInfo"};

// The largest file readFile and readFileBinary read (64 MiB): a larger one reads as "" and as an
// empty array, as a file that cannot be opened does. A page may name a file that never ends
// (/proc/self/pagemap) or one of terabytes; the bound keeps its web process alive.
inline constexpr std::size_t kReadFileLimit = std::size_t{64} << 20;

// What one system object keeps: the process's record of the machine, the addresses of its host
// name (resolved by the object's first getAllIP) and the values of its properties, fixed when
// the object is made. The record is gathered once per process: its account and group lookups
// took every new page's context a few milliseconds before the page could go on loading.
struct SystemFunctionsState {
  const SystemInfo& info = ProcessSystemInfo();
  std::optional<std::vector<std::string>> addresses;
  std::map<std::string, GRef<JSCValue>> properties;
};

// The eleven read-only properties and the sixty functions in their documented order, with
// the functions' argument rules and bodies.
const ScriptObjectKind<SystemFunctionsState>& SystemFunctionsKind();

// A new system object for the context, its properties read from the process's values now.
GRef<JSCValue> BuildSystemObject(JSCContext* context);

// Fills the system object's slot: "duvo" on every trusted context, before "dapp".
void RegisterSystemObjectInstaller();

}  // namespace duvo3
