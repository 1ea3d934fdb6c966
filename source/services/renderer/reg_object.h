// A registry object that a script made by name: the script object of one RegistryKey, living
// in the render process that made it.
#pragma once

#include <jsc/jsc.h>

#include <cstdint>
#include <optional>
#include <string>

#include "host/renderer/api/api_object.h"
#include "services/renderer/registry_key.h"

namespace duvo3 {

class RegObject : public ScriptWrapper<RegObject, ObjectKind::kReg> {
 public:
  // A key object below "HKEY_LOCAL_MACHINE" with no key open.
  RegObject(int browserId, std::string name);

  RegistryKey& key() { return key_; }

  static const ScriptObjectKind<RegObject>& ScriptKind();

 private:
  RegistryKey key_;
};

inline constexpr const char* kRegDefaultRoot = "HKEY_LOCAL_MACHINE";

// The registry type a script value gives when the caller names none: a boolean or an unsigned
// 32-bit integer a DWORD, an array binary data, a string a multi-string when it holds a line
// break and a string otherwise, any other value `otherwise`. Nothing for an array with an
// element that, read as an unsigned integer, is above 255 as a signed one: such a value is
// not written at all. An element that is an object or array reads as 0, as it is written: its
// own page code (valueOf, toString) is not run, nor a deeply nested array's text made.
std::optional<std::uint32_t> ImpliedRegistryType(JSCValue* value, std::uint32_t otherwise);

// The type of a write whose value is the argument at `valueIndex`: the argument after it when
// there is one (an unsigned integer, as the argument rules made sure), otherwise the type the
// value implies (above).
std::optional<std::uint32_t> RegistryTypeOfCall(const ScriptCall& call, std::size_t valueIndex,
                                                std::uint32_t otherwise);

// The text (in the code page) from which the registry data of `type` is made: the JSON text of
// the value, except that a DWORD takes an unsigned integer exactly and a boolean as 1 or 0.
// Nothing for a value whose JSON text would pass kMaxArgumentTextBytes or that is nested
// deeper than kMaxScriptValueDepth.
std::optional<std::string> RegistryDataText(JSCValue* value, std::uint32_t type);

}  // namespace duvo3
