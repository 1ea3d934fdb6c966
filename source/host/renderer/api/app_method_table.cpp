// The 62 methods of dapp as data: name, argument rule and branch, in the order in which the
// script object lists them.
#include "host/renderer/api/app_methods.h"

namespace duvo3 {

namespace {

using A = ArgType;

ScriptMethod<AppObject> M(const char* name, ArgCheck check, ScriptMethod<AppObject>::Body body) {
  return {name, std::move(check), body};
}

ArgCheck E(std::vector<ArgType> types) { return ArgCheck::Exactly(std::move(types)); }
ArgCheck None() { return ArgCheck::None(); }

}  // namespace

const std::vector<ScriptMethod<AppObject>>& AppMethods() {
  using namespace app_branch;
  static const std::vector<ScriptMethod<AppObject>> methods = {
      M("createChromeWin", E({A::kString}), &InAppFrame<&CreateChromeWin>),
      M("createWin", E({A::kString, A::kAny}), &InAppFrame<&CreateWin>),
      M("getWin", E({A::kString}), &InAppFrame<&GetWin>),
      M("getAllWin", None(), &InAppFrame<&GetAllWin>),
      M("removeWin", E({A::kString}), &InAppFrame<&RemoveWin>),
      M("createTray", E({A::kString}), &InAppFrame<&CreateTray>),
      M("getTray", E({A::kString}), &InAppFrame<&GetTray>),
      M("getAllTray", None(), &InAppFrame<&GetAllTray>),
      M("removeTray", E({A::kString}), &InAppFrame<&RemoveTray>),
      M("createDB", E({A::kString, A::kString}), &InAppFrame<&CreateDB>),
      M("getDB", E({A::kString}), &InAppFrame<&GetDB>),
      M("getAllDB", None(), &InAppFrame<&GetAllDB>),
      M("removeDB", E({A::kString}), &InAppFrame<&RemoveDB>),
      M("createReg", E({A::kString}), &InAppFrame<&CreateReg>),
      M("getReg", E({A::kString}), &InAppFrame<&GetReg>),
      M("getAllReg", None(), &InAppFrame<&GetAllReg>),
      M("removeReg", E({A::kString}), &InAppFrame<&RemoveReg>),
      M("createTextFile", E({A::kString}), &InAppFrame<&CreateTextFile>),
      M("getTextFile", E({A::kString}), &InAppFrame<&GetTextFile>),
      M("getAllTextFile", None(), &InAppFrame<&GetAllTextFile>),
      M("removeTextFile", E({A::kString}), &InAppFrame<&RemoveTextFile>),
      M("createXls", E({A::kString}), &InAppFrame<&CreateXls>),
      M("getXls", E({A::kString}), &InAppFrame<&GetXls>),
      M("getAllXls", None(), &InAppFrame<&GetAllXls>),
      M("removeXls", E({A::kString}), &InAppFrame<&RemoveXls>),
      M("putObj", E({A::kString, A::kAny}), &InAppFrame<&PutObj>),
      M("removeObj", E({A::kString}), &InAppFrame<&RemoveObj>),
      M("getObj", E({A::kString}), &InAppFrame<&GetObj>),
      M("putStr", E({A::kString, A::kAny}), &InAppFrame<&PutStr>),
      M("getStr", E({A::kString}), &InAppFrame<&GetStr>),
      M("removeStr", E({A::kString}), &InAppFrame<&RemoveStr>),
      M("addListener", E({A::kString, A::kFunction}), &InAppFrame<&AddListener>),
      M("removeListener", E({A::kString}), &InAppFrame<&RemoveListener>),
      M("showDevTools", None(), &InAppFrame<&PlainRequest>),
      M("closeDevTools", None(), &InAppFrame<&PlainRequest>),
      M("addCrossOriginWhitelist", E({A::kString, A::kString, A::kString, A::kBool}),
        &InAppFrame<&CrossOriginWhitelist>),
      M("removeCrossOriginWhitelist", E({A::kString, A::kString, A::kString, A::kBool}),
        &InAppFrame<&CrossOriginWhitelist>),
      M("clearCrossOriginWhitelist", None(), &InAppFrame<&PlainRequest>),
      M("close", None(), &InAppFrame<&PlainRequest>),
      // The task branch checks its own arguments: some wrong calls still make a task.
      M("createDownloadTask", None(), &InAppFrame<&CreateTransferTask>),
      M("getDownloadTask", E({A::kString}), &InAppFrame<&GetDownloadTask>),
      M("getAllDownloadTask", None(), &InAppFrame<&GetAllDownloadTask>),
      M("removeDownloadTask", E({A::kString}), &InAppFrame<&RemoveDownloadTask>),
      M("createUploadTask", None(), &InAppFrame<&CreateTransferTask>),
      M("getUploadTask", E({A::kString}), &InAppFrame<&GetUploadTask>),
      M("getAllUploadTask", None(), &InAppFrame<&GetAllUploadTask>),
      M("removeUploadTask", E({A::kString}), &InAppFrame<&RemoveUploadTask>),
      M("sendKeyEvent", None(), &InAppFrame<&SendKeyEvent>),
      M("setProxy", E({A::kString, A::kString}), &InAppFrame<&CredentialRequest>),
      M("releaseMemory", None(), &InAppFrame<&ReleaseMemory>),
      M("getCookie", E({A::kString}), &InAppFrame<&GetCookie>),
      M("getIECookie", E({A::kString, A::kString}), &InAppFrame<&IeCookie>),
      M("setIECookie", E({A::kString, A::kString}), &InAppFrame<&IeCookie>),
      M("setDetectIeFileDownload", E({A::kBool}), &InAppFrame<&SetDetectIeFileDownload>),
      M("sendAppMessage", E({A::kString, A::kString, A::kString}), &InAppFrame<&SendAppMessage>),
      M("mouseMove", E({A::kInt, A::kInt}), &InAppFrame<&MouseMove>),
      M("mouseEvent", E({A::kInt, A::kInt, A::kInt}), &InAppFrame<&MouseEvent>),
      M("reloadManifest", None(), &InAppFrame<&ReloadManifest>),
      // executeJavaScript checks its own mixed rule.
      M("executeJavaScript", None(), &InAppFrame<&ExecuteJavaScript>),
      M("setHeaderMap", E({A::kObject}), &InAppFrame<&SetHeaderMap>),
      M("clearHeaderMap", None(), &InAppFrame<&ClearHeaderMap>),
      M("removeCookie", E({A::kString, A::kString}), &InAppFrame<&CredentialRequest>),
  };
  return methods;
}

}  // namespace duvo3
