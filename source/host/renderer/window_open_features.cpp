#include "host/renderer/window_open_features.h"

#include <memory>
#include <string>

#include <json/json.h>

#include "host/common/popup_features.h"
#include "host/common/shared_state.h"
#include "lib/base/text.h"
#include "lib/script/gchar_ptr.h"
#include "lib/script/gobject_ref.h"
#include "lib/script/script_exception_scope.h"
#include "lib/script/script_function.h"

namespace duvo3 {

namespace {

// The original and Reflect.apply are taken before any page script runs, and the marking
// function is reachable only through the wrapper's closure, so that nothing a page redefines
// later changes what the wrapper calls. A call without features leaves nothing.
inline constexpr const char kWrapScript[] = R"JS((function (mark) {
  var original = window.open;
  var apply = Reflect.apply;
  if (typeof original !== "function") return;
  window.open = function open() {
    var features = arguments.length > 2 ? arguments[2] : undefined;
    var text = features === undefined || features === null ? "" : String(features);
    if (text !== "") mark(text);
    try {
      return apply(original, this, arguments);
    } finally {
      if (text !== "") mark();
    }
  };
}))JS";

// mark(text) files the text under the page's key; mark() takes it away.
class FeaturesMark : public ScriptFunctionHandler {
 public:
  explicit FeaturesMark(int browserId) : browserId_(browserId) {}

  ScriptCallResult Execute(const ScriptCall& call) override {
    const std::string key = PopupFeaturesKey(browserId_);
    if (!call.arguments.empty() && jsc_value_is_string(call.arguments[0])) {
      std::string text = TakeGChar(jsc_value_to_string(call.arguments[0]));
      text.resize(Utf8PrefixLength(text, kPopupFeaturesLimit));
      Json::Value record;
      record["data"] = text;
      ReplyStorePut(key, record);
    } else {
      ReplyStoreTake(key);
    }
    return {};
  }

 private:
  int browserId_;
};

}  // namespace

void WrapWindowOpen(JSCContext* context, int browserId) {
  if (context == nullptr) return;
  ScriptExceptionScope scope(context);
  GRef<JSCValue> wrap(jsc_context_evaluate(context, kWrapScript, -1));
  if (scope.Failed() || !wrap || !jsc_value_is_function(wrap.get())) return;
  GRef<JSCValue> mark =
      NewScriptFunction(context, "mark", std::make_shared<FeaturesMark>(browserId));
  GRef<JSCValue> ignored(
      jsc_value_function_call(wrap.get(), JSC_TYPE_VALUE, mark.get(), G_TYPE_NONE));
}

}  // namespace duvo3
