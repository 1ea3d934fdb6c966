// Serves the stand-in functions of shared objects that another page stored: a call of one
// travels to the page that owns the object.
//
// The journey: this process sends "CallCustomFunc" (custom_function_call.h) to the host, which
// forwards it to the web process of the page that owns the object; that process runs the real
// function and, for a getter (the last part of the name begins with "get"), files the result,
// which the caller polls for during at most 2300 ms. Function arguments are shared under
// temporary names first, so that the owner can call them back.
//
// When the owner's page lives in this very process (views that share a web process), a message
// could only be handled after the call returned, so a getter would always give up. The call is
// then carried out here at once, getters and others alike, so that calls keep their order.
#pragma once

#include "host/common/protocol/app_protocol.h"

#include <chrono>
#include <memory>

#include "host/renderer/api/app_state.h"
#include "lib/script/script_function.h"

namespace duvo3 {

inline constexpr const char* kCustomFunctionCallFailed = "failed to call the function of customObj.";

// The first poll for a getter's result comes one step after sending, the i-th next one
// (i = 1 to 9) i steps after the one before: at 50, 100, 200, 350, ..., 2300 ms.
inline constexpr std::chrono::milliseconds kCustomResultPollStep{50};
inline constexpr int kCustomResultPolls = 10;

class CustomFuncJsHandler : public ScriptFunctionHandler,
                            public std::enable_shared_from_this<CustomFuncJsHandler> {
 public:
  explicit CustomFuncJsHandler(std::shared_ptr<AppState> state) : state_(std::move(state)) {}

  ScriptCallResult Execute(const ScriptCall& call) override;

  const std::shared_ptr<AppState>& state() const { return state_; }

 private:
  std::shared_ptr<AppState> state_;
};

}  // namespace duvo3
