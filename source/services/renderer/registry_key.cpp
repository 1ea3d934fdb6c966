/*
 * Converts between the code-page texts that scripts send and the bytes the registry store keeps,
 * and turns stored bytes back into readings. RegistryKey holds the chosen root, at most one open
 * handle and that handle's display path. Each value and sub-key operation goes through the open
 * handle and answers false or null while none is open. A write passes through RegistryDataFromText
 * and then SetValue; a read passes through ReadValue's callback and then ReadingOfRegistryData.
 */
#include "services/renderer/registry_key.h"

#include <bit>
#include <cctype>
#include <cstring>
#include <cmath>
#include <cstdint>
#include <limits>

#include "lib/base/text.h"

namespace duvo3 {

namespace {

// Stored units are little-endian; on a little-endian machine they are copied as they lie,
// which matters for values of megabytes.
constexpr bool kUnitsLieAsStored = std::endian::native == std::endian::little;

std::vector<std::uint8_t> UnitsWithTerminator(const std::u16string& units) {
  // Two zero bytes past the units form the terminator. For example, "ab" becomes the 6 bytes
  // a,0,b,0,0,0.
  std::vector<std::uint8_t> data(units.size() * 2 + 2, 0);
  if constexpr (kUnitsLieAsStored) {
    std::memcpy(data.data(), units.data(), units.size() * 2);
  } else {
    for (std::size_t i = 0; i < units.size(); ++i) {
      // On a big-endian machine each unit is split by hand, low byte first.
      data[2 * i] = static_cast<std::uint8_t>(units[i] & 0xFF);
      data[2 * i + 1] = static_cast<std::uint8_t>(units[i] >> 8);
    }
  }
  return data;
}

// The decimal number at the start of `text` as atol reads it, but wide enough to take the
// unsigned DWORD values too; beyond that it saturates at the ends of the signed range.
std::uint32_t DwordFromText(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Clamping the magnitude at 2^33 keeps magnitude*10 far from overflowing however many digits
  // follow.
  constexpr std::int64_t kLimit = std::int64_t{1} << 33;  // past every value that is kept
  std::int64_t magnitude = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    magnitude = std::min(kLimit, magnitude * 10 + (text[i] - '0'));
  }
  const std::int64_t value = negative ? -magnitude : magnitude;
  // For example, "4294967295" is kept as is, "-1" becomes 0xFFFFFFFF, "5000000000" saturates to
  // 0x7FFFFFFF and "-3000000000" saturates to 0x80000000. Text with no leading digits gives 0.
  if (value > std::numeric_limits<std::uint32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (value < std::numeric_limits<std::int32_t>::min()) return std::uint32_t{0x80000000};
  return static_cast<std::uint32_t>(value);
}

// One element of a binary array as an integer, of which the byte keeps the low 8 bits.
std::int64_t ElementValue(const Json::Value& element) {
  if (element.isIntegral()) {
    // A uint64 above the int64 range wraps in the cast; only its low 8 bits are used anyway.
    return element.isUInt64() ? static_cast<std::int64_t>(element.asUInt64()) : element.asInt64();
  }
  if (element.isDouble()) {
    const double number = element.asDouble();
    // The range check keeps the double-to-int64 cast defined. The cast truncates toward zero, so
    // 2.9 gives 2 and -1.5 gives -1, which is byte 255.
    return std::isfinite(number) && std::fabs(number) < 9.2e18 ? static_cast<std::int64_t>(number) : 0;
  }
  if (element.isBool()) return element.asBool() ? 1 : 0;
  if (element.isString()) return static_cast<std::int32_t>(DwordFromText(element.asString()));
  return 0;
}

Json::Value ReadingToJson(RegistryReading reading) {
  if (std::string* text = std::get_if<std::string>(&reading)) return Json::Value(std::move(*text));
  return std::get<Json::Value>(std::move(reading));
}

Json::Value NamesToJson(const std::optional<std::vector<std::u16string>>& names) {
  // A list that could not be read and an empty list both give 0.
  if (!names || names->empty()) return Json::Value(0);
  Json::Value list(Json::arrayValue);
  for (const std::u16string& name : *names) list.append(WideToAnsi(name));
  return list;
}

}  // namespace

std::optional<RegistryKeyHandle> OpenRegistryPath(const std::string& rootName, const std::u16string& path) {
  const std::optional<RegistryRoot> root = RegistryRootFromName(rootName);
  if (!root) return std::nullopt;
  return RegistryKeyHandle::Open(*root, path);
}

std::optional<std::vector<std::uint8_t>> RegistryDataFromText(const std::string& text, std::uint32_t type) {
  switch (type) {
    case kRegSz:
    case kRegExpandSz:
      return UnitsWithTerminator(AnsiToWide(text));
    case kRegMultiSz: {
      // The added "\n" gives the last line its terminator once every "\n" becomes a 0 unit, and
      // UnitsWithTerminator then adds the closing empty string. For example, "a\nb" is stored as
      // a,0,b,0,0. A blank line ends the list early when it is read back.
      std::u16string units = AnsiToWide(text + "\n");
      for (char16_t& unit : units) {
        if (unit == u'\n') unit = 0;
      }
      return UnitsWithTerminator(units);
    }
    case kRegDword: {
      const std::uint32_t number = DwordFromText(text);
      std::vector<std::uint8_t> bytes;
      // Least significant byte first.
      for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<std::uint8_t>(number >> shift));
      return bytes;
    }
    case kRegBinary: {
      const Json::Value json = ParseJsonText(text);
      // A JSON null gives zero bytes; any other non-array value refuses the write.
      if (json.isNull()) return std::vector<std::uint8_t>{};
      if (!json.isArray()) return std::nullopt;
      std::vector<std::uint8_t> bytes;
      for (const Json::Value& element : json) bytes.push_back(static_cast<std::uint8_t>(ElementValue(element) & 0xFF));
      return bytes;
    }
    default:
      return std::vector<std::uint8_t>{};
  }
}

