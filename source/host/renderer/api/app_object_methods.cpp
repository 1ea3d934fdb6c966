// The branches of dapp's methods for the application's objects and its shared values.
#include <locale>
#include <sstream>
#include <type_traits>

#include "host/common/app_registry.h"
#include "host/common/shared_state.h"
#include "host/renderer/api/app_families.h"
#include "host/renderer/api/app_methods.h"
#include "host/renderer/api/app_object.h"
#include "host/renderer/api/app_texts.h"
#include "host/renderer/api/script_error.h"
#include "host/renderer/api/stored_value.h"
#include "lib/base/files.h"
#include "lib/base/text.h"
#include "lib/script/script_json.h"
#include "lib/script/script_value.h"

namespace duvo3 {

std::string ValueToStoredText(JSCValue* value) {
  if (jsc_value_is_string(value)) return ScriptStringToUtf8(value);
  if (jsc_value_is_boolean(value)) return jsc_value_to_boolean(value) ? "true" : "false";
  if (IsScriptInt32(value)) return std::to_string(jsc_value_to_int32(value));
  if (jsc_value_is_number(value)) {
    // Whatever the process's locale says, a stored number reads the same in every page.
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << jsc_value_to_double(value);
    return out.str();
  }
  return {};
}

namespace app_branch {

namespace {

// The name argument of the get and remove methods and of the single-name creates.
std::string Name(CallFrame& frame) { return frame.StringArgument(0); }

void FailWhenRegistered(const char* kind, const std::string& name, const char* text) {
  if (!RegistryGet(kind, name).isNull()) throw ScriptError(text);
}

}  // namespace

// ---- Windows ----

void CreateChromeWin(AppObject& app, CallFrame& frame) {
  frame.Add(frame.StringArgument(0));
  frame.send = true;
  frame.ReturnBool(true);
}

void CreateWin(AppObject& app, CallFrame& frame) {
  const std::string name = Name(frame);
  FailWhenRegistered(kRegistryKindWin, name, kWinAlreadyExists);
  const std::string options = JsonToText(StorableArgument(frame.Argument(1)));
  frame.Add(name);
  frame.Add(options);
  frame.send = true;
  app.CreateWinObject(frame.context, name, options);
  frame.Return(app.LookupWinObject(frame.context, name));
}

void GetWin(AppObject& app, CallFrame& frame) { frame.Return(app.LookupWinObject(frame.context, Name(frame))); }
void GetAllWin(AppObject& app, CallFrame& frame) { frame.ReturnString(app.GetAllWinNames()); }

void RemoveWin(AppObject& app, CallFrame& frame) {
  const std::string name = Name(frame);
  frame.Add(name);
  frame.send = true;
  frame.ReturnBool(app.RemoveWinObject(name));
}

// ---- Trays: recorded in the shared registry, their icons owned by the browser process ----

void CreateTray(AppObject& app, CallFrame& frame) {
  const std::string name = Name(frame);
  FailWhenRegistered(kRegistryKindTray, name, kTrayAlreadyExists);
  frame.Add(name);
  frame.send = true;
  app.createTray(name, 1);
  frame.Return(app.getTray(frame.context, name));
}

void GetTray(AppObject& app, CallFrame& frame) { frame.Return(app.getTray(frame.context, Name(frame))); }
void GetAllTray(AppObject& app, CallFrame& frame) { frame.ReturnString(app.getAllTray()); }

void RemoveTray(AppObject& app, CallFrame& frame) {
  const std::string name = Name(frame);
  frame.Add(name);
  frame.send = true;
  frame.ReturnBool(app.removeTray(name));
}

// ---- Transfer tasks: creation reads its own arguments; get, getAll and remove are generated
// from the families' rows ----

void CreateTransferTask(AppObject& app, CallFrame& frame) {
  const std::string id = NewGuidText();
  std::string url;
  std::string fileName;
  if (frame.Count() >= 3) throw ScriptError(kParamsInvalid);
  if (frame.Count() == 2 && jsc_value_is_string(frame.Argument(0)) &&
      jsc_value_is_string(frame.Argument(1))) {
    const std::string path = frame.StringArgument(1);
    // An upload sends a file that is there: it makes nothing on disk.
    const bool made = frame.call.name == "createUploadTask" ? CanOpenFile(path) : CreatePathOnDisk(path);
    if (!made) throw ScriptError(kIllegalFileName);
    url = frame.StringArgument(0);
    fileName = path;
  }
  // Other calls make a task without address or file, which the script completes later.
  auto create = [&](const auto& family) {
    using Task = typename std::remove_cvref_t<decltype(family)>::Object;
    CreateInFamily(app, family, id, [&] { return std::make_shared<Task>(id, url, fileName); });
    frame.Return(GetFromFamily(app, family, frame.context, id));
  };
  if (frame.call.name == "createUploadTask") {
    create(kUploadTaskFamily);
  } else {
    create(kDownloadTaskFamily);
  }
}

// ---- Shared values: none of them sends a message, the store lives in the shared registry ----

void PutObj(AppObject& app, CallFrame& frame) {
  frame.ReturnBool(app.state()->customObjects().PutObj(Name(frame), frame.Argument(1), frame.browserId));
}

void GetObj(AppObject& app, CallFrame& frame) {
  frame.Return(app.state()->customObjects().GetObj(frame.context, Name(frame), frame.browserId,
                                                         app.customFunctionHandler()));
}

void RemoveObj(AppObject& app, CallFrame& frame) {
  frame.ReturnBool(app.state()->customObjects().RemoveObj(Name(frame), frame.browserId));
}

void PutStr(AppObject& app, CallFrame& frame) {
  frame.ReturnBool(app.state()->customObjects().PutStr(Name(frame), ValueToStoredText(frame.Argument(1))));
}

void GetStr(AppObject& app, CallFrame& frame) { frame.ReturnString(app.state()->customObjects().GetStr(Name(frame))); }

void RemoveStr(AppObject& app, CallFrame& frame) { frame.ReturnBool(app.state()->customObjects().RemoveStr(Name(frame))); }

}  // namespace app_branch

}  // namespace duvo3
