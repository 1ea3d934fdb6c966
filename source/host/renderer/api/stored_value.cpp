#include "host/renderer/api/stored_value.h"

#include "host/common/shared_document.h"
#include "host/renderer/api/script_error.h"
#include "lib/base/files.h"
#include "lib/script/script_json.h"

namespace duvo3 {

std::optional<Json::Value> StorableJson(JSCValue* value) noexcept {
  ScriptJsonResult converted = JsValueToJsonChecked(value, kSharedDocumentBytes);
  if (!converted.complete()) return std::nullopt;
  return std::move(converted.json);
}

Json::Value StorableArgument(JSCValue* value) {
  std::optional<Json::Value> json = StorableJson(value);
  if (!json) throw ScriptError(kParamsInvalid);
  return std::move(*json);
}

Json::Value ArgumentJson(JSCValue* value) {
  std::optional<Json::Value> json = JsValueToJsonWithin(value, kMaxArgumentTextBytes);
  if (!json) throw ScriptError(kParamsInvalid);
  return std::move(*json);
}

}  // namespace duvo3
