// Serves the stand-in functions of shared objects that another page stored: a call of one
// travels to the page that owns the object.
#pragma once

#include <memory>

#include "host/renderer/api/app_state.h"
#include "lib/script/script_function.h"

namespace duvo3 {

// The temporary names under which function arguments are shared for the owner to call back.
inline constexpr const char* kTempFunctionPrefix = "cus_temp_func_";
inline constexpr const char* kTempObjectPrefix = "cus_temp_obj_";
inline constexpr const char* kCallCustomFuncMessage = "CallCustomFunc";
inline constexpr const char* kCustomFunctionCallFailed = "failed to call the function of customObj.";

class CustomFuncV8Handler : public ScriptFunctionHandler {
 public:
  explicit CustomFuncV8Handler(std::shared_ptr<AppState> state) : state_(std::move(state)) {}

  // Until the call's journey to the owner is in place, every call answers null, as a call
  // whose owner does not answer does.
  ScriptCallResult Execute(const ScriptCall& call) override;

  const std::shared_ptr<AppState>& state() const { return state_; }

 private:
  std::shared_ptr<AppState> state_;
};

}  // namespace duvo3
