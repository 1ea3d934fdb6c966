/*
 * Gathers machine facts from Linux kernel interfaces and shapes them after Windows-style records.
 * Drives come from /proc/self/mountinfo and statvfs, and memory from /proc/meminfo and
 * /proc/self/status. The environment, MAC addresses found by IPv4 address, a CPUID reading and a
 * time-stamp-counter rate complete the set. Each text source has a parse function that takes the
 * text (ParseMountInfo, ParseMeminfo, ParseEnvironment) and a getter that reads the file and
 * passes it on, so parsing can run on any text. The only state that lasts between calls is the two
 * constant file-system sets.
 */
#include "lib/sysinfo/machine_facts.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/statvfs.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#endif

#include <cstdio>
#include <ctime>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "lib/base/text.h"

extern char** environ;

namespace duvo3 {

namespace {

// A file that cannot be opened or read gives an empty text, which callers treat as absent.
std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Only spaces separate fields, and runs of them collapse: "a  b " gives "a" and "b".
std::vector<std::string_view> SplitOnSpaces(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && line[at] == ' ') ++at;
    std::size_t end = line.find(' ', at);
    if (end == std::string_view::npos) end = line.size();
    if (end > at) fields.push_back(line.substr(at, end - at));
    at = end;
  }
  return fields;
}

// mountinfo writes space, tab, newline and backslash in paths as "\" and three octal digits.
std::string DecodeOctalEscapes(std::string_view field) {
  std::string text;
  for (std::size_t i = 0; i < field.size(); ++i) {
    // The i + 3 < size test guarantees three characters after the backslash: "my\040disk" gives
    // "my disk". A backslash not followed by three octal digits is kept as it is.
    if (field[i] == '\\' && i + 3 < field.size()) {
      const std::string_view digits = field.substr(i + 1, 3);
      if (digits.size() == 3 && digits.find_first_not_of("01234567") == std::string_view::npos) {
        text += static_cast<char>(std::stoi(std::string(digits), nullptr, 8));
        i += 3;
        continue;
      }
    }
    text += field[i];
  }
  return text;
}

// File systems of the kernel's own bookkeeping: nobody stores files on them.
bool IsPseudoFileSystem(const std::string& fsType) {
  // tmpfs is not in this set, so it stays in the listing and DriveTypeOf reports it as a RAM disk.
  static const std::set<std::string> pseudo = {
      "proc",      "sysfs",     "cgroup",     "cgroup2",  "devpts",     "mqueue",
      "debugfs",   "tracefs",   "securityfs", "pstore",   "bpf",        "configfs",
      "fusectl",   "hugetlbfs", "autofs",     "binfmt_misc", "efivarfs", "nsfs",
      "rpc_pipefs", "selinuxfs", "ramfs",     "devtmpfs"};
  return pseudo.count(fsType) != 0;
}

bool IsNetworkFileSystem(const std::string& fsType) {
  static const std::set<std::string> network = {
      "nfs", "nfs4", "cifs", "smb3", "smbfs", "9p", "ceph", "glusterfs", "afs",
      "fuse.sshfs", "fuse.davfs", "fuse.rclone", "fuse.glusterfs", "fuse.ceph", "ncpfs"};
  return network.count(fsType) != 0;
}

// A block device's "removable" flag, which partitions take from their disk.
bool IsRemovableDevice(const std::string& source) {
  // Only /dev/ sources have a block device to ask. "/dev/sda1" is looked up as sda1, first in its
  // own folder and then through ".." in its disk's folder.
  if (source.rfind("/dev/", 0) != 0) return false;
  const std::string name = source.substr(source.rfind('/') + 1);
  const std::string block = "/sys/class/block/" + name;
  for (const std::string& flag : {block + "/removable", block + "/../removable"}) {
    const std::string text = ReadWholeFile(flag);
    // The first flag file that reads non-empty decides, with "1" meaning removable.
    if (!text.empty()) return text[0] == '1';
  }
  return false;
}

DriveInfo MakeDrive(const MountEntry& mount) {
  DriveInfo drive;
  drive.letter = mount.mountPoint;
  drive.type = DriveTypeOf(mount.fsType, IsRemovableDevice(mount.source));
  struct statvfs sizes {};
  if (::statvfs(mount.mountPoint.c_str(), &sizes) == 0) {
    // Counts are in fragment units. Free includes blocks reserved for the superuser, while
    // available is only what an unprivileged user may take.
    drive.totalBytes = static_cast<std::uint64_t>(sizes.f_blocks) * sizes.f_frsize;
    drive.freeBytes = static_cast<std::uint64_t>(sizes.f_bfree) * sizes.f_frsize;
    drive.availableBytes = static_cast<std::uint64_t>(sizes.f_bavail) * sizes.f_frsize;
  } else {
    // A mount point that statvfs cannot query reports every size as the largest 64-bit value.
    drive.totalBytes = drive.freeBytes = drive.availableBytes = ~std::uint64_t{0};
  }
  return drive;
}

