// Windows file times and attributes, as the archive formats store them, and their local forms.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

#include <cstdint>

#include "lib/archive/seven_zip_interfaces.h"

namespace duvo3 {

inline constexpr std::uint32_t kAttributeReadOnly = 0x01;
inline constexpr std::uint32_t kAttributeDirectory = 0x10;
inline constexpr std::uint32_t kAttributeArchive = 0x20;
// Set when the high 16 bits hold the Unix mode, as this platform's archivers write it.
inline constexpr std::uint32_t kAttributeUnixExtension = 0x8000;

sz::FileTime TimespecToFileTime(const struct timespec& time);
struct timespec FileTimeToTimespec(const sz::FileTime& time);

// The attributes of a file or folder for an archive: the folder bit, the read-only bit and the
// Unix mode in the high bits.
std::uint32_t AttributesFromStat(const struct stat& info);

// The permission bits to give an extracted file or folder. Set-id and sticky bits from an
// archive are never applied; a folder always stays usable by its owner, so that the rest of the
// extraction can write into it. Attributes without a Unix mode only take away the write bits
// of `current` when they say read-only.
mode_t ModeFromAttributes(std::uint32_t attributes, bool is_dir, mode_t current);

}  // namespace duvo3
