// The 62 methods of dapp as data: name, argument rule and branch, in the order in which the
// script object lists them.
#include "host/renderer/api/app_families.h"
#include "host/renderer/api/app_methods.h"

namespace duvo3 {

namespace {

using A = ArgType;

ScriptMethod<AppObject> M(const char* name, ArgCheck check, ScriptMethod<AppObject>::Body body) {
  return {name, std::move(check), body};
}

ArgCheck E(std::vector<ArgType> types) { return ArgCheck::Exactly(std::move(types)); }
ArgCheck None() { return ArgCheck::None(); }

// A branch of dapp inside its frame.
template <Branch<AppObject> B>
constexpr ScriptMethod<AppObject>::Body F = &InFrame<AppObject, B>;

}  // namespace

const std::vector<ScriptMethod<AppObject>>& AppMethods() {
  using namespace app_branch;
  static const std::vector<ScriptMethod<AppObject>> methods = {
      M("createChromeWin", E({A::kString}), F<&CreateChromeWin>),
      M("createWin", E({A::kString, A::kAny}), F<&CreateWin>),
      M("getWin", E({A::kString}), F<&GetWin>),
      M("getAllWin", None(), F<&GetAllWin>),
      M("removeWin", E({A::kString}), F<&RemoveWin>),
      M("createTray", E({A::kString}), F<&CreateTray>),
      M("getTray", E({A::kString}), F<&GetTray>),
      M("getAllTray", None(), F<&GetAllTray>),
      M("removeTray", E({A::kString}), F<&RemoveTray>),
      M("createDB", E({A::kString, A::kString}), F<&CreateBody<kDbFamily>>),
      M("getDB", E({A::kString}), F<&GetBody<kDbFamily>>),
      M("getAllDB", None(), F<&GetAllBody<kDbFamily>>),
      M("removeDB", E({A::kString}), F<&RemoveBody<kDbFamily>>),
      M("createReg", E({A::kString}), F<&CreateBody<kRegFamily>>),
      M("getReg", E({A::kString}), F<&GetBody<kRegFamily>>),
      M("getAllReg", None(), F<&GetAllBody<kRegFamily>>),
      M("removeReg", E({A::kString}), F<&RemoveBody<kRegFamily>>),
      M("createTextFile", E({A::kString}), F<&CreateBody<kTextFileFamily>>),
      M("getTextFile", E({A::kString}), F<&GetBody<kTextFileFamily>>),
      M("getAllTextFile", None(), F<&GetAllBody<kTextFileFamily>>),
      M("removeTextFile", E({A::kString}), F<&RemoveBody<kTextFileFamily>>),
      M("createXls", E({A::kString}), F<&CreateBody<kXlsFamily>>),
      M("getXls", E({A::kString}), F<&GetBody<kXlsFamily>>),
      M("getAllXls", None(), F<&GetAllBody<kXlsFamily>>),
      M("removeXls", E({A::kString}), F<&RemoveBody<kXlsFamily>>),
      M("putObj", E({A::kString, A::kAny}), F<&PutObj>),
      M("removeObj", E({A::kString}), F<&RemoveObj>),
      M("getObj", E({A::kString}), F<&GetObj>),
      M("putStr", E({A::kString, A::kAny}), F<&PutStr>),
      M("getStr", E({A::kString}), F<&GetStr>),
      M("removeStr", E({A::kString}), F<&RemoveStr>),
      M("addListener", E({A::kString, A::kFunction}), F<&AddListener>),
      M("removeListener", E({A::kString}), F<&RemoveListener>),
      M("showDevTools", None(), F<&PlainRequest>),
      M("closeDevTools", None(), F<&PlainRequest>),
      M("addCrossOriginWhitelist", E({A::kString, A::kString, A::kString, A::kBool}),
        F<&CrossOriginWhitelist>),
      M("removeCrossOriginWhitelist", E({A::kString, A::kString, A::kString, A::kBool}),
        F<&CrossOriginWhitelist>),
      M("clearCrossOriginWhitelist", None(), F<&PlainRequest>),
      M("close", None(), F<&PlainRequest>),
      // The task branch checks its own arguments: some wrong calls still make a task.
      M("createDownloadTask", None(), F<&CreateTransferTask>),
      M("getDownloadTask", E({A::kString}), F<&GetBody<kDownloadTaskFamily>>),
      M("getAllDownloadTask", None(), F<&GetAllBody<kDownloadTaskFamily>>),
      M("removeDownloadTask", E({A::kString}), F<&RemoveBody<kDownloadTaskFamily>>),
      M("createUploadTask", None(), F<&CreateTransferTask>),
      M("getUploadTask", E({A::kString}), F<&GetBody<kUploadTaskFamily>>),
      M("getAllUploadTask", None(), F<&GetAllBody<kUploadTaskFamily>>),
      M("removeUploadTask", E({A::kString}), F<&RemoveBody<kUploadTaskFamily>>),
      M("sendKeyEvent", None(), F<&SendKeyEvent>),
      M("setProxy", E({A::kString, A::kString}), F<&CredentialRequest>),
      M("releaseMemory", None(), F<&ReleaseMemory>),
      M("getCookie", E({A::kString}), F<&GetCookie>),
      M("getIECookie", E({A::kString, A::kString}), F<&IeCookie>),
      M("setIECookie", E({A::kString, A::kString}), F<&IeCookie>),
      M("setDetectIeFileDownload", E({A::kBool}), F<&SetDetectIeFileDownload>),
      M("sendAppMessage", E({A::kString, A::kString, A::kString}), F<&SendAppMessage>),
      M("mouseMove", E({A::kInt, A::kInt}), F<&MouseMove>),
      M("mouseEvent", E({A::kInt, A::kInt, A::kInt}), F<&MouseEvent>),
      M("reloadManifest", None(), F<&ReloadManifest>),
      // executeJavaScript checks its own mixed rule.
      M("executeJavaScript", None(), F<&ExecuteJavaScript>),
      M("setHeaderMap", E({A::kObject}), F<&SetHeaderMap>),
      M("clearHeaderMap", None(), F<&ClearHeaderMap>),
      M("removeCookie", E({A::kString, A::kString}), F<&CredentialRequest>),
  };
  return methods;
}

}  // namespace duvo3
