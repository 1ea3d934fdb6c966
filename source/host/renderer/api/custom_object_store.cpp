/*
 * Keeps the values that pages share by name in two places: as JSON records in the shared registry
 * and, for the storing page, as live script values in `live_`. Every name is upper-cased first.
 * PutObj converts the value, stamps its owner and name into it, files the record and only then
 * keeps the live entry. GetObj hands the live value back only to its owner and rebuilds a copy
 * from the record for everyone else. Text values go into the same registry kind as objects, so the
 * two share one namespace.
 */
#include "host/renderer/api/custom_object_store.h"

#include <stdexcept>

#include "host/common/app_registry.h"
#include "host/common/shared_state.h"
#include "host/renderer/api/stored_value.h"
#include "lib/base/error.h"
#include "lib/base/text.h"
#include "lib/script/script_json.h"
#include "lib/script/script_value.h"

namespace duvo3 {

namespace {

// The record is {"name": name, "data": data}; the result is whether the registry accepted it.
bool PutRecord(const std::string& name, const Json::Value& data) {
  Json::Value record(Json::objectValue);
  record["name"] = name;
  record["data"] = data;
  return RegistryPut(kRegistryKindCustomObj, record);
}

// Only an object or array that holds members is worth handing back live; an empty one is
// rebuilt from its record, as the other pages see it.
bool WorthHandingBack(JSCValue* value) {
  // Functions and non-objects always count as worth handing back. An object or array with no keys,
  // such as {} or [], gives false.
  if (jsc_value_is_function(value) || !jsc_value_is_object(value)) return true;
  return !ScriptObjectKeys(value).empty();
}

}  // namespace

std::string CustomObjectStore::NormalizeName(std::string name) { return ToUpper(name); }

bool CustomObjectStore::PutObj(const std::string& rawName, JSCValue* value, int ownerBrowserId) {
  const std::string name = NormalizeName(rawName);
  // Only a whole value is shared: part of one, or one whose text the registry could never
  // hold, is refused before anything is stored.
  std::optional<Json::Value> converted = StorableJson(value);
  if (!converted) return false;
  Json::Value& data = *converted;
  // In JsonCpp, indexing a null value turns it into an object, so a stored null is filed as an
  // object holding only the owner id and name. Arrays and primitives carry no owner.
  if (data.isNull() || data.isObject()) {
    data[kOwnerBrowserIdMember] = ownerBrowserId;
    data[kCustomObjectNameMember] = name;
  }
  // The registry is written first, so a refused record leaves any earlier live entry untouched.
  if (!PutRecord(name, data)) return false;
  // This replaces an earlier entry under the name, whatever browser owned it.
  live_.insert_or_assign(name, Entry{GRef<JSCValue>::Retain(value), ownerBrowserId});
  return true;
}

GRef<JSCValue> CustomObjectStore::GetObj(JSCContext* context, const std::string& rawName,
                                         int callingBrowserId,
                                         const std::shared_ptr<ScriptFunctionHandler>& functions) {
  const std::string name = NormalizeName(rawName);
  auto it = live_.find(name);
  if (it != live_.end() && it->second.ownerBrowserId == callingBrowserId &&
      WorthHandingBack(it->second.value.get())) {
    return it->second.value;
  }
  const Json::Value data = RegistryGet(kRegistryKindCustomObj, name);
  switch (data.type()) {
    case Json::nullValue:
    case Json::arrayValue:
    case Json::objectValue:
      return JsonToJsCustomObject(context, data, functions);
    case Json::intValue:
      // A number the script's integers cannot hold exactly is not handed out.
      if (data.isInt()) return GRef<JSCValue>(jsc_value_new_number(context, data.asInt()));
      // For example, 5000000000 is an intValue that does not fit an int, so it comes back as null.
      return GRef<JSCValue>(jsc_value_new_null(context));
    case Json::realValue:
      return GRef<JSCValue>(jsc_value_new_number(context, data.asDouble()));
    case Json::stringValue:
      return NewScriptString(context, data.asString());
    case Json::booleanValue:
      return GRef<JSCValue>(jsc_value_new_boolean(context, data.asBool()));
    // Unsigned-typed values reach the null below.
    case Json::uintValue:
      break;
  }
  return GRef<JSCValue>(jsc_value_new_null(context));
}

bool CustomObjectStore::RemoveObj(const std::string& rawName, int callingBrowserId) {
  const std::string name = NormalizeName(rawName);
  auto it = live_.find(name);
  // Another page removing the name leaves the owner's live value alone.
  if (it != live_.end() && it->second.ownerBrowserId == callingBrowserId) live_.erase(it);
  // The record is removed whichever browser calls.
  return RegistryRemove(kRegistryKindCustomObj, name);
}

bool CustomObjectStore::PutStr(const std::string& rawName, const std::string& text) {
  // PutStr uses the same registry kind as PutObj, so it overwrites an object filed under the same
  // name.
  return PutRecord(NormalizeName(rawName), Json::Value(text));
}

std::string CustomObjectStore::GetStr(const std::string& rawName) {
  const Json::Value data = RegistryGet(kRegistryKindCustomObj, NormalizeName(rawName));
  if (data.isNull()) return {};
  if (data.isString()) return data.asString();
  // A stored boolean comes back as "true" or "false".
  if (data.isBool()) return data.asBool() ? "true" : "false";
  throw Error("the value under the name is not a text");
}

bool CustomObjectStore::RemoveStr(const std::string& rawName) {
  return RegistryRemove(kRegistryKindCustomObj, NormalizeName(rawName));
}

const CustomObjectStore::Entry* CustomObjectStore::FindLive(const std::string& name) const {
  auto it = live_.find(NormalizeName(name));
  return it == live_.end() ? nullptr : &it->second;
}

std::optional<int> CustomObjectStore::OwnerBrowserId(const std::string& name) {
  const Json::Value data = RegistryGet(kRegistryKindCustomObj, NormalizeName(name));
  if (data.isNull()) return std::nullopt;
  // A record that is not an object carries no owner field and is reported as 0. The same happens
  // when its id is not an int.
  if (!data.isObject()) return 0;
  const Json::Value& id = data[kOwnerBrowserIdMember];
  return id.isInt() ? id.asInt() : 0;
}

}  // namespace duvo3
