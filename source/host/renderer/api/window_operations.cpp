// The window operations of AppObject in their render-process form: the native window is made
// by the browser process when the "CreateWin" message reaches it.
#include "host/common/app_registry.h"
#include "host/common/shared_state.h"
#include "host/renderer/api/app_families.h"
#include "host/renderer/api/app_object.h"
#include "host/renderer/api/script_contexts.h"
#include "host/renderer/api/synthetic_mouse.h"
#include "lib/base/text.h"
#include "windows/common/window_options.h"

namespace duvo3 {

namespace {

// The window's option record. Whatever the script passed, the record is an object, so the
// registry always gets a window record it can name.
Json::Value OptionsRecord(const Json::Value& parsed) {
  return parsed.isObject() ? parsed : Json::Value(Json::objectValue);
}

}  // namespace

bool AppObject::CreateWinObject(JSCContext* context, const std::string& name,
                                const std::string& optionsText) {
  if (name.empty() || optionsText.empty()) return false;
  Json::Value options = OptionsRecord(ParseJsonText(optionsText));
  // The record carries the effective options, as the browser process's record will: the size
  // within its limits already, so that the window reads back a size it can have (not the
  // parser's default width) before the browser process has placed it.
  const ScreenSize screen = PrimaryScreenSize();
  WindowOptions parsed = ParseWindowOptions(options, ScreenExtent{screen.width, screen.height});
  ClampNewWindowSize(parsed, options);
  const int browserId = ContextBrowserId(context);
  winObjects_.Insert(name, std::make_shared<RendererWinHost>(options, name, browserId));
  options["name"] = name;
  options["browserId"] = browserId;
  RegistryPut(kRegistryKindWin, options);
  return true;
}

GRef<JSCValue> AppObject::LookupWinObject(JSCContext* context, const std::string& name) {
  return GetRegistered(winObjects_, ObjectKind::kWin, context, name, [&](const Json::Value& record) {
    return std::make_shared<RendererWinHost>(OptionsRecord(record), name, ContextBrowserId(context));
  });
}

std::string AppObject::GetAllWinNames() const { return AppRecordNames("winMap"); }

bool AppObject::RemoveWinObject(const std::string& name) {
  if (name.empty()) return false;
  if (winObjects_.Erase(name)) ScriptObjectCache().Erase(kObjectKindWin, name);
  // The record goes at once, so the caller's next look-up agrees; the browser process drops
  // it as well when it destroys the window.
  RegistryRemove(kRegistryKindWin, name);
  return true;
}

}  // namespace duvo3
