// Reads the product version from the version resource of a Windows program file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace duvo3 {

struct PeProductVersion {
  std::uint32_t ms = 0;  // major << 16 | minor
  std::uint32_t ls = 0;  // build << 16 | revision
};

// The product version of the fixed version information, or nothing when the file is no PE
// file or has no readable version resource.
std::optional<PeProductVersion> ReadPeProductVersion(const std::string& path);

}  // namespace duvo3
