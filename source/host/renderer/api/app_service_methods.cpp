// The branches of dapp's methods for listeners, browser services and local actions.
//
// Most of them only put their arguments into a message for the browser process, which does
// the work (AppMessageExecutor there); the mouse, memory, manifest and, in the application
// browser itself, script execution are done here.

#include <optional>
#include <string>

#include "host/common/browser_helpers.h"
#include "lib/messaging/object_message.h"
#include "host/common/peer_messaging.h"
#include "host/common/shared_state.h"
#include "host/common/protocol/app_protocol.h"
#include "host/renderer/api/app_header_map.h"
#include "host/renderer/api/app_methods.h"
#include "host/renderer/api/app_object.h"
#include "host/renderer/api/app_texts.h"
#include "host/renderer/api/frame_script.h"
#include "host/renderer/api/listener_calls.h"
#include "host/renderer/api/memory_release.h"
#include "host/renderer/api/script_error.h"
#include "host/renderer/api/script_contexts.h"
#include "host/renderer/api/synthetic_mouse.h"
#include "host/common/app_settings.h"
#include "lib/base/files.h"
#include "lib/base/text.h"
#include "lib/crypto/cipher_key_setting.h"
#include "lib/crypto/ciphers.h"
#include "lib/script/script_json.h"
#include "lib/script/script_value.h"
#include "lib/sysinfo/processes.h"

