// The branches of dapp's methods for the application's objects and its shared values.
#include <locale>
#include <sstream>

#include "host/common/app_registry.h"
#include "host/common/shared_state.h"
#include "host/renderer/api/app_methods.h"
#include "host/renderer/api/app_object.h"
#include "host/renderer/api/app_texts.h"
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
std::string Name(AppCallFrame& frame) { return frame.StringArgument(0); }

void FailWhenRegistered(const char* kind, const std::string& name, const char* text) {
  if (!RegistryGet(kind, name).isNull()) throw text;
}

}  // namespace

// ---- Windows ----

void CreateChromeWin(AppCallFrame& frame) {
  frame.Add(frame.StringArgument(0));
  frame.send = true;
  frame.ReturnBool(true);
}

void CreateWin(AppCallFrame& frame) {
  const std::string name = Name(frame);
  FailWhenRegistered(kRegistryKindWin, name, kWinAlreadyExists);
  const std::string options = JsonToText(V8ValueToJson(frame.Argument(1)));
  frame.Add(name);
  frame.Add(options);
  frame.send = true;
  frame.app.CreateWinObject(frame.context, name, options);
  frame.Return(frame.app.LookupWinObject(frame.context, name));
}

void GetWin(AppCallFrame& frame) { frame.Return(frame.app.LookupWinObject(frame.context, Name(frame))); }
void GetAllWin(AppCallFrame& frame) { frame.ReturnString(frame.app.GetAllWinNames()); }

void RemoveWin(AppCallFrame& frame) {
  const std::string name = Name(frame);
  frame.Add(name);
  frame.send = true;
  frame.ReturnBool(frame.app.RemoveWinObject(name));
}

// ---- Trays: recorded in the shared registry, their icons owned by the browser process ----

void CreateTray(AppCallFrame& frame) {
  const std::string name = Name(frame);
  FailWhenRegistered(kRegistryKindTray, name, kTrayAlreadyExists);
  frame.Add(name);
  frame.send = true;
  frame.app.createTray(name, 1);
  frame.Return(frame.app.getTray(frame.context, name));
}

void GetTray(AppCallFrame& frame) { frame.Return(frame.app.getTray(frame.context, Name(frame))); }
void GetAllTray(AppCallFrame& frame) { frame.ReturnString(frame.app.getAllTray()); }

void RemoveTray(AppCallFrame& frame) {
  const std::string name = Name(frame);
  frame.Add(name);
  frame.send = true;
  frame.ReturnBool(frame.app.removeTray(name));
}

// ---- Objects of this render process only ----

void CreateDB(AppCallFrame& frame) {
  const std::string name = Name(frame);
  if (frame.app.dbObjects().Contains(name)) throw kDbAlreadyExists;
  frame.app.createDB(name, Utf8ToAnsi(frame.StringArgument(1)));
  frame.Return(frame.app.getDB(frame.context, name));
}
void GetDB(AppCallFrame& frame) { frame.Return(frame.app.getDB(frame.context, Name(frame))); }
void GetAllDB(AppCallFrame& frame) { frame.ReturnString(frame.app.getAllDB()); }
void RemoveDB(AppCallFrame& frame) { frame.ReturnBool(frame.app.removeDB(Name(frame))); }

void CreateReg(AppCallFrame& frame) {
  const std::string name = Name(frame);
  if (frame.app.regObjects().Contains(name)) throw kRegAlreadyExists;
  frame.app.createReg(name);
  frame.Return(frame.app.getReg(frame.context, name));
}
void GetReg(AppCallFrame& frame) { frame.Return(frame.app.getReg(frame.context, Name(frame))); }
void GetAllReg(AppCallFrame& frame) { frame.ReturnString(frame.app.getAllReg()); }
void RemoveReg(AppCallFrame& frame) { frame.ReturnBool(frame.app.removeReg(Name(frame))); }

