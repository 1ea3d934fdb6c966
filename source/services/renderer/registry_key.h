// The registry key of a script's registry object: a root chosen by name, at most one open key
// below it, and the reading, writing and listing of that key's values and sub-keys. Also the
// conversions between script texts and registry data that duvo's registry functions share.
//
// Names and texts given here are UTF-16 as the registry takes them; results are JSON values
// whose texts are in the code page. Failures are results (false, null, 0), never exceptions.
#pragma once

#include <json/json.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "platform/registry/registry_store.h"

namespace duvo3 {

// Opens root\path, the root given by its exact name; nothing for an unknown root.
std::optional<RegistryKeyHandle> OpenRegistryPath(const std::string& rootName, const std::u16string& path);

// The data `text` gives for `type`:
// - strings (1, 2): the text in UTF-16 with its terminator;
// - multi-strings (7): the lines of the text, each with its terminator, then an empty one;
// - DWORD (4): the decimal number at the start of the text (blanks, a sign and digits; none
//   gives 0), any value from -2^31 to 2^32-1 as its 32 bits, further ones saturated at the
//   ends of the signed range; 4 bytes, little-endian;
// - binary (3): the text read as JSON must be an array (one byte per element, its low 8 bits)
//   or null (no bytes); anything else gives nothing;
// - any other type: no data.
std::optional<std::vector<std::uint8_t>> RegistryDataFromText(const std::string& text, std::uint32_t type);

// The form a script gets of a stored value: the text of strings and of multi-strings joined
// with "\n" (UTF-8, well-formed and without NUL, made straight from the stored bytes), an array
// of bytes, a DWORD as a signed integer; null for other types. Stored texts are read within
// their size only, whether or not they end with a terminator.
using RegistryReading = std::variant<std::string, Json::Value>;
RegistryReading ReadingOfRegistryData(std::uint32_t type, std::span<const std::uint8_t> data);

// The same as JSON, texts as JSON strings.
Json::Value RegistryValueToJson(const RegistryValue& value);

// The value `name` of an open key; null when missing.
RegistryReading ReadRegistryReading(const RegistryKeyHandle& key, std::u16string_view name);
Json::Value ReadRegistryValue(const RegistryKeyHandle& key, const std::u16string& name);
// Stores the data `text` gives for `type`; false when the text does not fit or the store fails.
bool WriteRegistryValue(RegistryKeyHandle& key, const std::u16string& name, const std::string& text,
                        std::uint32_t type);

class RegistryKey {
 public:
  RegistryKey(std::string name, std::string rootName);

  const std::string& name() const { return name_; }
  const std::string& rootName() const { return rootName_; }
  // The root name, a backslash and the path of the open key; "" while none is open.
  const std::string& currentPath() const { return currentPath_; }

  // Later opens look below the new root; an open key stays open and its path unchanged. An
  // unknown name makes every later open fail.
  void SetRootName(std::string rootName);

  // Replaces the open key when root\path opens with full access; false changes nothing.
  bool OpenKey(const std::u16string& path);
  void CloseKey();

  // Below the open key; false while none is open.
  bool CreateKey(const std::u16string& path);
  bool DeleteKey(const std::u16string& path);
  bool DeleteValue(const std::u16string& name);
  bool Write(const std::u16string& name, const std::string& text, std::uint32_t type);

  // Null while no key is open or when the value is missing.
  Json::Value Read(const std::u16string& name) const;
  // The same, texts not wrapped in JSON: what a script's read hands over.
  RegistryReading ReadForScript(const std::u16string& name) const;
  // {"dataType", "dataSize"} or null.
  Json::Value GetDataInfo(const std::u16string& name) const;
  // false while no key is open; 0 when there is nothing to list; otherwise the names.
  Json::Value GetKeyNames() const;
  Json::Value GetValueNames() const;

 private:
  std::string name_;
  std::string rootName_;
  std::string currentPath_;
  std::optional<RegistryRoot> root_;
  std::optional<RegistryKeyHandle> open_;
};

}  // namespace duvo3
