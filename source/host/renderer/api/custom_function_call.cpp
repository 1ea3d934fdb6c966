#include "host/renderer/api/custom_function_call.h"

#include <vector>

#include "host/common/shared_state.h"
#include "host/renderer/api/custom_function_handler.h"
#include "host/renderer/api/stored_value.h"
#include "lib/base/callback_guard.h"
#include "lib/base/text.h"
#include "lib/script/script_exception_scope.h"
#include "lib/script/script_json.h"
#include "lib/script/script_value.h"

namespace duvo3 {

namespace {

constexpr Json::ArrayIndex kObjectNameItem = 2;
constexpr Json::ArrayIndex kFunctionNameItem = 3;
constexpr Json::ArrayIndex kFirstArgumentItem = 5;

bool BeginsWith(const std::string& text, const char* prefix) {
  return text.rfind(prefix, 0) == 0;
}

std::string TextItem(const ObjectMessage& message, Json::ArrayIndex index) {
  const Json::Value& items = message.arguments;
  if (!items.isArray() || index >= items.size() || !items[index].isString()) return {};
  return items[index].asString();
}

// The member path after the object's name; empty parts are skipped. Null when a step is
// missing or not an object.
GRef<JSCValue> FollowMembers(JSCValue* object, const std::vector<std::string>& parts) {
  if (parts.size() < 2 || parts[1].empty()) return {};
  GRef<JSCValue> value = GRef<JSCValue>::Retain(object);
  for (std::size_t i = 1; i < parts.size(); ++i) {
    if (parts[i].empty()) continue;
    if (!jsc_value_is_object(value.get())) return {};
    value = GetScriptProperty(value.get(), parts[i]);
    if (!value) return {};
  }
  return value;
}

}  // namespace

std::string CustomFunctionReplyKey(const std::string& functionName, int callerBrowserId) {
  // Browser ids are counted per host process: a second instance of the application has a
  // browser of the same id, and without the instance its caller could take the first one's
  // result.
  return functionName + std::to_string(callerBrowserId) + "@" + HostInstanceId();
}

bool IsCustomGetter(const std::string& functionName) {
  std::vector<std::string> parts = SplitByChar(functionName, '.');
  if (parts.empty()) return false;
  return BeginsWith(ToLower(parts.back()), "get");
}

Json::Value CallCustomFunction(CustomObjectStore& store,
                               const std::shared_ptr<ScriptFunctionHandler>& functions,
                               int ownerBrowserId, const ObjectMessage& message) {
  const std::string objectName = TextItem(message, kObjectNameItem);
  const std::string functionName = TextItem(message, kFunctionNameItem);
  const bool callBack =
      BeginsWith(functionName, kTempFunctionPrefix) || BeginsWith(functionName, kTempObjectPrefix);
  bool found = false;
  Json::Value result;

  const CustomObjectStore::Entry* live = store.FindLive(objectName);
  if (live != nullptr && live->ownerBrowserId == ownerBrowserId) {
    // The realm the object lives in: its functions run there and their arguments are made
    // there, whatever document the browser shows now.
    GRef<JSCContext> context = GRef<JSCContext>::Retain(jsc_value_get_context(live->value.get()));
    ScriptExceptionScope scope(context.get());
    GRef<JSCValue> object = store.GetObj(context.get(), objectName, ownerBrowserId, functions);
    found = object && !jsc_value_is_null(object.get()) && !jsc_value_is_undefined(object.get());
    if (found) {
      GRef<JSCValue> function = BeginsWith(functionName, kTempFunctionPrefix)
                                    ? object
                                    : FollowMembers(object.get(), SplitByChar(functionName, '.'));
      if (function && jsc_value_is_function(function.get())) {
        std::vector<GRef<JSCValue>> arguments;
        const Json::Value& items = message.arguments;
        for (Json::ArrayIndex i = kFirstArgumentItem; items.isArray() && i < items.size(); ++i) {
          // A DOM event object travels as null and arrives as the empty text.
          arguments.push_back(JsonToJsCustomObject(context.get(), ParseJsonText(TextItem(message, i)),
                                                   functions));
        }
        std::vector<JSCValue*> raw;
        for (const auto& argument : arguments) raw.push_back(argument.get());
        GRef<JSCValue> value(jsc_value_function_callv(function.get(), static_cast<guint>(raw.size()),
                                                      raw.data()));
        // A failing function gives its caller nothing but a null result.
        if (!scope.Failed() && value) result = StorableJson(value.get()).value_or(Json::Value());
      }
    }
  }

  if (found && (callBack || !IsCustomGetter(functionName))) return Json::Value();
  Json::Value reply(Json::objectValue);
  reply[kCustomFunctionResultMember] = result;
  if (message.sequence != 0) reply[kCustomFunctionCallMember] = Json::UInt64(message.sequence);
  return reply;
}

void DispatchCustomFunctionCall(CustomObjectStore& store,
                                const std::shared_ptr<ScriptFunctionHandler>& functions,
                                int ownerBrowserId, const ObjectMessage& message) {
  // The caller sees a missing result; the host log says why.
  GuardCallback("DispatchCustomFunctionCall", [&] {
    Json::Value reply = CallCustomFunction(store, functions, ownerBrowserId, message);
    if (reply.isNull()) return;
    const Json::Value& caller = message.arguments.isArray() && message.arguments.size() > 4
                                    ? message.arguments[4]
                                    : Json::Value::nullSingleton();
    Json::Value filed(Json::objectValue);
    filed["data"] = std::move(reply);
    ReplyStorePut(CustomFunctionReplyKey(TextItem(message, kFunctionNameItem),
                                         caller.isInt() ? caller.asInt() : 0),
                  filed);
  });
}

}  // namespace duvo3
