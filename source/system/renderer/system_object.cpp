#include "system/renderer/system_object.h"

#include <memory>
#include <string>

#include "host/renderer/context_installers.h"
#include "lib/base/callback_guard.h"
#include "lib/base/app_values.h"
#include "lib/base/text.h"
#include "lib/script/script_json.h"
#include "lib/script/script_value.h"

namespace duvo3 {

namespace {

GRef<JSCValue> ParamsValue(JSCContext* context) {
  const std::string text = AnsiToUtf8(LaunchParams());
  const Json::Value json = ParseJsonText(text);
  if (json.isObject() || json.isArray()) return JsonToV8Value(context, json);
  return NewScriptString(context, text);
}

GRef<JSCValue> UserInfoValue(JSCContext* context, const SystemInfo& info) {
  GRef<JSCValue> user(jsc_value_new_object(context, nullptr, nullptr));
  DefineScriptProperty(user.get(), "username", NewScriptString(context, info.user_name()).get(),
                       kReadOnlyProperty);
  GRef<JSCValue> admin(jsc_value_new_boolean(context, info.is_administrator()));
  DefineScriptProperty(user.get(), "isAdmin", admin.get(), kReadOnlyProperty);
  return user;
}

}  // namespace

GRef<JSCValue> BuildSystemObject(JSCContext* context) {
  const SystemInfo& process = ProcessSystemInfo();
  GRef<JSCValue> object(jsc_value_new_object(context, nullptr, nullptr));
  // Values fixed now, in their documented order; read-only data properties, so a write
  // changes nothing (and throws only in strict code, as for any read-only property).
  const auto text = [&](const std::string& utf8) { return NewScriptString(context, utf8); };
  const std::pair<const char*, GRef<JSCValue>> properties[] = {
      {"binPath", text(AnsiToUtf8(ExeFolder()))},
      {"workPath", text(AnsiToUtf8(AppFolder()))},
      {"version", text(process.version())},
      {"hostname", text(process.host_name())},
      {"params", ParamsValue(context)},
      {"ieVersion", text(process.ie_version())},
      {"osVersion", text(process.os_name())},
      {"name", text(ProgramFileName())},
      {"dllPath", text(AnsiToUtf8(DllFolder()))},
      {"scale", GRef<JSCValue>(jsc_value_new_number(context, ScaleFactor()))},
      {"userInfo", UserInfoValue(context, process)},
  };
  for (const auto& [name, value] : properties) {
    DefineScriptProperty(object.get(), name, value.get(), kReadOnlyProperty);
  }

  const ScriptObjectKind<SystemFunctionsState>& kind = SystemFunctionsKind();
  std::shared_ptr<ScriptFunctionHandler> handler =
      MakeKindHandler(kind, ResolveStrongly(std::make_shared<SystemFunctionsState>()));
  for (const ScriptMethod<SystemFunctionsState>& method : kind.methods) {
    GRef<JSCValue> function = NewScriptFunction(context, method.name, handler);
    DefineScriptProperty(object.get(), method.name, function.get(), kReadOnlyProperty);
  }
  return object;
}

void RegisterSystemObjectInstaller() {
  SetContextInstaller(ContextSlot::kSystemObject, ContextInstaller{
      [](const ContextSetup& setup) {
        // A failure leaves this context without duvo but lets the objects after it be set.
        GuardCallback("system object", [&] {
          GRef<JSCValue> object = BuildSystemObject(setup.context);
          GRef<JSCValue> global(jsc_context_get_global_object(setup.context));
          DefineScriptProperty(global.get(), kSystemGlobalName, object.get(), kPlainProperty);
        });
      },
      nullptr});
}

}  // namespace duvo3
