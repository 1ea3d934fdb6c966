/*
 * Gathers facts about the host once, when a record is built: the constructor runs Collect, which
 * fills the version, IE version, OS name, user, administrator flag, host name and that name's IPv4
 * addresses in that order. An exception stops the gathering and is logged, so the fields after the
 * failing step keep their defaults. ProcessSystemInfo keeps one shared record that is built on its
 * first call. GetEnvironmentValue reads the live process environment on each call and stands apart
 * from the record.
 */
#include "lib/sysinfo/system_info.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "lib/base/callback_guard.h"
#include "lib/base/logs.h"
#include "lib/base/text.h"
#include "lib/sysinfo/linux_names.h"
#include "lib/sysinfo/user_account.h"

namespace duvo3 {

std::string GetIEVersion() { return {}; }

std::vector<std::string> ResolveIpv4Addresses(const std::string& host_name) {
  std::vector<std::string> addresses;
  if (host_name.empty()) return addresses;
  struct addrinfo hints {};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;  // one entry per address rather than one per socket type
  struct addrinfo* list = nullptr;
  // When resolution fails, the empty list is returned and there is no result list to free.
  if (::getaddrinfo(host_name.c_str(), nullptr, &hints, &list) != 0) return addresses;
  for (const struct addrinfo* entry = list; entry != nullptr; entry = entry->ai_next) {
    if (entry->ai_family != AF_INET || entry->ai_addr == nullptr) continue;
    char text[INET_ADDRSTRLEN] = {};
    const auto* address = reinterpret_cast<const struct sockaddr_in*>(entry->ai_addr);
    if (::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) == nullptr) continue;
    // Each address is kept once, at the place it first appears, so the resolver's order survives;
    // for example, A, B, A gives A, B.
    if (std::find(addresses.begin(), addresses.end(), text) == addresses.end()) addresses.push_back(text);
  }
  ::freeaddrinfo(list);
  return addresses;
}

SystemInfo::SystemInfo(std::string program_folder) : program_folder_(std::move(program_folder)) {
  Collect();
}

// Each step fills its own field; a failure ends the gathering and keeps what was filled.
void SystemInfo::Collect() {
  try {
    version_ = kHostVersionText;
    ie_version_ = GetIEVersion();
    ReplaceAll(ie_version_, ",", "");
    os_name_ = GetOsDisplayName();
    ReplaceAll(os_name_, ",", "");
    const UserAccount account = GetUserNameAndAdmin();
    user_name_ = account.name;
    is_administrator_ = account.is_administrator;
    // At most 255 bytes are written into the 256-byte array. A truncated name need not end in a
    // terminator, so the last byte is forced to '\0' next.
    if (::gethostname(host_name_.data(), 255) == 0) {
      host_name_[255] = '\0';
      ip_addresses_ = ResolveIpv4Addresses(host_name_.data());
    } else {
      // On failure, host_name() reads "" and no addresses are resolved.
      host_name_.fill('\0');
    }
  } catch (...) {
    WriteHostLog("the system information is incomplete: " + CurrentExceptionText(), true);
  }
}

std::string SystemInfo::GetEnvironmentValue(const std::string& name, bool to_utf8) {
  // The empty name gives "%%", the same shape as an unset variable's "%name%".
  if (name.empty()) return "%%";
  try {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return "%" + name + "%";
    return to_utf8 ? NormalizeUtf8(value) : std::string(value);
  } catch (...) {
    return "%" + name + "%";
  }
}

const SystemInfo& ProcessSystemInfo() {
  // A function-local static is built once, safely across threads, on the first call, with an empty
  // program folder.
  static const SystemInfo info;
  return info;
}

}  // namespace duvo3
