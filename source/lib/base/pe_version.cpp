/*
 * Reads a whole file into memory and follows the Windows executable layout to the product version
 * in its version resource. ByteView bounds every little-endian read, so a short or inconsistent
 * file yields nothing instead of a read outside the bytes. RvaToOffset maps addresses through the
 * section table to file offsets. FindEntry picks one entry at each of the three resource directory
 * levels. Any missing or out-of-range field ends the search with nothing.
 */
#include "lib/base/pe_version.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "lib/base/files.h"

namespace duvo3 {

namespace {

constexpr std::uint32_t kResourceTypeVersion = 16;
constexpr std::uint32_t kFixedInfoSignature = 0xFEEF04BD;
constexpr int kResourceDirectoryIndex = 2;
constexpr std::size_t kMaxFileSize = 256u * 1024 * 1024;

// Bounds-checked little-endian view of the file's bytes: every read outside the file fails.
class ByteView {
 public:
  explicit ByteView(std::vector<unsigned char> bytes) : bytes_(std::move(bytes)) {}

  bool Has(std::size_t offset, std::size_t count) const {
    // Comparing count with size - offset, after offset <= size, keeps a huge offset or count from
    // wrapping a sum; e.g. size 10, offset 8, count 4 gives 4 <= 2, false.
    return offset <= bytes_.size() && count <= bytes_.size() - offset;
  }
  std::optional<std::uint32_t> U16(std::size_t offset) const {
    if (!Has(offset, 2)) return std::nullopt;
    return static_cast<std::uint32_t>(bytes_[offset] | (bytes_[offset + 1] << 8));
  }
  std::optional<std::uint32_t> U32(std::size_t offset) const {
    if (!Has(offset, 4)) return std::nullopt;
    return static_cast<std::uint32_t>(bytes_[offset]) |
           (static_cast<std::uint32_t>(bytes_[offset + 1]) << 8) |
           (static_cast<std::uint32_t>(bytes_[offset + 2]) << 16) |
           (static_cast<std::uint32_t>(bytes_[offset + 3]) << 24);
  }

 private:
  std::vector<unsigned char> bytes_;
};

struct Section {
  std::uint32_t virtual_address;
  std::uint32_t virtual_size;
  std::uint32_t raw_offset;
  std::uint32_t raw_size;
};

std::optional<std::size_t> RvaToOffset(const std::vector<Section>& sections, std::uint32_t rva) {
  for (const Section& s : sections) {
    // Only the file-backed part of a section maps to an offset. E.g. virtual address 0x1000,
    // virtual size 0x400, raw size 0x200, rva 0x1300: delta 0x300 is inside the span but not below
    // 0x200, so nothing.
    std::uint32_t span = s.virtual_size > s.raw_size ? s.virtual_size : s.raw_size;
    if (rva >= s.virtual_address && rva - s.virtual_address < span) {
      std::uint32_t delta = rva - s.virtual_address;
      if (delta >= s.raw_size) return std::nullopt;
      return static_cast<std::size_t>(s.raw_offset) + delta;
    }
  }
  return std::nullopt;
}

// The directory entry with `id` (or the first entry when id is 0), as its OffsetToData field.
std::optional<std::uint32_t> FindEntry(const ByteView& file, std::size_t dir, std::uint32_t id) {
  // The named and numbered entry counts sit at 12 and 14 of the directory header; entries of eight
  // bytes each follow at 16.
  auto named = file.U16(dir + 12);
  auto ids = file.U16(dir + 14);
  if (!named || !ids) return std::nullopt;
  std::size_t count = *named + *ids;
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t entry = dir + 16 + 8 * i;
    auto name = file.U32(entry);
    auto data = file.U32(entry + 4);
    if (!name || !data) return std::nullopt;
    // Id 0 takes the first entry, named or not; otherwise only an entry whose name field has its
    // top bit clear can match.
    if (id == 0 || (!(*name & 0x80000000u) && *name == id)) return data;
  }
  return std::nullopt;
}

}  // namespace