namespace duvo3 {

namespace {

inline constexpr const char* kManifestFile = "manifest.json";
inline constexpr const char* kManifestOption = "--manifest=";
inline constexpr const char* kPlainManifestMark = "manifest_version";
inline constexpr int kMaxKeyItems = 3;
inline constexpr int kMaxScriptArguments = 3;

// The integer an argument stands for; anything else counts as 0.
int IntegerOf(JSCValue* value) { return IsScriptInt32(value) ? jsc_value_to_int32(value) : 0; }

// The manifest the browser process was started with: "--manifest=" of its command line (the
// last one wins, as at start-up), else the application folder's manifest.
std::string ManifestPath() {
  std::string path;
  const Json::Value pieces = ParseJsonText(ProcessSettings().launch_params);
  if (pieces.isArray()) {
    for (const Json::Value& piece : pieces) {
      if (!piece.isString()) continue;
      const std::string text = piece.asString();
      if (text.rfind(kManifestOption, 0) == 0) path = text.substr(std::string(kManifestOption).size());
    }
  }
  if (path.size() >= 2 && path.front() == '"' && path.back() == '"') path = path.substr(1, path.size() - 2);
  if (path.empty()) return ProcessSettings().app_folder + kManifestFile;
  // A relative path was read from the application folder, the start-up's working folder.
  if (path.front() != '/' && path.front() != '\\') return ProcessSettings().app_folder + path;
  return path;
}

std::string MemberText(const Json::Value& manifest, const char* key) {
  if (!manifest.isObject() || !manifest.isMember(key) || manifest[key].isNull()) return {};
  return manifest[key].asString();
}

int MemberInt(const Json::Value& manifest, const char* key) {
  if (!manifest.isObject() || !manifest.isMember(key) || manifest[key].isNull()) return 0;
  return manifest[key].asInt();
}

}  // namespace

namespace app_branch {

// ---- Listeners ----

void AddListener(AppObject& app, CallFrame& frame) { AddListenerInFrame(frame, ObjectKind::kApp, ProcessSettings().app_name); }

void RemoveListener(AppObject& app, CallFrame& frame) {
  RemoveListenerInFrame(frame, ObjectKind::kApp, ProcessSettings().app_name);
}

// ---- Requests for the browser process ----

void PlainRequest(AppObject& app, CallFrame& frame) {
  frame.send = true;
  frame.ReturnBool(true);
}

void CrossOriginWhitelist(AppObject& app, CallFrame& frame) {
  for (std::size_t i = 0; i < 3; ++i) frame.Add(frame.StringArgument(i));
  frame.Add(static_cast<bool>(jsc_value_to_boolean(frame.Argument(3))));
  frame.send = true;
  frame.wait = true;
  frame.ReturnBool(true);
}

void ClearCrossOriginWhitelist(AppObject&, CallFrame& frame) {
  frame.send = true;
  frame.wait = true;
  frame.ReturnBool(true);
}

void SendKeyEvent(AppObject& app, CallFrame& frame) {
  if (frame.Count() == 0) throw ScriptError(kParamsInvalid);
  // Four or more codes are no key stroke the browser process knows: it gets none of them.
  if (frame.Count() <= kMaxKeyItems) {
    for (std::size_t i = 0; i < frame.Count(); ++i) frame.Add(IntegerOf(frame.Argument(i)));
  }
  frame.send = true;
  frame.ReturnBool(true);
}

void CredentialRequest(AppObject& app, CallFrame& frame) {
  frame.Add(frame.StringArgument(0));
  frame.Add(frame.StringArgument(1));
  frame.send = true;
  frame.ReturnBool(true);
}

void SetDetectIeFileDownload(AppObject& app, CallFrame& frame) {
  frame.Add(static_cast<bool>(jsc_value_to_boolean(frame.Argument(0))));
  frame.send = true;
}

void SendAppMessage(AppObject& app, CallFrame& frame) {
  for (std::size_t i = 0; i < 3; ++i) frame.Add(frame.StringArgument(i));
  frame.send = true;
  frame.ReturnBool(true);
}

// The engine builds a request during the script's fetch() or XMLHttpRequest call, before the
// browser process could echo the map back: the calling process takes it at once, and the
// browser process keeps its copy for the application's other views.
void SetHeaderMap(AppObject& app, CallFrame& frame) {
  const Json::Value headers = ArgumentJson(frame.Argument(0));
  SetAppExtraHeaders(app, headers);
  frame.Add(JsonToText(headers));
  frame.send = true;
  frame.ReturnBool(true);
}

void ClearHeaderMap(AppObject& app, CallFrame& frame) {
  SetAppExtraHeaders(app, Json::Value());
  PlainRequest(app, frame);
}

// ---- Calls that wait for the browser process's answer ----

void GetCookie(AppObject& app, CallFrame& frame) {
  frame.Add(frame.StringArgument(0));
  // The browser process releases this call only once the cookies are filed under the call's
  // own key, so what is there after the wait is the whole answer.
  const CallOutcome outcome = frame.SendAndWait();
  const bool answered = outcome.answered() && outcome.answer.isString();
  frame.ReturnString(answered ? outcome.answer.asString() : std::string());
}

void IeCookie(AppObject& app, CallFrame& frame) {
  frame.Add(NormalizeUtf8(frame.StringArgument(0)));
  frame.Add(NormalizeUtf8(frame.StringArgument(1)));
  frame.send = true;
  frame.wait = true;
  frame.read = true;
}

// ---- Local actions ----

void ReleaseMemory(AppObject& app, CallFrame& frame) {
  // No process can make another give its free heap back: this one gives its own at once, and
  // the host, told, gives its own and asks every other web process of the application. The
  // calls of a turn that trimmed already join that release.
  frame.send = TrimOncePerTurn();
  frame.ReturnBool(true);
}

void MouseMove(AppObject& app, CallFrame& frame) {
  const ScreenSize screen = PrimaryScreenSize();
  const int x = ClampToScreen(jsc_value_to_int32(frame.Argument(0)), screen.width);
  const int y = ClampToScreen(jsc_value_to_int32(frame.Argument(1)), screen.height);
  RunMouseSteps({{MouseStep::Kind::kMoveTo, x, y, 0}});
  frame.ReturnBool(true);
}

void MouseEvent(AppObject& app, CallFrame& frame) {
  const ScreenSize screen = PrimaryScreenSize();
  const auto flags = static_cast<std::uint32_t>(jsc_value_to_int32(frame.Argument(0)));
  const NormalisedPoint point = NormalisedMousePoint(jsc_value_to_int32(frame.Argument(1)),
                                                     jsc_value_to_int32(frame.Argument(2)), screen);
  RunMouseSteps(MouseStepsFor(flags, point.dx, point.dy, screen));
  frame.ReturnBool(true);
}

void ReloadManifest(AppObject& app, CallFrame& frame) {
  const std::string path = ManifestPath();
  if (!FileExists(path)) {
    frame.ReturnBool(false);
    return;
  }
  std::string text = ReadFileText(path);
  if (text.find(kPlainManifestMark) == std::string::npos) {
    text = BlowfishDecryptFileToString(LoadCipherKeySetting(ProcessSettings().exe_folder), path, false);
  }
  // Read as strictly as at start-up: a manifest saved half-way must not blank the record.
  Json::Value manifest;
  std::string problem;
  if (!ParseJsonObjectStrictly(NormalizeUtf8(text), manifest, problem)) {
    frame.ReturnBool(false);
    return;
  }
  // The application's record is the whole registry document. Only the four members go back:
  // putting back all that was read would undo what other processes changed meanwhile.
  if (!RegistryGetAppMembers({}).isObject()) {
    frame.ReturnBool(true);
    return;
  }
  Json::Value record(Json::objectValue);
  record["version"] = MemberText(manifest, "version");
  record["url"] = MemberText(manifest, "index");
  record["description"] = NormalizeUtf8(MemberText(manifest, "description"));
  record["manifest_version"] = MemberInt(manifest, "manifest_version");
  RegistryPut(kObjectKindApp, record);
  frame.ReturnBool(true);
}

void ExecuteJavaScript(AppObject& app, CallFrame& frame) {
  if (frame.Count() == 0) throw ScriptError(kParamsInvalid);
  const ScriptRunRequest request = ReadScriptRunRequest(frame, kMaxScriptArguments);

  const Json::Value record = RegistryGetAppMembers({"browserId"});
  if (record.isNull()) throw ScriptError(kAppGone);

  if (record["browserId"].isInt() && record["browserId"].asInt() == frame.browserId) {
    frame.ReturnBool(RunInThisBrowser(frame.browserId, request.Choice(), request.script));
    return;
  }
  request.AddItems(frame);
  frame.send = true;
  frame.ReturnBool(true);
}

}  // namespace app_branch

}  // namespace duvo3
