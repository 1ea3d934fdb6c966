#include "host/renderer/api/custom_function_handler.h"

namespace duvo3 {

ScriptCallResult CustomFuncV8Handler::Execute(const ScriptCall& call) {
  return ScriptCallResult::Return(GRef<JSCValue>(jsc_value_new_null(call.context)));
}

}  // namespace duvo3
