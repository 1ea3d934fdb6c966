#include "host/renderer/api/app_object.h"

#include "host/common/app_registry.h"
#include "host/common/shared_state.h"
#include "host/renderer/api/app_families.h"
#include "host/renderer/api/app_texts.h"
#include "host/renderer/api/listener_map.h"
#include "host/renderer/api/script_contexts.h"
#include "host/common/app_settings.h"
#include "lib/base/files.h"
#include "lib/base/text.h"

namespace duvo3 {

namespace {

std::shared_ptr<AppObject>& Instance() {
  // Never destroyed: the shared values it holds are script values of contexts that the engine
  // may have torn down before static destruction runs.
  static auto* instance = new std::shared_ptr<AppObject>;
  return *instance;
}

}  // namespace

namespace family_make {

std::shared_ptr<DbObject> Db(AppObject& app, const std::string& name, CallFrame& frame) {
  // Normalised as the path goes to the database; a text holding NUL stays whole and names no
  // file.
  const std::string path = frame.StringArgument(1);
  return std::make_shared<DbObject>(app.applicationBrowserId(), name,
                                    HoldsNul(path) ? path : NormalizeUtf8(path));
}
std::shared_ptr<RegObject> Reg(AppObject& app, const std::string& name, CallFrame&) {
  return std::make_shared<RegObject>(app.applicationBrowserId(), name);
}
std::shared_ptr<TextFileObject> TextFile(AppObject& app, const std::string& name, CallFrame&) {
  return std::make_shared<TextFileObject>(app.applicationBrowserId(), name);
}
std::shared_ptr<XlsObject> Xls(AppObject&, const std::string& name, CallFrame&) {
  return std::make_shared<XlsObject>(0, name);
}

}  // namespace family_make

AppObject::AppObject(int applicationBrowserId)
    : applicationBrowserId_(applicationBrowserId),
      state_(std::make_shared<AppState>()),
      functions_(std::make_shared<CustomFuncJsHandler>(state_)) {}

std::string AppObject::name() const { return ProcessSettings().app_name; }

std::string AppObject::SendFailedText(const std::string& method) { return AppSendFailedText(method); }

bool AppObject::createTray(const std::string& name, int shellFlag) {
  if (name.empty()) return false;
  if (!trayObjects_.Contains(name)) {
    trayObjects_.Insert(name, std::make_shared<TrayObject>(applicationBrowserId_, name, shellFlag));
  }
  Json::Value record(Json::objectValue);
  record["name"] = name;
  record["browserId"] = applicationBrowserId_;
  record["iconIndex"] = 0;
  RegistryPut(kRegistryKindTray, record);
  return true;
}

GRef<JSCValue> AppObject::getTray(JSCContext* context, const std::string& name) {
  // A tray made by another process: this process works it through a shell of its own.
  return GetRegistered(trayObjects_, ObjectKind::kTray, context, name, [&](const Json::Value&) {
    return std::make_shared<TrayObject>(ContextBrowserId(context), name, 1);
  });
}

std::string AppObject::getAllTray() const { return AppRecordNames("trayMap"); }

std::string AppRecordNames(const char* mapMember) {
  const Json::Value document = RegistryGet(kRegistryKindApp, ProcessSettings().app_name);
  Json::Value names(Json::arrayValue);
  if (document.isObject() && document[mapMember].isObject()) {
    for (const std::string& name : document[mapMember].getMemberNames()) names.append(name);
  }
  return JsonToText(names);
}

bool AppObject::removeTray(const std::string& name) {
  if (name.empty()) return false;
  trayObjects_.Erase(name);
  ScriptObjectCache().Erase(kObjectKindTray, name);
  for (const char* event : kTrayEvents) ScriptListeners().Erase({ObjectKind::kTray, name, event});
  RegistryRemove(kRegistryKindTray, name);
  return true;
}

AppObject* AppObjectInstance() { return Instance().get(); }
std::shared_ptr<AppObject> AppObjectShared() { return Instance(); }
void ReplaceAppObject(std::shared_ptr<AppObject> app) { Instance() = std::move(app); }

}  // namespace duvo3
