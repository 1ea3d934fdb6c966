// dapp: the application's script object, one per script context.
#include "host/common/app_registry.h"
#include "host/common/shared_state.h"
#include "host/renderer/api/app_methods.h"
#include "host/renderer/api/app_object.h"
#include "host/renderer/api/app_texts.h"
#include "host/common/app_settings.h"
#include "lib/script/script_json.h"
#include "lib/script/script_value.h"

namespace duvo3 {

namespace {

// Every property is read from the application record at each access, so a change that the
// browser process makes (a reloaded manifest) shows in every context at once.
ScriptCallResult ReadAppRecord(AppObject&, JSCContext* context, const std::string& name) {
  const Json::Value record = RegistryGetAppMembers({name});
  if (record.isNull()) return ScriptCallResult::Throw(kAppNotExists);
  return ScriptCallResult::Return(JsonToJsValue(context, record.get(name, Json::Value())));
}

// The 15 read-only properties, in their documented order.
constexpr const char* kAppProperties[] = {
    "name",           "type",          "version",          "description",  "manifest_version",
    "path",           "id",            "url",              "isDevMode",    "isDetectIeFileDownload",
    "proxy_server",   "cache_path",    "defaultDownloadPath", "showDownloadDlg", "silentDownload",
};

ScriptObjectKind<AppObject> MakeAppKind() {
  ScriptObjectKind<AppObject> kind;
  kind.kind = kObjectKindApp;
  kind.methodGoneText = kAppGone;
  kind.propertyGoneText = kAppNotExists;
  for (const char* name : kAppProperties) kind.properties.push_back({name, &ReadAppRecord, nullptr});
  kind.methods = AppMethods();
  return kind;
}

}  // namespace

const ScriptObjectKind<AppObject>& AppObject::ScriptKind() {
  static const ScriptObjectKind<AppObject> kind = MakeAppKind();
  return kind;
}

GRef<JSCValue> AppObject::MakeJsObject(JSCContext* context) {
  return MakeScriptObject<AppObject>(context, ScriptKind(), ProcessSettings().app_name, ResolveWeakly(shared_from_this()));
}

}  // namespace duvo3
