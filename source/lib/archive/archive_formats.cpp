/*
 * Maps a format name to the library's class id, and lists the names detection tries.
 * FormatClsidByName checks and strips the "CLSID_CFormat" prefix, finds the rest in kFormats, and
 * puts that row's number into the id. FormatNameList adds the prefix to each name of
 * kDetectionOrder, once, in order.
 */
#include "lib/archive/archive_formats.h"

#include <cstdint>
#include <utility>

namespace duvo3 {
namespace {

constexpr const char* kPrefix = "CLSID_CFormat";

struct FormatRow {
  const char* name;  // without the prefix
  std::uint8_t number;
};

constexpr FormatRow kFormats[] = {
    {"Zip", 0x01},      {"BZip2", 0x02},    {"Rar", 0x03},      {"Z", 0x05},        {"Lzh", 0x06},
    {"7z", 0x07},       {"Cab", 0x08},      {"Nsis", 0x09},     {"Lzma", 0x0A},     {"Lzma86", 0x0B},
    {"Xz", 0x0C},       {"Ppmd", 0x0D},     {"TE", 0xCF},       {"UEFIc", 0xD0},    {"UEFIs", 0xD1},
    {"SquashFS", 0xD2}, {"CramFS", 0xD3},   {"APM", 0xD4},      {"Mslz", 0xD5},     {"Flv", 0xD6},
    {"Swf", 0xD7},      {"Swfc", 0xD8},     {"Ntfs", 0xD9},     {"Fat", 0xDA},      {"Mbr", 0xDB},
    {"Vhd", 0xDC},      {"Pe", 0xDD},       {"Elf", 0xDE},      {"Macho", 0xDF},    {"Xar", 0xE1},
    {"Mub", 0xE2},      {"Hfs", 0xE3},      {"Dmg", 0xE4},      {"Compound", 0xE5}, {"Wim", 0xE6},
    {"Iso", 0xE7},      {"Bkf", 0xE8},      {"Chm", 0xE9},      {"Split", 0xEA},    {"Rpm", 0xEB},
    {"Deb", 0xEC},      {"Cpio", 0xED},     {"Tar", 0xEE},      {"GZip", 0xEF},
};
// Ties the table's size to the count the header promises, so adding or removing a row fails to
// compile until both agree.
static_assert(std::size(kFormats) == 44);

// Detection leaves out Cab, Swfc, Bkf and Chm.
constexpr const char* kDetectionOrder[] = {
    "Zip",   "BZip2",  "Rar",  "Z",   "Lzh",  "7z",    "Nsis",  "Lzma",  "Lzma86",   "Xz",
    "Ppmd",  "TE",     "UEFIc", "UEFIs", "SquashFS", "CramFS", "APM", "Mslz", "Flv", "Swf",
    "Ntfs",  "Fat",    "Mbr",  "Vhd", "Pe",   "Elf",   "Macho", "Xar",   "Mub",      "Hfs",
    "Dmg",   "Compound", "Wim", "Iso", "Split", "Rpm", "Deb",   "Cpio",  "Tar",      "GZip",
};
// The header documents 40 detection names; this keeps the list at that count.
static_assert(std::size(kDetectionOrder) == 40);

}  // namespace

std::optional<sz::Guid> FormatClsidByName(const std::string& name) {
  const std::string prefix = kPrefix;
  // A name shorter than the prefix compares unequal here and gives nullopt.
  if (name.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  const std::string rest = name.substr(prefix.size());
  for (const FormatRow& row : kFormats) {
    if (rest == row.name) {
      // "CLSID_CFormat7z" leaves "7z", whose number 0x07 goes into byte 5 of the last eight; all
      // other parts are the same for every format.
      return sz::Guid{0x23170F69u, 0x40C1u, 0x278Au, {0x10, 0x00, 0x00, 0x01, 0x10, row.number, 0x00, 0x00}};
    }
  }
  return std::nullopt;
}

const std::vector<std::string>& FormatNameList() {
  // Built once on first call; a function-local static is initialized only once even under
  // concurrent first calls.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> result;
    for (const char* name : kDetectionOrder) result.push_back(std::string(kPrefix) + name);
    return result;
  }();
  return names;
}

}  // namespace duvo3
