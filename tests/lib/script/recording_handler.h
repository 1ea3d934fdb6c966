// A function handler for tests that records each call and answers with a fixed value.
#pragma once

#include <json/json.h>

#include <string>
#include <vector>

#include "lib/script/script_function.h"
#include "lib/script/script_json.h"

namespace duvo3::testing {

class RecordingHandler : public ScriptFunctionHandler {
 public:
  struct Call {
    std::string name;
    Json::Value arguments;  // the arguments as a JSON array
  };

  ScriptCallResult Execute(const ScriptCall& call) override {
    Json::Value arguments(Json::arrayValue);
    for (JSCValue* argument : call.arguments) arguments.append(JsValueToJson(argument));
    calls.push_back({call.name, arguments});
    if (!reply.isNull()) return ScriptCallResult::Return(JsonToJsValue(call.context, reply));
    return {};
  }

  std::vector<Call> calls;
  Json::Value reply;
};

}  // namespace duvo3::testing
