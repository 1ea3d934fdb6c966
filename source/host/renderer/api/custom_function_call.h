// The owner's side of a call of a shared object's function: the process that holds the live
// object runs the real function with the caller's arguments and, for a getter, hands the
// result back through the ReplyStore.
//
// The message "CallCustomFunc" (its items in app_protocol.h): the function name is the whole
// name ("CART.getTotal", "cus_temp_func_" + 32 hex digits), each argument the compact JSON text
// of the argument (functions as markers).
// A getter's message carries a sequence number of its own (the message still waits for
// nothing): the reply echoes it, so the caller never takes the late reply of an earlier call
// that gave up for its own.
//
// The reply, filed under CustomFunctionReplyKey (function name, caller's browser id, "@" and the
// host instance): {"result": value, "call": sequence}.
//
// Runs on the render process's main thread.
#pragma once

#include <json/json.h>

#include <memory>
#include <string>

#include "lib/messaging/object_message.h"
#include "host/renderer/api/custom_object_store.h"
#include "lib/script/script_function.h"

namespace duvo3 {

inline constexpr const char* kCustomFunctionResultMember = "result";
inline constexpr const char* kCustomFunctionCallMember = "call";

// Where the result of `functionName` called from browser `callerBrowserId` is filed: the name
// followed by the id in decimal ("CART.getTotal3").
std::string CustomFunctionReplyKey(const std::string& functionName, int callerBrowserId);

// A getter waits for its result: the last part of the name, lower-cased, begins with "get".
bool IsCustomGetter(const std::string& functionName);

// Carries out the call for the object that browser `ownerBrowserId` of this process owns.
// Gives the reply to file, or null when nothing is to be filed (a function that is no getter,
// a call-back). Only the live object of that browser is called: a copy rebuilt from the
// registry would hold stand-ins that send the call straight back here. Script failures stay
// here (the result is null); throws only what the engine or the JSON library throws.
Json::Value CallCustomFunction(CustomObjectStore& store,
                               const std::shared_ptr<ScriptFunctionHandler>& functions,
                               int ownerBrowserId, const ObjectMessage& message);

// The dispatcher's form: the call above with its reply filed. Never throws.
void DispatchCustomFunctionCall(CustomObjectStore& store,
                                const std::shared_ptr<ScriptFunctionHandler>& functions,
                                int ownerBrowserId, const ObjectMessage& message);

}  // namespace duvo3