std::uint64_t KilobytesField(std::string_view text, std::string_view name, bool* found = nullptr) {
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(at, end - at);
    // The name must be followed directly by ":", so "SwapFree" does not match a line beginning
    // "SwapFreeX:". Only the first matching line counts.
    if (line.size() > name.size() && line.substr(0, name.size()) == name && line[name.size()] == ':') {
      if (found) *found = true;
      // strtoull skips the padding and stops at " kB": "MemTotal:  16384 kB" gives 16777216 bytes.
      return std::strtoull(std::string(line.substr(name.size() + 1)).c_str(), nullptr, 10) * 1024;
    }
    at = end + 1;
  }
  if (found) *found = false;
  return 0;
}

}  // namespace

std::vector<MountEntry> ParseMountInfo(std::string_view text) {
  std::vector<MountEntry> mounts;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    const std::vector<std::string_view> fields = SplitOnSpaces(text.substr(at, end - at));
    at = end + 1;
    // id parent major:minor root mount-point options [optional...] - type source super-options
    std::size_t separator = 6;
    while (separator < fields.size() && fields[separator] != "-") ++separator;
    // A line needs the mount point (field 4) and two fields after "-". The "-" is searched for
    // from field 6 on, because optional tags sit in between. Short lines, including an empty last
    // line, are skipped.
    if (fields.size() < 5 || separator + 2 >= fields.size()) continue;
    MountEntry mount{DecodeOctalEscapes(fields[4]), std::string(fields[separator + 1]),
                     DecodeOctalEscapes(fields[separator + 2])};
    // Kernel bookkeeping mounts are dropped here, so no caller of ParseMountInfo sees them.
    if (IsPseudoFileSystem(mount.fsType)) continue;
    mounts.push_back(std::move(mount));
  }
  return mounts;
}

std::uint32_t DriveTypeOf(const std::string& fsType, bool removableDevice) {
  // The order of these checks decides the type. An iso9660 image on a removable stick is reported
  // as a CD-ROM, and only types not caught by an earlier check are sorted by the removable flag.
  if (fsType == "tmpfs") return kDriveRamDisk;
  if (IsNetworkFileSystem(fsType)) return kDriveRemote;
  if (fsType == "iso9660" || fsType == "udf") return kDriveCdRom;
  if (removableDevice) return kDriveRemovable;
  return kDriveFixed;
}

std::vector<DriveInfo> ListDrives(const std::string& mountPoint) {
  std::vector<DriveInfo> drives;
  for (const MountEntry& mount : ParseMountInfo(ReadWholeFile("/proc/self/mountinfo"))) {
    // An empty mount point lists every drive. Otherwise only exact matches are kept, and there can
    // be more than one if mounts are stacked on the same point.
    if (!mountPoint.empty() && mount.mountPoint != mountPoint) continue;
    drives.push_back(MakeDrive(mount));
  }
  return drives;
}

MemoryFacts ParseMeminfo(std::string_view text) {
  MemoryFacts facts;
  facts.total = KilobytesField(text, "MemTotal");
  bool hasAvailable = false;
  facts.available = KilobytesField(text, "MemAvailable", &hasAvailable);
  // Without a MemAvailable line, the sum of MemFree, Buffers and Cached stands in for it.
  if (!hasAvailable) {
    facts.available = KilobytesField(text, "MemFree") + KilobytesField(text, "Buffers") +
                      KilobytesField(text, "Cached");
  }
  facts.swapTotal = KilobytesField(text, "SwapTotal");
  facts.swapFree = KilobytesField(text, "SwapFree");
  return facts;
}

MemoryStatus ToMemoryStatus(const MemoryFacts& facts) {
  MemoryStatus status;
  status.ullTotalPhys = facts.total;
  // Available memory is clamped to the total so the unsigned subtraction cannot wrap. A total of 8
  // GiB with 2 GiB available gives a load of 75; the percentage is truncated, and a zero total
  // leaves the load at its default.
  status.ullAvailPhys = std::min(facts.available, facts.total);
  if (facts.total > 0) {
    status.dwMemoryLoad =
        static_cast<std::uint32_t>((facts.total - status.ullAvailPhys) * 100 / facts.total);
  }
  // The page-file pair counts physical memory plus swap, with free swap clamped to total swap.
  status.ullTotalPageFile = facts.total + facts.swapTotal;
  status.ullAvailPageFile = status.ullAvailPhys + std::min(facts.swapFree, facts.swapTotal);
  status.ullTotalVirtual = facts.addressSpace;
  // Virtual space left is the address-space size minus the process's VmSize, floored at zero.
  status.ullAvailVirtual =
      facts.addressSpace > facts.processVirtual ? facts.addressSpace - facts.processVirtual : 0;
  return status;
}

