#include "host/renderer/api/app_object.h"

#include <span>

#include "host/common/app_registry.h"
#include "host/common/shared_state.h"
#include "host/renderer/api/listener_map.h"
#include "host/renderer/api/script_contexts.h"
#include "lib/base/app_values.h"
#include "lib/base/text.h"

namespace duvo3 {

namespace {

// Create of every kind: an empty name makes nothing; a name already held keeps its object.
template <typename T, typename Make>
bool CreateIn(ObjectMap<T>& map, const std::string& name, Make make) {
  if (name.empty()) return false;
  if (!map.Contains(name)) map.Insert(name, make());
  return true;
}

// Get of every kind held only by this process.
template <typename T, typename Factory>
GRef<JSCValue> GetFrom(const ObjectMap<T>& map, JSCContext* context, const std::string& name,
                       Factory factory) {
  std::shared_ptr<T> object = map.Find(name);
  if (!object) return GRef<JSCValue>(jsc_value_new_null(context));
  return ((*object).*factory)(context);
}

// Remove of every kind held only by this process: the script objects of the name go in every
// context, and so do the listeners of its events.
template <typename T>
bool RemoveFrom(ObjectMap<T>& map, const char* kind, const std::string& name,
                std::span<const char* const> events = {}) {
  if (name.empty() || !map.Erase(name)) return false;
  ScriptObjectCache().Erase(kind, name);
  for (const char* event : events) ScriptListeners().Erase(OwnNamedListenerKey(name, event));
  return true;
}

std::shared_ptr<AppObject>& Instance() {
  // Never destroyed: the shared values it holds are script values of contexts that the engine
  // may have torn down before static destruction runs.
  static auto* instance = new std::shared_ptr<AppObject>;
  return *instance;
}

}  // namespace

AppObject::AppObject(int applicationBrowserId)
    : applicationBrowserId_(applicationBrowserId),
      state_(std::make_shared<AppState>()),
      functions_(std::make_shared<CustomFuncV8Handler>(state_)) {}

bool AppObject::createTray(const std::string& name, int shellFlag) {
  if (!CreateIn(trayObjects_, name, [&] {
        return std::make_shared<TrayObject>(applicationBrowserId_, name, shellFlag);
      })) {
    return false;
  }
  Json::Value record(Json::objectValue);
  record["name"] = name;
  record["browserId"] = applicationBrowserId_;
  record["iconIndex"] = 0;
  RegistryPut(kRegistryKindTray, record);
  return true;
}

bool AppObject::createDB(const std::string& name, const std::string& ansiPath) {
  return CreateIn(dbObjects_, name, [&] {
    return std::make_shared<DbObject>(applicationBrowserId_, name, AnsiToUtf8(ansiPath));
  });
}

bool AppObject::createDownloadTask(const std::string& id, const std::string& url,
                                   const std::string& fileName) {
  return CreateIn(downloadTaskObjects_, id,
                  [&] { return std::make_shared<DownloadTaskObject>(id, url, fileName); });
}

bool AppObject::createUploadTask(const std::string& id, const std::string& url,
                                 const std::string& fileName) {
  return CreateIn(uploadTaskObjects_, id,
                  [&] { return std::make_shared<UploadTaskObject>(id, url, fileName); });
}

bool AppObject::createReg(const std::string& name) {
  return CreateIn(regObjects_, name,
                  [&] { return std::make_shared<RegObject>(applicationBrowserId_, name); });
}

bool AppObject::createTextFile(const std::string& name) {
  return CreateIn(textFileObjects_, name,
                  [&] { return std::make_shared<TextFileObject>(applicationBrowserId_, name); });
}

bool AppObject::createXls(const std::string& name) {
  return CreateIn(xlsObjects_, name, [&] { return std::make_shared<XlsObject>(0, name); });
}

GRef<JSCValue> AppObject::getTray(JSCContext* context, const std::string& name) {
  if (RegistryGet(kRegistryKindTray, name).isNull()) return GRef<JSCValue>(jsc_value_new_null(context));
  std::shared_ptr<TrayObject> tray = FindTray(name);
  if (!tray) {
    // A tray made by another process: this process works it through a shell of its own.
    tray = std::make_shared<TrayObject>(ContextBrowserId(context), name, 1);
    trayObjects_.Insert(name, tray);
  }
  return tray->MakeTrayV8Object(context);
}

GRef<JSCValue> AppObject::getDB(JSCContext* context, const std::string& name) {
  return GetFrom(dbObjects_, context, name, &DbObject::MakeDbV8Object);
}
GRef<JSCValue> AppObject::getDownloadTask(JSCContext* context, const std::string& id) {
  return GetFrom(downloadTaskObjects_, context, id, &DownloadTaskObject::MakeDownloadTaskV8Object);
}
GRef<JSCValue> AppObject::getUploadTask(JSCContext* context, const std::string& id) {
  return GetFrom(uploadTaskObjects_, context, id, &UploadTaskObject::MakeUploadTaskV8Object);
}
GRef<JSCValue> AppObject::getReg(JSCContext* context, const std::string& name) {
  return GetFrom(regObjects_, context, name, &RegObject::MakeRegV8Object);
}
GRef<JSCValue> AppObject::getTextFile(JSCContext* context, const std::string& name) {
  return GetFrom(textFileObjects_, context, name, &TextFileObject::MakeTextFileV8Object);
}
GRef<JSCValue> AppObject::getXls(JSCContext* context, const std::string& name) {
  return GetFrom(xlsObjects_, context, name, &XlsObject::MakeXlsV8Object);
}

std::string AppObject::getAllTray() const {
  const Json::Value document = RegistryGet(kRegistryKindApp, AppName());
  Json::Value names(Json::arrayValue);
  if (document.isObject() && document["trayMap"].isObject()) {
    for (const std::string& name : document["trayMap"].getMemberNames()) names.append(name);
  }
  return JsonToText(names);
}

bool AppObject::removeTray(const std::string& name) {
  if (name.empty()) return false;
  trayObjects_.Erase(name);
  ScriptObjectCache().Erase(kKindTray, name);
  for (const char* event : kTrayEvents) ScriptListeners().Erase(OwnNamedListenerKey(name, event));
  RegistryRemove(kRegistryKindTray, name);
  return true;
}

bool AppObject::removeDB(const std::string& name) { return RemoveFrom(dbObjects_, kKindDb, name); }
bool AppObject::removeDownloadTask(const std::string& id) {
  return RemoveFrom(downloadTaskObjects_, kKindDownloadTask, id, kDownloadTaskEvents);
}
bool AppObject::removeUploadTask(const std::string& id) {
  return RemoveFrom(uploadTaskObjects_, kKindUploadTask, id, kUploadTaskEvents);
}
bool AppObject::removeReg(const std::string& name) { return RemoveFrom(regObjects_, kKindReg, name); }
bool AppObject::removeTextFile(const std::string& name) {
  return RemoveFrom(textFileObjects_, kKindTextFile, name);
}

bool AppObject::removeXls(const std::string& name) {
  if (name.empty()) return false;
  xlsObjects_.Erase(name);
  ScriptObjectCache().Erase(kKindXls, name);
  return true;
}

AppObject* AppObjectInstance() { return Instance().get(); }
std::shared_ptr<AppObject> AppObjectShared() { return Instance(); }
void ReplaceAppObject(std::shared_ptr<AppObject> app) { Instance() = std::move(app); }

}  // namespace duvo3
