// The branches of dapp's methods, one per method (some shared), and the table that lists the
// 62 methods in their documented order.
#pragma once

#include <vector>

#include "host/renderer/api/app_call_frame.h"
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
void CreateChromeWin(AppCallFrame& frame);
void CreateWin(AppCallFrame& frame);
void GetWin(AppCallFrame& frame);
void GetAllWin(AppCallFrame& frame);
void RemoveWin(AppCallFrame& frame);
void CreateTray(AppCallFrame& frame);
void GetTray(AppCallFrame& frame);
void GetAllTray(AppCallFrame& frame);
void RemoveTray(AppCallFrame& frame);
void CreateDB(AppCallFrame& frame);
void GetDB(AppCallFrame& frame);
void GetAllDB(AppCallFrame& frame);
void RemoveDB(AppCallFrame& frame);
void CreateReg(AppCallFrame& frame);
void GetReg(AppCallFrame& frame);
void GetAllReg(AppCallFrame& frame);
void RemoveReg(AppCallFrame& frame);
void CreateTextFile(AppCallFrame& frame);
void GetTextFile(AppCallFrame& frame);
void GetAllTextFile(AppCallFrame& frame);
void RemoveTextFile(AppCallFrame& frame);
void CreateXls(AppCallFrame& frame);
void GetXls(AppCallFrame& frame);
void GetAllXls(AppCallFrame& frame);
void RemoveXls(AppCallFrame& frame);
void CreateTransferTask(AppCallFrame& frame);  // createDownloadTask and createUploadTask
void GetDownloadTask(AppCallFrame& frame);
void GetAllDownloadTask(AppCallFrame& frame);
void RemoveDownloadTask(AppCallFrame& frame);
void GetUploadTask(AppCallFrame& frame);
void GetAllUploadTask(AppCallFrame& frame);
void RemoveUploadTask(AppCallFrame& frame);

// Shared values.
void PutObj(AppCallFrame& frame);
void RemoveObj(AppCallFrame& frame);
void GetObj(AppCallFrame& frame);
void PutStr(AppCallFrame& frame);
void GetStr(AppCallFrame& frame);
void RemoveStr(AppCallFrame& frame);

// Listeners, browser services and local actions.
void AddListener(AppCallFrame& frame);
void RemoveListener(AppCallFrame& frame);
void PlainRequest(AppCallFrame& frame);  // showDevTools, closeDevTools, clearCrossOriginWhitelist, close
void CrossOriginWhitelist(AppCallFrame& frame);  // add and remove
void SendKeyEvent(AppCallFrame& frame);
void CredentialRequest(AppCallFrame& frame);  // setProxy and removeCookie
void ReleaseMemory(AppCallFrame& frame);
void GetCookie(AppCallFrame& frame);
void IeCookie(AppCallFrame& frame);  // getIECookie and setIECookie
void SetDetectIeFileDownload(AppCallFrame& frame);
void SendAppMessage(AppCallFrame& frame);
void MouseMove(AppCallFrame& frame);
void MouseEvent(AppCallFrame& frame);
void ReloadManifest(AppCallFrame& frame);
void ExecuteJavaScript(AppCallFrame& frame);
void SetHeaderMap(AppCallFrame& frame);
void ClearHeaderMap(AppCallFrame& frame);

}  // namespace app_branch

}  // namespace duvo3