MemoryStatus GetMemoryStatus() {
  MemoryFacts facts = ParseMeminfo(ReadWholeFile("/proc/meminfo"));
  // The user half of the address space: 47 bits on x86-64 as on Windows' 64-bit processes.
  facts.addressSpace = sizeof(void*) == 8 ? (std::uint64_t{1} << 47) : (std::uint64_t{1} << 31);
  // VmSize is written in kilobytes, and KilobytesField turns it into bytes.
  facts.processVirtual = KilobytesField(ReadWholeFile("/proc/self/status"), "VmSize");
  return ToMemoryStatus(facts);
}

std::map<std::string, std::string> ParseEnvironment(const std::vector<std::string>& entries) {
  std::map<std::string, std::string> variables;
  for (const std::string& whole : entries) {
    // Windows keeps per-drive folders as "=C:=folder"; such an entry is the variable "C:".
    const std::string entry = !whole.empty() && whole[0] == '=' ? whole.substr(1) : whole;
    // Only the leading "=" is dropped, so "=C:=C:\x" becomes key "C:" with value "C:\x".
    const std::size_t equals = entry.find('=');
    if (equals == std::string::npos) {
      // An entry without "=" becomes a variable with an empty value.
      variables.emplace(entry, std::string());
      continue;
    }
    // emplace keeps the first of any duplicate names. Only values pass through NormalizeUtf8.
    variables.emplace(entry.substr(0, equals), NormalizeUtf8(entry.substr(equals + 1)));
  }
  return variables;
}

std::map<std::string, std::string> GetEnvironmentMap() {
  std::vector<std::string> entries;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) entries.emplace_back(*entry);
  return ParseEnvironment(entries);
}

std::string FormatMacAddress(const unsigned char* bytes, std::size_t length) {
  std::string text;
  char pair[4];
  for (std::size_t i = 0; i < length; ++i) {
    // Bytes print as uppercase pairs joined by "-": 00 1A 2B gives "00-1A-2B". Four characters
    // hold "XX-" and its terminator.
    std::snprintf(pair, sizeof pair, i + 1 < length ? "%02X-" : "%02X", bytes[i]);
    text += pair;
  }
  return text;
}

std::string GetMacByIp(const std::string& address) {
  if (address.empty()) return {};
  struct ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return {};
  std::set<std::string> holders;
  for (const struct ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    // Only IPv4 addresses are compared, as inet_ntop's dotted text against the argument, so the
    // same address spelled any other way matches nothing.
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
    char text[INET_ADDRSTRLEN] = {};
    const auto* in = reinterpret_cast<const struct sockaddr_in*>(entry->ifa_addr);
    if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) != nullptr && address == text) {
      holders.insert(entry->ifa_name);
    }
  }
  std::string macs;
  // The link-layer entries come once per adapter, in adapter order.
  for (const struct ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_PACKET) continue;
    // Each adapter holding the address adds its MAC, with no separator between adapters.
    if (holders.count(entry->ifa_name) == 0) continue;
    const auto* link = reinterpret_cast<const struct sockaddr_ll*>(entry->ifa_addr);
    macs += FormatMacAddress(link->sll_addr, std::min<std::size_t>(link->sll_halen, sizeof link->sll_addr));
  }
  ::freeifaddrs(list);
  // One 6-byte MAC takes 17 characters, so two adapters give 34 characters, cut here to 31.
  return macs.substr(0, 31);
}

std::string FormatCpuId(std::uint32_t edx, std::uint32_t eax) {
  char text[17];
  // Sixteen uppercase hex digits with edx first: edx 1 and eax 2 give "0000000100000002".
  std::snprintf(text, sizeof text, "%08X%08X", edx, eax);
  return text;
}

std::string GetCpuIdText() {
  unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
#if defined(__x86_64__) || defined(__i386__)
  // Leaf 1 is queried. Where it is unavailable, or on a non-x86 build, the registers stay 0 and
  // the text is all zeros.
  __get_cpuid(1, &eax, &ebx, &ecx, &edx);
#endif
  return FormatCpuId(edx, eax);
}

double MeasureCpuSpeed() {
#if defined(__x86_64__) || defined(__i386__)
  const auto nanoseconds = [] {
    struct timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
  };
  // Each end reads the clock and then the counter, in the same order, so the two intervals line
  // up.
  const std::int64_t c0 = nanoseconds();
  const std::uint64_t t0 = __rdtsc();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const std::int64_t c1 = nanoseconds();
  const std::uint64_t t1 = __rdtsc();
  // A clock that did not advance returns 0 instead of dividing by zero.
  if (c1 <= c0) return 0;
  // Wide arithmetic: the product of ticks and the 1 GHz clock does not fit 64 bits for long.
  const __int128 perSecond = static_cast<__int128>(t1 - t0) * 1000000000 / (c1 - c0);
  // The result is ticks per second divided by 100000, so a counter running at 3 GHz gives 30000.
  return static_cast<double>(perSecond) / 100000.0;
#else
  return 0;
#endif
}

}  // namespace duvo3
