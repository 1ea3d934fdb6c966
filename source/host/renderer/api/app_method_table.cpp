// dapp's methods as data: name, argument rule and branch, in the order in which the script
// object lists them; the kinds' rows stand where they added them.
#include <algorithm>

#include "host/renderer/api/app_methods.h"
#include "lib/base/logs.h"

namespace duvo3 {

namespace {

using A = ArgType;

// Bundles one table row; the body is a plain function pointer, so rows copy cheaply into the
// combined table.
ScriptMethod<AppObject> M(const char* name, ArgCheck check, ScriptMethod<AppObject>::Body body) {
  return {name, std::move(check), body};
}

ArgCheck E(std::vector<ArgType> types) { return ArgCheck::Exactly(std::move(types)); }
ArgCheck None() { return ArgCheck::None(); }

// A branch of dapp inside its frame.
template <Branch<AppObject> B>
constexpr ScriptMethod<AppObject>::Body F = &InFrame<AppObject, B>;

using Rows = std::vector<ScriptMethod<AppObject>>;

// The kinds' rows by place.
Rows& KindRows(AppMethodPlace place) {
  // There is one table per AppMethodPlace, indexed by the enumerator's value (kBeforeSharedValues
  // 0, kAfterClose 1), so the array has room for exactly these two places.
  static Rows rows[2];
  return rows[static_cast<int>(place)];
}

// Set when AppMethods builds its table for the first time; from then on AddAppMethods only logs
// and still adds its rows.
bool& AppMethodsBuilt() {
  static bool built = false;
  return built;
}

// dapp's own rows, split where the kinds' stand.
const Rows& OwnRowsBefore() {
  using namespace app_branch;
  // Built on first use and kept for the process's life; a row's position here is its position in
  // the script object.
  static const Rows rows = {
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
      M("clearCrossOriginWhitelist", None(), F<&ClearCrossOriginWhitelist>),
      M("close", None(), F<&PlainRequest>),
  };
  return rows;
}

const Rows& OwnRowsAfter() {
  using namespace app_branch;
  static const Rows rows = {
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
  return rows;
}

}  // namespace

// Matching is by name and only within the same place: adding "createWin" twice keeps a single row
// at the first one's position, carrying the second one's rule and body.
void AddAppMethods(AppMethodPlace place, Rows methods) {
  // dapp's script kind is built once; rows added later would never be seen.
  if (AppMethodsBuilt()) WriteHostLog("dapp's methods were added after its script object was built");
  Rows& rows = KindRows(place);
  for (ScriptMethod<AppObject>& method : methods) {
    auto same = std::find_if(rows.begin(), rows.end(), [&](const auto& row) { return row.name == method.name; });
    if (same != rows.end()) {
      *same = std::move(method);
    } else {
      rows.push_back(std::move(method));
    }
  }
}

const Rows& AppMethods() {
  // The static is built once, on first call; the flag is raised before anything is copied, so any
  // later AddAppMethods call is logged.
  static const Rows methods = [] {
    AppMethodsBuilt() = true;
    // The final order is: kinds' rows placed before the shared values, then dapp's own rows from
    // putObj through close, then the kinds' rows placed after close, then the rest of dapp's own
    // rows.
    Rows all = KindRows(AppMethodPlace::kBeforeSharedValues);
    all.insert(all.end(), OwnRowsBefore().begin(), OwnRowsBefore().end());
    const Rows& tasks = KindRows(AppMethodPlace::kAfterClose);
    all.insert(all.end(), tasks.begin(), tasks.end());
    all.insert(all.end(), OwnRowsAfter().begin(), OwnRowsAfter().end());
    return all;
  }();
  return methods;
}

}  // namespace duvo3