void CreateTextFile(AppCallFrame& frame) {
  const std::string name = Name(frame);
  if (frame.app.textFileObjects().Contains(name)) throw kTextFileAlreadyExists;
  frame.app.createTextFile(name);
  frame.Return(frame.app.getTextFile(frame.context, name));
}
void GetTextFile(AppCallFrame& frame) { frame.Return(frame.app.getTextFile(frame.context, Name(frame))); }
void GetAllTextFile(AppCallFrame& frame) { frame.ReturnString(frame.app.getAllTextFile()); }
void RemoveTextFile(AppCallFrame& frame) { frame.ReturnBool(frame.app.removeTextFile(Name(frame))); }

// Workbooks are checked against the shared registry, like windows and trays.
void CreateXls(AppCallFrame& frame) {
  const std::string name = Name(frame);
  FailWhenRegistered(kRegistryKindXls, name, kXlsAlreadyExists);
  frame.app.createXls(name);
  frame.Return(frame.app.getXls(frame.context, name));
}
void GetXls(AppCallFrame& frame) { frame.Return(frame.app.getXls(frame.context, Name(frame))); }
void GetAllXls(AppCallFrame& frame) { frame.ReturnString(frame.app.getAllXls()); }
void RemoveXls(AppCallFrame& frame) { frame.ReturnBool(frame.app.removeXls(Name(frame))); }

// ---- Transfer tasks ----

void CreateTransferTask(AppCallFrame& frame) {
  const std::string id = NewGuidText();
  std::string url;
  std::string fileName;
  if (frame.Count() >= 3) throw kParamsInvalid;
  if (frame.Count() == 2 && jsc_value_is_string(frame.Argument(0)) &&
      jsc_value_is_string(frame.Argument(1))) {
    const std::string path = frame.StringArgument(1);
    if (!CreatePathOnDisk(path)) throw kIllegalFileName;
    url = frame.StringArgument(0);
    fileName = path;
  }
  // Other calls make a task without address or file, which the script completes later.
  if (frame.call.name == "createUploadTask") {
    frame.app.createUploadTask(id, url, fileName);
    frame.Return(frame.app.getUploadTask(frame.context, id));
  } else {
    frame.app.createDownloadTask(id, url, fileName);
    frame.Return(frame.app.getDownloadTask(frame.context, id));
  }
}

void GetDownloadTask(AppCallFrame& frame) { frame.Return(frame.app.getDownloadTask(frame.context, Name(frame))); }
void GetAllDownloadTask(AppCallFrame& frame) { frame.ReturnString(frame.app.getAllDownloadTask()); }
void RemoveDownloadTask(AppCallFrame& frame) { frame.ReturnBool(frame.app.removeDownloadTask(Name(frame))); }
void GetUploadTask(AppCallFrame& frame) { frame.Return(frame.app.getUploadTask(frame.context, Name(frame))); }
void GetAllUploadTask(AppCallFrame& frame) { frame.ReturnString(frame.app.getAllUploadTask()); }
void RemoveUploadTask(AppCallFrame& frame) { frame.ReturnBool(frame.app.removeUploadTask(Name(frame))); }

// ---- Shared values: none of them sends a message, the store lives in the shared registry ----

void PutObj(AppCallFrame& frame) {
  frame.ReturnBool(frame.app.state()->customObjects().PutObj(Name(frame), frame.Argument(1), frame.browserId));
}

void GetObj(AppCallFrame& frame) {
  frame.Return(frame.app.state()->customObjects().GetObj(frame.context, Name(frame), frame.browserId,
                                                         frame.app.customFunctionHandler()));
}

void RemoveObj(AppCallFrame& frame) {
  frame.ReturnBool(frame.app.state()->customObjects().RemoveObj(Name(frame), frame.browserId));
}

void PutStr(AppCallFrame& frame) {
  frame.ReturnBool(frame.app.state()->customObjects().PutStr(Name(frame), ValueToStoredText(frame.Argument(1))));
}

void GetStr(AppCallFrame& frame) { frame.ReturnString(frame.app.state()->customObjects().GetStr(Name(frame))); }

void RemoveStr(AppCallFrame& frame) { frame.ReturnBool(frame.app.state()->customObjects().RemoveStr(Name(frame))); }

}  // namespace app_branch

}  // namespace duvo3
