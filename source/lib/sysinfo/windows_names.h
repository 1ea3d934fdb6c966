// The display names of Windows versions, as the host reported them on Windows.
//
// Pure functions over a version record, kept so the names and their editions stay what
// applications saw there; on Linux the record is never filled (see os_names.h).
#pragma once

#include <cstdint>
#include <string>

namespace duvo3 {

struct WindowsVersionRecord {
  static constexpr std::uint32_t kPlatformWindows = 1;  // 95, 98, Me
  static constexpr std::uint32_t kPlatformNt = 2;
  static constexpr std::uint8_t kWorkstation = 1;
  static constexpr std::uint16_t kArchitectureX64 = 9;

  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  std::uint32_t build = 0;  // low 16 bits of the build number
  std::uint32_t platform = kPlatformNt;
  std::uint8_t product_type = kWorkstation;  // workstation, or a server kind
  std::uint16_t suite_mask = 0;
  int server_r2 = 0;                   // the SM_SERVERR2 metric
  std::uint32_t product_info = 0;      // the product type of Windows 6.x editions
  std::uint16_t processor_architecture = 0;
};

// The edition part of the display name, or "".
std::string GetOsEditionName(const WindowsVersionRecord& record);
// "Microsoft Windows" + name [+ " " + edition] + " build " + build [+ " 64-bit"].
std::string WindowsDisplayName(const WindowsVersionRecord& record);

}  // namespace duvo3
