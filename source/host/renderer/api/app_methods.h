// The branches of dapp's methods, one per method (some shared), and the table that lists the
// 62 methods in their documented order. The create/get/getAll/remove families of databases,
// registry objects, text files, workbooks and transfer tasks have no branches here: their
// bodies are generated from their rows (app_families.h).
#pragma once

#include <vector>

#include "host/renderer/api/call_frame.h"
#include "host/renderer/api/script_object.h"

namespace duvo3 {

class AppObject;

// The methods of dapp, in the order in which its script object lists them.
const std::vector<ScriptMethod<AppObject>>& AppMethods();

// putStr's text of a value: a string unchanged, a bool "true"/"false", a 32-bit integer in
// decimal, any other number with 6 significant digits in the classic locale, else "".
std::string ValueToStoredText(JSCValue* value);

namespace app_branch {

// Objects of the application.
void CreateChromeWin(AppObject& app, CallFrame& frame);
void CreateWin(AppObject& app, CallFrame& frame);
void GetWin(AppObject& app, CallFrame& frame);
void GetAllWin(AppObject& app, CallFrame& frame);
void RemoveWin(AppObject& app, CallFrame& frame);
void CreateTray(AppObject& app, CallFrame& frame);
void GetTray(AppObject& app, CallFrame& frame);
void GetAllTray(AppObject& app, CallFrame& frame);
void RemoveTray(AppObject& app, CallFrame& frame);
void CreateTransferTask(AppObject& app, CallFrame& frame);  // createDownloadTask and createUploadTask

// Shared values.
void PutObj(AppObject& app, CallFrame& frame);
void RemoveObj(AppObject& app, CallFrame& frame);
void GetObj(AppObject& app, CallFrame& frame);
void PutStr(AppObject& app, CallFrame& frame);
void GetStr(AppObject& app, CallFrame& frame);
void RemoveStr(AppObject& app, CallFrame& frame);

// Listeners, browser services and local actions.
void AddListener(AppObject& app, CallFrame& frame);
void RemoveListener(AppObject& app, CallFrame& frame);
void PlainRequest(AppObject& app, CallFrame& frame);  // showDevTools, closeDevTools, clearCrossOriginWhitelist, close
void CrossOriginWhitelist(AppObject& app, CallFrame& frame);  // add and remove
void SendKeyEvent(AppObject& app, CallFrame& frame);
void CredentialRequest(AppObject& app, CallFrame& frame);  // setProxy and removeCookie
void ReleaseMemory(AppObject& app, CallFrame& frame);
void GetCookie(AppObject& app, CallFrame& frame);
void IeCookie(AppObject& app, CallFrame& frame);  // getIECookie and setIECookie
void SetDetectIeFileDownload(AppObject& app, CallFrame& frame);
void SendAppMessage(AppObject& app, CallFrame& frame);
void MouseMove(AppObject& app, CallFrame& frame);
void MouseEvent(AppObject& app, CallFrame& frame);
void ReloadManifest(AppObject& app, CallFrame& frame);
void ExecuteJavaScript(AppObject& app, CallFrame& frame);
void SetHeaderMap(AppObject& app, CallFrame& frame);
void ClearHeaderMap(AppObject& app, CallFrame& frame);

}  // namespace app_branch

}  // namespace duvo3
