#include "system/renderer/system_object.h"

#include <memory>
#include <string>

#include "host/renderer/context_installers.h"
#include "lib/base/callback_guard.h"
#include "host/common/app_settings.h"
#include "lib/base/text.h"
#include "lib/script/script_json.h"
#include "lib/script/script_value.h"

namespace duvo3 {

namespace {

GRef<JSCValue> ParamsValue(JSCContext* context) {
  const std::string text = NormalizeUtf8(ProcessSettings().launch_params);
  const Json::Value json = ParseJsonText(text);
  if (json.isObject() || json.isArray()) return JsonToJsValue(context, json);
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
  auto state = std::make_shared<SystemFunctionsState>();
  const SystemInfo& process = ProcessSystemInfo();
  // Values fixed now; the object's accessors hand out these very values (params is the same
  // object at every read).
  const auto text = [&](const std::string& utf8) { return NewScriptString(context, utf8); };
  state->properties = {
      {"binPath", text(NormalizeUtf8(ProcessSettings().exe_folder))},
      {"workPath", text(NormalizeUtf8(ProcessSettings().app_folder))},
      {"version", text(process.version())},
      {"hostname", text(process.host_name())},
      {"params", ParamsValue(context)},
      {"ieVersion", text(process.ie_version())},
      {"osVersion", text(process.os_name())},
      {"name", text(ProcessSettings().program_file_name)},
      {"dllPath", text(NormalizeUtf8(ProcessSettings().dll_folder))},
      {"scale", GRef<JSCValue>(jsc_value_new_number(context, ProcessSettings().scale_factor))},
      {"userInfo", UserInfoValue(context, process)},
  };
  return BuildScriptObject(context, SystemFunctionsKind(), ResolveStrongly(std::move(state)));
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
