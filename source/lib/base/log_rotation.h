// Moving an oversized log aside; what the start-up moves aside is never deleted.
#pragma once

#include <cstdint>
#include <string>

namespace duvo3 {

inline constexpr std::int64_t kHostLogSizeLimit = 3145728;

// The path with its last four characters (".log") replaced by "-" + millis + ".log".
std::string RotatedLogPath(const std::string& path, std::uint64_t millis);

// Renames the file to RotatedLogPath when it exists and is bigger than the limit; true when
// it was renamed. A failed rename leaves the log where it is.
bool RotateLogIfOver(const std::string& path, std::int64_t limit, std::uint64_t millis);

}  // namespace duvo3
