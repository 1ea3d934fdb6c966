// The branches of dapp's methods for listeners, browser services and local actions.
//
// Their argument rules are already in the method table, so a wrong call gets its text; a
// right call does nothing yet and the script gets undefined. Each branch is completed with the
// browser process's side of its message.
#include "host/renderer/api/app_methods.h"

namespace duvo3::app_branch {

void AddListener(AppCallFrame&) {}
void RemoveListener(AppCallFrame&) {}
void PlainRequest(AppCallFrame&) {}
void CrossOriginWhitelist(AppCallFrame&) {}
void SendKeyEvent(AppCallFrame&) {}
void CredentialRequest(AppCallFrame&) {}
void ReleaseMemory(AppCallFrame&) {}
void GetCookie(AppCallFrame&) {}
void IeCookie(AppCallFrame&) {}
void SetDetectIeFileDownload(AppCallFrame&) {}
void SendAppMessage(AppCallFrame&) {}
void MouseMove(AppCallFrame&) {}
void MouseEvent(AppCallFrame&) {}
void ReloadManifest(AppCallFrame&) {}
void ExecuteJavaScript(AppCallFrame&) {}
void SetHeaderMap(AppCallFrame&) {}
void ClearHeaderMap(AppCallFrame&) {}

}  // namespace duvo3::app_branch
