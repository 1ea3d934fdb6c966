#include "services/renderer/tray_family.h"

#include "host/common/app_registry.h"
#include "host/renderer/api/app_methods.h"
#include "host/renderer/api/app_object.h"

namespace duvo3 {

namespace {

ObjectMap<TrayObject>& Trays(AppObject& app) { return app.Objects<TrayObject>(); }

// Recorded in the shared registry, the icon owned by the browser process: this process holds a
// shell of the tray (shell flag 1) that sends the tray's methods.
std::shared_ptr<TrayObject> MakeTray(AppObject& app, const std::string& name, const FamilyCall&) {
  Json::Value record(Json::objectValue);
  record["name"] = name;
  record["browserId"] = app.applicationBrowserId();
  record["iconIndex"] = 0;
  RegistryPut(kRegistryKindTray, record);
  return std::make_shared<TrayObject>(app.applicationBrowserId(), name, 1);
}

// A tray made by another process: this process works it through a shell of its own.
std::shared_ptr<TrayObject> TrayShell(AppObject&, const std::string& name, Json::Value, int browserId) {
  return std::make_shared<TrayObject>(browserId, name, 1);
}

std::string TrayNames(AppObject&) { return AppRecordNames("trayMap"); }

constexpr RecordedFamily<AppObject, TrayObject> kTrayRecord{false, &TrayShell, &TrayNames};

// Remove is true for every name but the empty one, and the tray's listeners go with it.
constexpr ObjectFamily<AppObject, TrayObject> kTrayFamily{
    ObjectKind::kTray, &Trays, kTrayAlreadyExists, ExistenceCheck::kSharedRegistry,
    kTrayEvents, true, &MakeTray, &kTrayRecord};

}  // namespace

void RegisterTrayFamily() {
  AddAppMethods(AppMethodPlace::kBeforeSharedValues,
                FamilyMethods<kTrayFamily>("Tray", ArgCheck::Exactly({ArgType::kString})));
}

std::shared_ptr<TrayObject> FindTray(const std::string& trayName) { return FindAppObject<TrayObject>(trayName); }

}  // namespace duvo3
