#include "windows/renderer/win_family.h"

#include "host/common/app_registry.h"
#include "host/common/shared_state.h"
#include "host/renderer/api/app_methods.h"
#include "host/renderer/api/app_object.h"
#include "host/renderer/api/synthetic_mouse.h"
#include "lib/base/text.h"
#include "windows/common/window_options.h"
#include "windows/renderer/win_host.h"

namespace duvo3 {

namespace {

// The window's option record. Whatever the script passed, the record is an object, so the
// registry always gets a window record it can name.
Json::Value OptionsRecord(const Json::Value& parsed) {
  return parsed.isObject() ? parsed : Json::Value(Json::objectValue);
}

ObjectMap<RendererWinHost>& Windows(AppObject& app) { return app.Objects<RendererWinHost>(); }

std::shared_ptr<RendererWinHost> MakeWin(AppObject&, const std::string& name, const FamilyCall& call) {
  Json::Value options = OptionsRecord(ParseJsonText(call.optionsText));
  // The record carries the effective options, as the browser process's record will: the size
  // within its limits already, so that the window reads back a size it can have (not the
  // parser's default width) before the browser process has placed it.
  const ScreenSize screen = PrimaryScreenSize();
  WindowOptions parsed = ParseWindowOptions(options, ScreenExtent{screen.width, screen.height});
  ClampNewWindowSize(parsed, options);
  const int browserId = call.frame.browserId;
  auto win = std::make_shared<RendererWinHost>(options, name, browserId);
  options["name"] = name;
  options["browserId"] = browserId;
  RegistryPut(kRegistryKindWin, options);
  return win;
}

// A window made by another process: this process works it through an object of its own.
std::shared_ptr<RendererWinHost> WinShell(AppObject&, const std::string& name, Json::Value record, int browserId) {
  return std::make_shared<RendererWinHost>(OptionsRecord(record), name, browserId);
}

std::string WinNames(AppObject&) { return AppRecordNames("winMap"); }

constexpr RecordedFamily<AppObject, RendererWinHost> kWinRecord{true, &WinShell, &WinNames};

// Remove is true for every name but the empty one; the browser process drops the record as
// well when it destroys the window.
constexpr ObjectFamily<AppObject, RendererWinHost> kWinFamily{
    ObjectKind::kWin, &Windows, kWinAlreadyExists, ExistenceCheck::kSharedRegistry, {}, true, &MakeWin, &kWinRecord};

// A Chrome-style window of the url: made by the browser process alone.
void CreateChromeWin(AppObject&, CallFrame& frame) {
  frame.Add(frame.StringArgument(0));
  frame.send = true;
  frame.ReturnBool(true);
}

}  // namespace

std::string RecordParent(const RendererWinHost& win) { return win.name(); }

void RegisterWinFamily() {
  std::vector<ScriptMethod<AppObject>> rows = {
      {"createChromeWin", ArgCheck::Exactly({ArgType::kString}), &InFrame<AppObject, &CreateChromeWin>}};
  for (ScriptMethod<AppObject>& row :
       FamilyMethods<kWinFamily>("Win", ArgCheck::Exactly({ArgType::kString, ArgType::kAny}))) {
    rows.push_back(std::move(row));
  }
  AddAppMethods(AppMethodPlace::kBeforeSharedValues, std::move(rows));
}

}  // namespace duvo3
