// Facts about the machine that scripts ask for at the time of the call: network adapters,
// environment, mounted file systems ("drives"), memory and the processor.
//
// The records keep the layout and meaning of their Windows counterparts, so scripts written
// for them read the same members; the readers below fill them from Linux sources. Each
// reader has a pure part (text in, record out) that the tests feed with fixtures.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace duvo3 {

// ---- Drives ----

// Windows' drive types, which scripts compare against.
enum DriveType : std::uint32_t {
  kDriveUnknown = 0,
  kDriveNoRootDir = 1,
  kDriveRemovable = 2,
  kDriveFixed = 3,
  kDriveRemote = 4,
  kDriveCdRom = 5,
  kDriveRamDisk = 6,
};

// One mounted file system stands for one drive; its mount point stands for the letter.
struct DriveInfo {
  std::uint64_t totalBytes = 0;
  std::uint64_t freeBytes = 0;       // free in total
  std::uint64_t availableBytes = 0;  // free to the calling user
  std::uint32_t type = kDriveUnknown;
  std::string letter;                // the mount point
};

// One line of /proc/self/mountinfo.
struct MountEntry {
  std::string mountPoint;  // octal escapes decoded
  std::string fsType;
  std::string source;
};

// The lines of a mountinfo text that a user would call drives, in their order: kernel and
// bookkeeping file systems (proc, sysfs, cgroups, ...) are left out; malformed lines too.
std::vector<MountEntry> ParseMountInfo(std::string_view text);

// The drive type of a file system: RAM disks for tmpfs, network file systems remote,
// iso9660/udf CD-ROM, a removable device removable, everything else fixed.
std::uint32_t DriveTypeOf(const std::string& fsType, bool removableDevice);

// Every drive, or (for a non-empty mount point) the one mounted there; sizes all ones when
// the file system cannot be asked.
std::vector<DriveInfo> ListDrives(const std::string& mountPoint = {});

// ---- Memory ----

// Windows' memory status record; the members keep their meaning there (the "page file" is
// the commit limit: memory plus swap).
struct MemoryStatus {
  std::uint32_t dwLength = 64;
  std::uint32_t dwMemoryLoad = 0;  // percent of physical memory in use
  std::uint64_t ullTotalPhys = 0;
  std::uint64_t ullAvailPhys = 0;
  std::uint64_t ullTotalPageFile = 0;
  std::uint64_t ullAvailPageFile = 0;
  std::uint64_t ullTotalVirtual = 0;  // the process's user address space
  std::uint64_t ullAvailVirtual = 0;
  std::uint64_t ullAvailExtendedVirtual = 0;  // always 0
};

// What the record is made from, in bytes.
struct MemoryFacts {
  std::uint64_t total = 0;
  std::uint64_t available = 0;
  std::uint64_t swapTotal = 0;
  std::uint64_t swapFree = 0;
  std::uint64_t addressSpace = 0;  // the process's user address space
  std::uint64_t processVirtual = 0;  // what of it the process uses
};

// The totals of a /proc/meminfo text (kB values); a missing MemAvailable falls back to
// MemFree + Buffers + Cached.
MemoryFacts ParseMeminfo(std::string_view text);
MemoryStatus ToMemoryStatus(const MemoryFacts& facts);
MemoryStatus GetMemoryStatus();

// ---- Environment ----

// Name and value of each "NAME=value" entry, keyed by name: the first "=" ends the name and
// the value is all the rest (a "=" inside it included); a leading "=" is dropped first; a name
// met again keeps its first value.
std::map<std::string, std::string> ParseEnvironment(const std::vector<std::string>& entries);
std::map<std::string, std::string> GetEnvironmentMap();

// ---- Network adapters ----

// The hardware address as upper-case hexadecimal bytes joined by "-".
std::string FormatMacAddress(const unsigned char* bytes, std::size_t length);
// The hardware addresses of the adapters that hold the IPv4 address, one after the other in
// adapter order, at most 31 characters; "" for the empty address or when none holds it.
std::string GetMacByIp(const std::string& address);

// ---- Processor ----

// EDX then EAX of CPUID leaf 1, as sixteen upper-case hexadecimal digits.
std::string FormatCpuId(std::uint32_t edx, std::uint32_t eax);
std::string GetCpuIdText();
// The time-stamp counter's rate over about 100 ms, divided by 100000; 0 when it cannot be had.
double MeasureCpuSpeed();

}  // namespace duvo3
