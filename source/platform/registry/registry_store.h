// Our stand-in for the Windows registry: keys under predefined roots, each with values that
// keep their Windows type and their exact Windows bytes (UTF-16LE strings with their
// terminators, little-endian DWORDs), so sizes and conversions come out as on Windows.
//
// The keys live in SQLite databases: HKEY_CURRENT_USER in $XDG_DATA_HOME/duvo3/registry.db
// (~/.local/share when unset), the machine-wide roots in the file that DUVO3_MACHINE_REGISTRY
// names, by default the same file. A new file holds the roots and the keys applications write
// below, HKEY_CURRENT_USER\Software and HKEY_LOCAL_MACHINE\SOFTWARE. Key and value names
// compare without regard to case; sub-keys are listed in case-insensitive order, values in the
// order they were created. Several processes may use one file at once: each change is one
// SQLite transaction, and a busy database is waited for.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace duvo3 {

enum class RegistryRoot {
  kClassesRoot,
  kCurrentUser,
  kLocalMachine,
  kUsers,
  kPerformanceData,
  kCurrentConfig,
  kDynData,
};

// The root that `name` spells exactly ("HKEY_CURRENT_USER", ...); nothing for any other text.
std::optional<RegistryRoot> RegistryRootFromName(std::string_view name);

// The database file of a root, from the environment at the moment of the call; "" for the
// roots that hold no keys here (performance data and dynamic data).
std::string RegistryFileOf(RegistryRoot root);

// Value types by their Windows numbers.
inline constexpr std::uint32_t kRegNone = 0;
inline constexpr std::uint32_t kRegSz = 1;
inline constexpr std::uint32_t kRegExpandSz = 2;
inline constexpr std::uint32_t kRegBinary = 3;
inline constexpr std::uint32_t kRegDword = 4;
inline constexpr std::uint32_t kRegMultiSz = 7;

struct RegistryValue {
  std::uint32_t type = kRegNone;
  std::vector<std::uint8_t> data;
};

// One open key, as a handle that RegOpenKeyExW gives with full access. Destruction closes it.
// A handle is used by one thread at a time (its connection takes no lock of its own).
// A key that another handle (or process) deletes makes every later operation here fail.
// Paths are backslash-separated names below the key; an empty part or a name longer than 255
// characters is malformed, and the operation fails.
class RegistryKeyHandle {
 public:
  // Opens root\path ("" for the root itself) for reading and writing. Nothing when the key
  // does not exist or the root's database cannot be written (as full access fails where the
  // user may only read).
  static std::optional<RegistryKeyHandle> Open(RegistryRoot root, std::u16string_view path);

  ~RegistryKeyHandle();
  RegistryKeyHandle(RegistryKeyHandle&&) noexcept;
  RegistryKeyHandle& operator=(RegistryKeyHandle&&) noexcept;

  // Creates the keys of `path` below this key that do not exist yet; true also when all exist.
  bool CreateSubKey(std::u16string_view path);
  // Deletes the key at `path` below this key with its values; fails when it has sub-keys.
  bool DeleteSubKey(std::u16string_view path);

  std::optional<RegistryValue> QueryValue(std::u16string_view name) const;
  // Hands the value's type and its data where the store holds them to `use`, which must not
  // keep the bytes: a value of megabytes is converted without a copy. False when missing.
  bool ReadValue(std::u16string_view name,
                 const std::function<void(std::uint32_t type, std::span<const std::uint8_t> data)>& use) const;
  // Creates the value or replaces its type and data; a replaced value keeps its place.
  bool SetValue(std::u16string_view name, const RegistryValue& value);
  bool DeleteValue(std::u16string_view name);

  // Nothing when the key is gone.
  std::optional<std::vector<std::u16string>> SubKeyNames() const;
  std::optional<std::vector<std::u16string>> ValueNames() const;

 private:
  struct Database;
  RegistryKeyHandle(std::unique_ptr<Database> database, std::int64_t keyId);

  std::unique_ptr<Database> database_;
  std::int64_t keyId_ = 0;
};

}  // namespace duvo3
