// The pure readers behind the system object's information functions, fed with fixtures.
#include "lib/sysinfo/machine_facts.h"

#include <gtest/gtest.h>

namespace duvo3::testing {
namespace {

TEST(MachineFactsTest, MountInfoKeepsStorageMountsInOrderWithTheirPathsDecoded) {
  // A row is kept only if it has the " - " separator and a kept type. The proc and cgroup2 rows
  // are dropped, as are the broken line and the row with no separator, which leaves four rows in
  // file order.
  const char* text =
      "22 1 0:21 / /proc rw,nosuid shared:5 - proc proc rw\n"
      "26 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      "27 26 0:25 / /dev/shm rw shared:3 master:1 - tmpfs tmpfs rw\n"
      "28 26 0:26 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"
      "29 26 8:17 / /media/My\\040Disk rw - vfat /dev/sdb1 rw\n"
      "30 26 0:40 / /mnt/share rw - nfs4 server:/export rw\n"
      "broken line\n"
      "31 26 0:41 / /run/user/1000 rw\n";
  const std::vector<MountEntry> mounts = ParseMountInfo(text);
  ASSERT_EQ(mounts.size(), 4u);
  EXPECT_EQ(mounts[0].mountPoint, "/");
  EXPECT_EQ(mounts[0].fsType, "ext4");
  EXPECT_EQ(mounts[0].source, "/dev/sda1");
  EXPECT_EQ(mounts[1].mountPoint, "/dev/shm");
  EXPECT_EQ(mounts[1].fsType, "tmpfs");
  // The octal escape \040 in the mount point is decoded to a space.
  EXPECT_EQ(mounts[2].mountPoint, "/media/My Disk");
  EXPECT_EQ(mounts[3].fsType, "nfs4");
  EXPECT_EQ(mounts[3].source, "server:/export");
}

// Expected codes as the map gives them: tmpfs gives 6 whether or not the mount is removable,
// network types give 4, optical types 5, removable vfat 2, and local disk types, overlay included,
// 3.
TEST(MachineFactsTest, FileSystemsMapOntoWindowsDriveTypes) {
  struct Case {
    const char* fsType;
    bool removable;
    std::uint32_t type;
  } cases[] = {
      {"tmpfs", false, 6},  {"tmpfs", true, 6},      {"nfs", false, 4},   {"cifs", false, 4},
      {"fuse.sshfs", false, 4}, {"iso9660", true, 5}, {"udf", false, 5},  {"vfat", true, 2},
      {"ext4", false, 3},   {"btrfs", false, 3},     {"overlay", false, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fsType);
    EXPECT_EQ(DriveTypeOf(c.fsType, c.removable), c.type);
  }
}

TEST(MachineFactsTest, MeminfoBecomesTheWindowsRecordWithLoadAndCommitLimit) {
  const char* text =
      "MemTotal:        8000000 kB\n"
      "MemFree:         1000000 kB\n"
      "MemAvailable:    2000000 kB\n"
      "Buffers:          100000 kB\n"
      "Cached:           500000 kB\n"
      "SwapTotal:       1000000 kB\n"
      "SwapFree:         400000 kB\n";
  MemoryFacts facts = ParseMeminfo(text);
  // kB figures are multiplied by 1024.
  EXPECT_EQ(facts.total, 8000000ull * 1024);
  EXPECT_EQ(facts.available, 2000000ull * 1024);
  // These two figures are not in meminfo text, so the test sets them by hand.
  facts.addressSpace = 1000;
  facts.processVirtual = 300;
  const MemoryStatus status = ToMemoryStatus(facts);
  EXPECT_EQ(status.dwLength, 64u);
  // Load is the used share of the total: (8000000 - 2000000) / 8000000 = 75 percent.
  EXPECT_EQ(status.dwMemoryLoad, 75u);
  EXPECT_EQ(status.ullTotalPhys, 8000000ull * 1024);
  EXPECT_EQ(status.ullAvailPhys, 2000000ull * 1024);
  // The page file adds swap to physical memory: total 8000000 + 1000000 kB, available 2000000 +
  // 400000 kB.
  EXPECT_EQ(status.ullTotalPageFile, 9000000ull * 1024);
  EXPECT_EQ(status.ullAvailPageFile, 2400000ull * 1024);
  EXPECT_EQ(status.ullTotalVirtual, 1000u);
  // Available virtual memory is address space minus process virtual: 1000 - 300 = 700.
  EXPECT_EQ(status.ullAvailVirtual, 700u);
  EXPECT_EQ(status.ullAvailExtendedVirtual, 0u);

  // An old kernel without MemAvailable: free memory plus buffers and cache.
  EXPECT_EQ(ParseMeminfo("MemTotal: 100 kB\nMemFree: 10 kB\nBuffers: 5 kB\nCached: 20 kB\n").available,
            35ull * 1024);
  // Nothing readable: an empty record that still claims its length and no load.
  const MemoryStatus empty = ToMemoryStatus(ParseMeminfo(""));
  // With a zero total the load stays 0.
  EXPECT_EQ(empty.dwLength, 64u);
  EXPECT_EQ(empty.dwMemoryLoad, 0u);
}

TEST(MachineFactsTest, EnvironmentKeepsWholeValuesAndFirstNames) {
  // Each entry splits at the first '=' after its first character, so "=C:=C:\work" names C:. A
  // value keeps any later '=', an entry with none gets an empty value, and a repeated name keeps
  // its first value.
  const std::map<std::string, std::string> variables = ParseEnvironment(
      {"PATH=/usr/bin:/bin", "OPTS=a=1,b=2", "EMPTY=", "=C:=C:\\work", "NOVALUE", "PATH=/second"});
  const std::map<std::string, std::string> expected = {
      {"PATH", "/usr/bin:/bin"}, {"OPTS", "a=1,b=2"}, {"EMPTY", ""},
      {"C:", "C:\\work"},        {"NOVALUE", ""}};
  EXPECT_EQ(variables, expected);
}

TEST(MachineFactsTest, HardwareAndProcessorTextsAreUpperCaseHex) {
  const unsigned char mac[] = {0x00, 0x1a, 0x2b, 0xc3, 0xd4, 0xef};
  // Bytes are joined by hyphens in upper-case hex, and the count limits how many bytes are used.
  EXPECT_EQ(FormatMacAddress(mac, 6), "00-1A-2B-C3-D4-EF");
  EXPECT_EQ(FormatMacAddress(mac, 1), "00");
  EXPECT_EQ(FormatMacAddress(mac, 0), "");
  // Each 32-bit argument becomes eight hex digits, the first argument first.
  EXPECT_EQ(FormatCpuId(0xbfebfbffu, 0x000906eau), "BFEBFBFF000906EA");
  EXPECT_EQ(FormatCpuId(0, 1), "0000000000000001");
  // This machine's own answer has the same shape.
  const std::string id = GetCpuIdText();
  // This machine's id has the same shape: 16 upper-case hex digits.
  EXPECT_EQ(id.size(), 16u);
  EXPECT_EQ(id.find_first_not_of("0123456789ABCDEF"), std::string::npos);
  // An empty address, or one that has no entry on this machine, gives an empty string.
  EXPECT_EQ(GetMacByIp(""), "");
  EXPECT_EQ(GetMacByIp("192.0.2.254"), "");
}

}  // namespace
}  // namespace duvo3::testing