RegistryReading ReadingOfRegistryData(std::uint32_t type, std::span<const std::uint8_t> data) {
  // Text units never go past the data's size; an odd last byte is no unit.
  switch (type) {
    case kRegSz:
    case kRegExpandSz: {
      std::string text;
      AppendStoredUtf16AsUtf8(text, data);
      return text;
    }
    case kRegMultiSz: {
      // The list ends at its first empty string, or with the data.
      std::string joined;
      std::size_t start = 0;
      while (start < data.size()) {
        const std::size_t before = joined.size();
        if (start > 0) joined += '\n';
        // Each string consumes its units plus a two-byte terminator. For example, the bytes of
        // a,0,b,0,0 give "a" and then "\nb". At the final 0 no units are appended, so the trailing
        // "\n" is removed and the loop ends with "a\nb".
        const std::size_t units = AppendStoredUtf16AsUtf8(joined, data.subspan(start));
        if (units == 0) {
          joined.resize(before);
          break;
        }
        start += 2 * units + 2;
      }
      return joined;
    }
    case kRegBinary: {
      Json::Value bytes(Json::arrayValue);
      for (std::uint8_t byte : data) bytes.append(static_cast<int>(byte));
      return bytes;
    }
    case kRegDword: {
      std::uint32_t number = 0;
      // Missing high bytes count as 0, and the number is returned signed, so 0xFFFFFFFF reads as
      // -1.
      for (std::size_t i = 0; i < 4 && i < data.size(); ++i) number |= std::uint32_t{data[i]} << (8 * i);
      return Json::Value(static_cast<std::int32_t>(number));
    }
    default:
      return Json::Value();
  }
}

Json::Value RegistryValueToJson(const RegistryValue& value) {
  return ReadingToJson(ReadingOfRegistryData(value.type, value.data));
}

RegistryReading ReadRegistryReading(const RegistryKeyHandle& key, std::u16string_view name) {
  // Made only once the value is found: a text is the reading most often asked for.
  std::optional<RegistryReading> reading;
  // The callback runs only for a value that is found; without it the reading stays empty and
  // becomes null.
  key.ReadValue(name, [&](std::uint32_t type, std::span<const std::uint8_t> data) {
    reading.emplace(ReadingOfRegistryData(type, data));
  });
  return reading ? std::move(*reading) : RegistryReading(Json::Value());
}

Json::Value ReadRegistryValue(const RegistryKeyHandle& key, const std::u16string& name) {
  return ReadingToJson(ReadRegistryReading(key, name));
}

bool WriteRegistryValue(RegistryKeyHandle& key, const std::u16string& name, const std::string& text,
                        std::uint32_t type) {
  std::optional<std::vector<std::uint8_t>> data = RegistryDataFromText(text, type);
  // Data that could not be made (binary text that is not an array) answers false before the store
  // is touched.
  return data && key.SetValue(name, RegistryValue{type, std::move(*data)});
}

RegistryKey::RegistryKey(std::string name, std::string rootName) : name_(std::move(name)) {
  // Going through SetRootName resolves root_ right away, so an unknown name fails from the very
  // first open.
  SetRootName(std::move(rootName));
}

void RegistryKey::SetRootName(std::string rootName) {
  rootName_ = std::move(rootName);
  root_ = RegistryRootFromName(rootName_);
}

bool RegistryKey::OpenKey(const std::u16string& path) {
  if (!root_) return false;
  std::optional<RegistryKeyHandle> opened = RegistryKeyHandle::Open(*root_, path);
  if (!opened) return false;
  // The handle and path are replaced only after a successful open. The path uses the root name
  // that was current at that moment.
  open_ = std::move(opened);
  currentPath_ = rootName_ + "\\" + WideToAnsi(path);
  return true;
}

void RegistryKey::CloseKey() {
  open_.reset();
  currentPath_.clear();
}

// These operations, and Write below, answer false while no key is open.
bool RegistryKey::CreateKey(const std::u16string& path) { return open_ && open_->CreateSubKey(path); }

bool RegistryKey::DeleteKey(const std::u16string& path) { return open_ && open_->DeleteSubKey(path); }

bool RegistryKey::DeleteValue(const std::u16string& name) { return open_ && open_->DeleteValue(name); }

bool RegistryKey::Write(const std::u16string& name, const std::string& text, std::uint32_t type) {
  return open_ && WriteRegistryValue(*open_, name, text, type);
}

Json::Value RegistryKey::Read(const std::u16string& name) const {
  return open_ ? ReadRegistryValue(*open_, name) : Json::Value();
}

RegistryReading RegistryKey::ReadForScript(const std::u16string& name) const {
  return open_ ? ReadRegistryReading(*open_, name) : RegistryReading(Json::Value());
}

Json::Value RegistryKey::GetDataInfo(const std::u16string& name) const {
  const std::optional<RegistryValue> value = open_ ? open_->QueryValue(name) : std::nullopt;
  if (!value) return Json::Value();
  Json::Value info(Json::objectValue);
  info["dataType"] = static_cast<Json::Int64>(value->type);
  // The size is the stored byte count, including any terminators.
  info["dataSize"] = static_cast<Json::Int64>(value->data.size());
  return info;
}

Json::Value RegistryKey::GetKeyNames() const { return open_ ? NamesToJson(open_->SubKeyNames()) : Json::Value(false); }

Json::Value RegistryKey::GetValueNames() const { return open_ ? NamesToJson(open_->ValueNames()) : Json::Value(false); }

}  // namespace duvo3