std::optional<PeProductVersion> ReadPeProductVersion(const std::string& path) {
  StdioFile in(OpenRegularStream(path, "rb"));
  if (!in) return std::nullopt;
  std::vector<unsigned char> bytes;
  char chunk[65536];
  std::size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, in.get())) > 0) {
    bytes.insert(bytes.end(), chunk, chunk + got);
    // Checked after each chunk, so at most one chunk beyond the limit is held before the file is
    // refused.
    if (bytes.size() > kMaxFileSize) return std::nullopt;
  }
  ByteView file(std::move(bytes));

  if (file.U16(0) != 0x5A4Du) return std::nullopt;  // "MZ"
  auto pe = file.U32(0x3C);
  if (!pe || file.U32(*pe) != 0x00004550u) return std::nullopt;  // "PE\0\0"
  // The COFF header follows the four-byte signature; the optional header starts 20 bytes into it.
  std::size_t coff = *pe + 4;
  auto section_count = file.U16(coff + 2);
  auto optional_size = file.U16(coff + 16);
  if (!section_count || !optional_size) return std::nullopt;
  std::size_t optional = coff + 20;
  auto magic = file.U16(optional);
  if (!magic) return std::nullopt;
  std::size_t dirs;
  std::size_t dir_count_at;
  // The two accepted header forms differ in where the directory count and the directories lie (92
  // and 96 versus 108 and 112 bytes in).
  if (*magic == 0x10B) {
    dirs = optional + 96;
    dir_count_at = optional + 92;
  } else if (*magic == 0x20B) {
    dirs = optional + 112;
    dir_count_at = optional + 108;
  } else {
    return std::nullopt;
  }
  auto dir_count = file.U32(dir_count_at);
  if (!dir_count || *dir_count <= kResourceDirectoryIndex) return std::nullopt;
  // Directory entries are eight bytes, address then size, so the resource entry sits at dirs + 16.
  auto resource_rva = file.U32(dirs + 8 * kResourceDirectoryIndex);
  if (!resource_rva || *resource_rva == 0) return std::nullopt;

  std::vector<Section> sections;
  // The section table follows the optional header by its declared size; each entry is 40 bytes.
  std::size_t table = optional + *optional_size;
  for (std::size_t i = 0; i < *section_count; ++i) {
    std::size_t s = table + 40 * i;
    auto vsize = file.U32(s + 8), vaddr = file.U32(s + 12);
    auto rsize = file.U32(s + 16), roff = file.U32(s + 20);
    if (!vsize || !vaddr || !rsize || !roff) return std::nullopt;
    sections.push_back({*vaddr, *vsize, *roff, *rsize});
  }
  auto root = RvaToOffset(sections, *resource_rva);
  if (!root) return std::nullopt;

  // Three levels: type (RT_VERSION), name (the first), language (the first).
  auto by_type = FindEntry(file, *root, kResourceTypeVersion);
  // Type and name entries must point to a further directory (top bit set, low 31 bits an offset
  // from the root); the language entry must point to a data entry.
  if (!by_type || !(*by_type & 0x80000000u)) return std::nullopt;
  auto by_name = FindEntry(file, *root + (*by_type & 0x7FFFFFFFu), 0);
  if (!by_name || !(*by_name & 0x80000000u)) return std::nullopt;
  auto by_lang = FindEntry(file, *root + (*by_name & 0x7FFFFFFFu), 0);
  if (!by_lang || (*by_lang & 0x80000000u)) return std::nullopt;
  // The data entry's address is mapped again through the sections, not taken from the root.
  std::size_t data_entry = *root + *by_lang;
  auto data_rva = file.U32(data_entry);
  auto data_size = file.U32(data_entry + 4);
  if (!data_rva || !data_size) return std::nullopt;
  auto data = RvaToOffset(sections, *data_rva);
  if (!data || !file.Has(*data, *data_size)) return std::nullopt;

  // VS_VERSIONINFO: three words, the key L"VS_VERSION_INFO\0", padding to 32 bits, then the
  // fixed part when its length (wValueLength) is not zero.
  auto value_length = file.U16(*data + 2);
  if (!value_length || *value_length < 52) return std::nullopt;
  // Three words (6 bytes) and a 16-character UTF-16 key (32 bytes) end at 38; (38 + 3) / 4 * 4
  // gives 40, counted from the block's start.
  std::size_t fixed = *data + 6 + 2 * 16;
  fixed = (fixed - *data + 3) / 4 * 4 + *data;
  if (fixed + 52 > *data + *data_size) return std::nullopt;
  if (file.U32(fixed) != kFixedInfoSignature) return std::nullopt;
  // Offsets 16 and 20 of the fixed part hold the two product version words as PeProductVersion
  // keeps them.
  auto ms = file.U32(fixed + 16);
  auto ls = file.U32(fixed + 20);
  if (!ms || !ls) return std::nullopt;
  return PeProductVersion{*ms, *ls};
}

}  // namespace duvo3
