/*
 * The script system object's registry functions: each takes a root text, a sub-key path and a
 * value name from its first three arguments, opens that key through OpenRegistryPath and runs one
 * operation on it. OpenNamedKey and WideArg keep this argument layout in one place, and OnNamedKey
 * serves the three calls that need only the name and a yes or no answer.
 */
#include "system/renderer/registry_functions.h"

#include "services/renderer/reg_object.h"
#include "lib/script/call_arguments.h"
#include "lib/base/files.h"
#include "lib/script/script_json.h"
#include "services/renderer/registry_key.h"

namespace duvo3 {

namespace {

using namespace system_call;

// Sub-key paths and names go through the code page into UTF-16; the root text passes as it is.
std::u16string WideArg(const ScriptCall& call, std::size_t index) { return AnsiToWide(PathArg(call, index)); }

std::optional<RegistryKeyHandle> OpenNamedKey(const ScriptCall& call) {
  return OpenRegistryPath(TextArg(call, 0), WideArg(call, 1));
}

// Operation is a member of RegistryKeyHandle taking the name, so one body serves three table rows.
template <bool (RegistryKeyHandle::*Operation)(std::u16string_view)>
ScriptCallResult OnNamedKey(SystemFunctionsState&, const ScriptCall& call) {
  std::optional<RegistryKeyHandle> key = OpenNamedKey(call);
  // The && keeps the operation from running when the key did not open; the answer is then false.
  return BoolResult(call, key && ((*key).*Operation)(WideArg(call, 2)));
}

}  // namespace

ScriptCallResult ReadRegBody(SystemFunctionsState&, const ScriptCall& call) {
  const std::optional<RegistryKeyHandle> key = OpenNamedKey(call);
  // A key that does not open reads as null, not as an error.
  const Json::Value value = key ? ReadRegistryValue(*key, WideArg(call, 2)) : Json::Value();
  return ScriptCallResult::Return(JsonToJsValue(call.context, value));
}

ScriptCallResult WriteRegBody(SystemFunctionsState&, const ScriptCall& call) {
  // Values without a type of their own are written as strings here, not as REG_NONE.
  const std::optional<std::uint32_t> type = RegistryTypeOfCall(call, 3, kRegSz);
  // A type that cannot be worked out answers false, but data that does not fit the type throws;
  // both checks come before any key is opened.
  if (!type) return BoolResult(call, false);
  const std::optional<std::string> data = RegistryDataText(call.arguments[3], *type);
  if (!data) return ScriptCallResult::Throw(kParamsInvalid);
  std::optional<RegistryKeyHandle> key = OpenNamedKey(call);
  return BoolResult(call, key && WriteRegistryValue(*key, WideArg(call, 2), *data, *type));
}

ScriptCallResult CreateRegKeyBody(SystemFunctionsState& state, const ScriptCall& call) {
  return OnNamedKey<&RegistryKeyHandle::CreateSubKey>(state, call);
}

ScriptCallResult DeleteRegKeyBody(SystemFunctionsState& state, const ScriptCall& call) {
  return OnNamedKey<&RegistryKeyHandle::DeleteSubKey>(state, call);
}

ScriptCallResult DeleteRegItemBody(SystemFunctionsState& state, const ScriptCall& call) {
  return OnNamedKey<&RegistryKeyHandle::DeleteValue>(state, call);
}

}  // namespace duvo3
