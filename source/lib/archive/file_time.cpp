/*
 * Converts between timespec and the 64-bit count of 100-nanosecond ticks since 1601, which is
 * split into low and high 32-bit halves, and between stat modes and the attribute word.
 */
#include "lib/archive/file_time.h"

namespace duvo3 {
namespace {

// 100-nanosecond intervals between 1601-01-01 and 1970-01-01.
constexpr std::int64_t kEpochDifference = 116444736000000000LL;

}  // namespace

sz::FileTime TimespecToFileTime(const struct timespec& time) {
  // The Unix epoch maps to exactly kEpochDifference ticks; a time before 1601 is clamped to 0.
  std::int64_t ticks = static_cast<std::int64_t>(time.tv_sec) * 10000000LL + time.tv_nsec / 100 + kEpochDifference;
  if (ticks < 0) ticks = 0;
  std::uint64_t value = static_cast<std::uint64_t>(ticks);
  return sz::FileTime{static_cast<std::uint32_t>(value & 0xFFFFFFFFu), static_cast<std::uint32_t>(value >> 32)};
}

struct timespec FileTimeToTimespec(const sz::FileTime& time) {
  std::int64_t ticks =
      static_cast<std::int64_t>((static_cast<std::uint64_t>(time.high) << 32) | time.low) - kEpochDifference;
  struct timespec result;
  std::int64_t seconds = ticks / 10000000LL;
  std::int64_t rest = ticks % 10000000LL;
  // Division truncates toward zero, so a time before 1970 leaves a negative remainder. For
  // example, ticks -5 give seconds 0 and rest -5, which is corrected to seconds -1 and rest
  // 9999995, so tv_nsec is 999999500.
  if (rest < 0) {
    rest += 10000000LL;
    --seconds;
  }
  result.tv_sec = static_cast<time_t>(seconds);
  result.tv_nsec = static_cast<long>(rest * 100);
  return result;
}

std::uint32_t AttributesFromStat(const struct stat& info) {
  std::uint32_t attributes = S_ISDIR(info.st_mode) ? kAttributeDirectory : kAttributeArchive;
  if ((info.st_mode & S_IWUSR) == 0) attributes |= kAttributeReadOnly;
  // A regular file of mode 0100644 (0x81A4) gives 0x81A40000 | 0x8000 | 0x20 = 0x81A48020.
  attributes |= kAttributeUnixExtension | (static_cast<std::uint32_t>(info.st_mode & 0xFFFF) << 16);
  return attributes;
}

mode_t ModeFromAttributes(std::uint32_t attributes, bool is_dir, mode_t current) {
  mode_t mode;
  if (attributes & kAttributeUnixExtension) {
    mode = static_cast<mode_t>((attributes >> 16) & 0777);
  } else {
    mode = current & 0777;
    if (attributes & kAttributeReadOnly) mode &= ~static_cast<mode_t>(0222);
  }
  // This is applied after either branch, so even a mode of 0 from the archive becomes 0700 for a
  // folder.
  if (is_dir) mode |= 0700;
  return mode;
}

}  // namespace duvo3
