#include "host/startup/system_check.h"

#include "lib/sysinfo/linux_names.h"

namespace duvo3 {

bool IsRefusedSystem(const std::string& productName) {
  return productName.find("XP") != std::string::npos ||
         productName.find("Microsoft Windows 7") != std::string::npos;
}

std::string SystemProductName() {
  // The system information record's name; it never spells a Linux system like an old Windows.
  return GetOsDisplayName();
}

}  // namespace duvo3
