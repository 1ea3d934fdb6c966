#include "host/renderer/api/custom_function_handler.h"

#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "host/common/peer_messaging.h"
#include "host/common/shared_state.h"
#include "host/renderer/api/custom_function_call.h"
#include "host/renderer/api/script_contexts.h"
#include "host/renderer/api/script_object.h"
#include "host/renderer/api/stored_value.h"
#include "lib/base/files.h"
#include "lib/base/text.h"
#include "lib/script/script_json.h"

namespace duvo3 {

namespace {

inline constexpr const char* kDomEventMember = "preventDefault";

GRef<JSCValue> Null(JSCContext* context) { return GRef<JSCValue>(jsc_value_new_null(context)); }

// The owner's browser when its page is in this process, where its live value is kept: the
// host would route the call to this very process.
std::optional<int> OwnerInThisProcess(CustomObjectStore& store, const std::string& objectName) {
  const CustomObjectStore::Entry* live = store.FindLive(objectName);
  if (live == nullptr) return std::nullopt;
  const std::optional<int> owner = CustomObjectStore::OwnerBrowserId(objectName);
  if (!owner || *owner != live->ownerBrowserId || ScriptContextsOfBrowser(*owner).empty()) {
    return std::nullopt;
  }
  return owner;
}

// The JSON text of one argument; a function, or an object holding functions, is shared under
// a temporary name first so that the owner can call it back.
Json::Value ArgumentItem(CustomObjectStore& store, JSCValue* argument,
                         const std::function<GRef<JSCValue>()>& sharedObject, int callerBrowserId) {
  if (jsc_value_is_object(argument) && jsc_value_object_has_property(argument, kDomEventMember)) {
    return Json::Value();
  }
  Json::Value json = ArgumentJson(argument);
  if (jsc_value_is_object(argument) && JsValueHasFunction(argument) &&
      argument != sharedObject().get()) {
    const std::string name = (jsc_value_is_function(argument) ? kTempFunctionPrefix : kTempObjectPrefix) +
                             NewGuidText();
    store.PutObj(name, argument, callerBrowserId);
    json[kCustomObjectNameMember] = name;
  }
  return JsonToText(json);
}

// Polls for the getter's result. A reply that names another call is the late answer to an
// earlier call of the same function, which gave up: it is dropped.
Json::Value PollResult(const std::string& key, std::uint64_t sequence) {
  std::chrono::milliseconds pause = kCustomResultPollStep;
  for (int poll = 0; poll < kCustomResultPolls; ++poll) {
    std::this_thread::sleep_for(pause);
    pause = kCustomResultPollStep * (poll + 1);
    Json::Value reply = ReplyStoreTake(key);
    if (reply.isObject() && reply[kCustomFunctionCallMember].isUInt64() &&
        reply[kCustomFunctionCallMember].asUInt64() == sequence) {
      return reply;
    }
  }
  return Json::Value();
}

}  // namespace

ScriptCallResult CustomFuncJsHandler::Execute(const ScriptCall& call) {
  return RunGuarded([&]() -> ScriptCallResult {
    JSCContext* context = call.context;
    std::vector<std::string> parts = SplitByChar(call.name, '.');
    const std::string objectName = parts.empty() ? std::string() : parts.front();
    const std::string functionPart = parts.empty() ? std::string() : ToLower(parts.back());
    if (objectName.empty() || functionPart.empty()) return ScriptCallResult::Return(Null(context));
    const bool wantsResult = IsCustomGetter(call.name);
    const int browserId = ContextBrowserId(context);
    CustomObjectStore& store = state_->customObjects();

    ObjectMessage message = ObjectMessage::ForApp(kCallCustomFuncMessage, false);
    if (wantsResult) message.sequence = NextCallSequence();
    message.Add(objectName).Add(call.name).Add(browserId);
    // The shared object handed back to one of its own functions stays what it is. The engine
    // gives one wrapper per script value and context, so the same object is the same pointer.
    GRef<JSCValue> shared;
    bool sharedRead = false;
    auto sharedObject = [&]() -> GRef<JSCValue> {
      if (!sharedRead) shared = store.GetObj(context, objectName, browserId, shared_from_this());
      sharedRead = true;
      return shared;
    };
    for (JSCValue* argument : call.arguments) {
      message.Add(ArgumentItem(store, argument, sharedObject, browserId));
    }
    CheckRequest(AppRequests(), message);

    if (const std::optional<int> owner = OwnerInThisProcess(store, objectName)) {
      Json::Value reply = CallCustomFunction(store, shared_from_this(), *owner, message);
      if (!wantsResult || reply.isNull()) return ScriptCallResult::Return(Null(context));
      return ScriptCallResult::Return(JsonToJsValue(context, reply[kCustomFunctionResultMember]));
    }

    if (!SendToPeerProcess(PeerProcess::kBrowser, false, browserId, message, kCallTimeout)) {
      return ScriptCallResult::Throw(kCustomFunctionCallFailed);
    }
    if (!wantsResult) return ScriptCallResult::Return(Null(context));
    Json::Value reply = PollResult(CustomFunctionReplyKey(call.name, browserId), message.sequence);
    if (reply.isNull()) return ScriptCallResult::Return(Null(context));
    return ScriptCallResult::Return(JsonToJsValue(context, reply[kCustomFunctionResultMember]));
  });
}

}  // namespace duvo3
