// The operating system's display name on Linux.
#pragma once

#include <string>

namespace duvo3 {

// The value of PRETTY_NAME (else NAME, else "Linux") in an os-release text, unquoted.
std::string OsReleasePrettyName(const std::string& os_release_text);

// PRETTY_NAME + " kernel " + kernel release, without ",". The start-up refuses Windows XP and
// Windows 7 by looking for "XP" and "Microsoft Windows 7" in this name, so such sequences
// are written "Xp" and "Microsoft-Windows" to keep a Linux name from ever matching.
std::string LinuxDisplayName(const std::string& os_release_text, const std::string& kernel_release);

// The name of this machine, from /etc/os-release (or /usr/lib/os-release) and uname.
std::string GetOsDisplayName();

}  // namespace duvo3
