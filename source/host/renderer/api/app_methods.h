// The branches of dapp's own methods, one per method (some shared), and the table that lists
// dapp's methods in their documented order. The kinds' methods on dapp (the create/get/getAll/
// remove families of windows, trays, databases, ...) are not here: each kind adds its rows
// with AddAppMethods when it registers, their bodies mostly generated from the kind's family
// row (object_families.h).
#pragma once

#include <vector>

#include "host/renderer/api/app_object.h"
#include "host/renderer/api/call_frame.h"
#include "host/renderer/api/object_families.h"
#include "host/renderer/api/script_object.h"

namespace duvo3 {

// Where a kind's methods stand among dapp's own: the objects' families come before the shared
// values, the tasks' after "close".
enum class AppMethodPlace { kBeforeSharedValues, kAfterClose };

// Adds a kind's methods to dapp, after those added to the same place before; a method of a
// name already added is replaced in its place. Kinds add theirs while the extension registers
// its parts, before the first script object of dapp is built.
void AddAppMethods(AppMethodPlace place, std::vector<ScriptMethod<AppObject>> methods);

// The four rows of a family: "create" + word, "get" + word, "getAll" + word, "remove" + word,
// with create's own argument rule.
template <const auto& Family>
std::vector<ScriptMethod<AppObject>> FamilyMethods(const std::string& word, ArgCheck createCheck);

// The methods of dapp, in the order in which its script object lists them.
const std::vector<ScriptMethod<AppObject>>& AppMethods();

// putStr's text of a value: a string unchanged, a bool "true"/"false", a 32-bit integer in
// decimal, any other number with 6 significant digits in the classic locale, else "".
std::string ValueToStoredText(JSCValue* value);

template <const auto& Family>
std::vector<ScriptMethod<AppObject>> FamilyMethods(const std::string& word, ArgCheck createCheck) {
  const ArgCheck name = ArgCheck::Exactly({ArgType::kString});
  return {
      {"create" + word, std::move(createCheck), &InFrame<AppObject, &CreateBody<Family>>},
      {"get" + word, name, &InFrame<AppObject, &GetBody<Family>>},
      {"getAll" + word, ArgCheck::None(), &InFrame<AppObject, &GetAllBody<Family>>},
      {"remove" + word, name, &InFrame<AppObject, &RemoveBody<Family>>},
  };
}

namespace app_branch {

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
void PlainRequest(AppObject& app, CallFrame& frame);  // showDevTools, closeDevTools, close
// Add, remove and clear wait until the browser process holds the new list: the page's next
// request already meets it.
void CrossOriginWhitelist(AppObject& app, CallFrame& frame);  // add and remove
void ClearCrossOriginWhitelist(AppObject& app, CallFrame& frame);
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
