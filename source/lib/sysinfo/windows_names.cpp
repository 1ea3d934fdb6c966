/*
 * Builds Windows-style display names from a version record without querying the system.
 * VersionName picks the product name from major and minor, refined by platform, product type, the
 * R2 metric and the build. GetOsEditionName picks an edition from the suite mask, or, for 6.x,
 * from the product info through ProductEdition. WindowsDisplayName joins the two with the build
 * and a 64-bit mark. Combinations the tables do not list fall back to the bare "Microsoft Windows"
 * or to an empty edition, so a name is always returned.
 */
#include "lib/sysinfo/windows_names.h"

namespace duvo3 {
namespace {

constexpr const char* kWindows = "Microsoft Windows";

std::string VersionName(const WindowsVersionRecord& r) {
  const bool workstation = r.product_type == WindowsVersionRecord::kWorkstation;
  switch (r.major) {
    case 4:
      // A 4.0 record whose platform is neither listed value falls past the minor checks to the
      // bare name.
      if (r.minor == 0) {
        if (r.platform == WindowsVersionRecord::kPlatformNt) return "Microsoft Windows NT 4.0";
        if (r.platform == WindowsVersionRecord::kPlatformWindows) return "Microsoft Windows 95";
      }
      if (r.minor == 10) return "Microsoft Windows 98";
      if (r.minor == 90) return "Microsoft Windows Me";
      return kWindows;
    case 5:
      if (r.minor == 0) return "Microsoft Windows 2000";
      if (r.minor == 1) return "Microsoft Windows XP";
      if (r.minor == 2) {
        if (workstation) return "Microsoft Windows XP Professional";
        // Any non-workstation product type counts as a server here.
        return r.server_r2 == 0 ? "Microsoft Windows Server 2003" : "Microsoft Windows Server 2003 R2";
      }
      return kWindows;
    case 6:
      if (r.minor == 0) return workstation ? "Microsoft Windows Vista" : "Microsoft Windows Server 2008";
      if (r.minor == 1) return workstation ? "Microsoft Windows 7" : "Microsoft Windows Server 2008 R2";
      if (r.minor == 2) return "Microsoft Windows 8";
      if (r.minor == 3) return "Microsoft Windows 8.1";
      // Every 6.x minor above 3 reads as Windows 10.
      return "Microsoft Windows 10";
    default:
      // Majors 0 to 3 give the bare name. For major 7 and up, the build decides: build 22000 gives
      // "Microsoft Windows 11" and build 19045 gives "Microsoft Windows 10".
      if (r.major >= 7) return r.build > 21999 ? "Microsoft Windows 11" : "Microsoft Windows 10";
      return kWindows;
  }
}

// An unlisted type, such as 5 or 16, gives "", and WindowsDisplayName then adds no edition.
std::string ProductEdition(std::uint32_t type) {
  switch (type) {
    case 1: return "Ultimate Edition";
    case 2: return "Home Basic Edition";
    case 3: return "Home Premium Edition";
    case 4:
    case 10: return "Enterprise Edition";
    case 6: return "Business Edition";
    case 7: return "Standard Edition";
    case 8: return "Datacenter Edition";
    case 9: return "Small Business Server";
    case 11: return "Starter Edition";
    case 12: return "Datacenter Edition (core installation)";
    case 13: return "Standard Edition (core installation)";
    case 14: return "Enterprise Edition (core installation)";
    case 15: return "Enterprise Edition for Itanium-based Systems";
    case 17: return "Web Server Edition";
    case 18: return "Cluster Server Edition";
    case 25: return "Small Business Server Premium Edition";
    case 48: return "Professional";
    default: return "";
  }
}

}  // namespace

// The suite masks are compared whole, not bit by bit, as the host always did.
std::string GetOsEditionName(const WindowsVersionRecord& r) {
  // The masks are compared whole: a mask of exactly 2 gives Advanced Server, but 2 with any other
  // bit set gives "".
  if (r.major == 5 && r.minor == 0) return r.suite_mask == 2 ? "Advanced Server" : "";
  if (r.major == 5 && r.minor == 1) {
    if (r.suite_mask == 64) return "Embedded";
    if (r.suite_mask == 512) return "Home Edition";
    return "Professional";
  }
  if (r.major == 5 && r.minor == 2) {
    if (r.server_r2 == 0) {
      switch (r.suite_mask) {
        case 1024: return "Web Edition";
        case 0x4000: return "Compute Cluster Edition";
        case 8192: return "Storage Server";
        case 128: return "Datacenter Edition";
        case 2: return "Enterprise Edition";
        default: return "";
      }
    }
    // An R2 record is told apart only as Storage Server; every other R2 mask gives no edition.
    return r.suite_mask == 8192 ? "Storage Server" : "";
  }
  // Every 6.x record goes through the product info, whatever its minor.
  if (r.major == 6) return ProductEdition(r.product_info);
  return "";
}

std::string WindowsDisplayName(const WindowsVersionRecord& r) {
  std::string name = VersionName(r);
  const std::string edition = GetOsEditionName(r);
  if (!edition.empty()) name += " " + edition;
  // For example, 6.1 workstation, product info 1, build 7601, architecture 9 gives "Microsoft
  // Windows 7 Ultimate Edition build 7601 64-bit".
  name += " build " + std::to_string(r.build);
  // Only architecture 9 adds the mark; every other value adds nothing.
  if (r.processor_architecture == WindowsVersionRecord::kArchitectureX64) name += " 64-bit";
  return name;
}

}  // namespace duvo3
