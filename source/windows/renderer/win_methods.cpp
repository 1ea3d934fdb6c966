// dwin's methods as data: name, argument rule and branch, in the order scripts see them.
//
// Every call first reads the window's record (a window another process removed fails the
// same way as one never made), then checks its arguments, then runs its branch in a call
// frame of the window. Most branches only put their arguments into a message for the browser
// process, which does the work; listeners, script execution and navigation of the window's
// own browser are done here. Dialogs and message boxes are shown by the browser process.
#include <cstdlib>
#include <limits>

#include "host/common/peer_messaging.h"
#include "host/common/protocol/win_protocol.h"
#include "host/common/shared_state.h"
#include "host/renderer/api/call_frame.h"
#include "host/renderer/api/frame_script.h"
#include "host/renderer/api/listener_calls.h"
#include "host/renderer/api/script_error.h"
#include "lib/base/files.h"
#include "lib/base/text.h"
#include "lib/script/script_json.h"
#include "lib/script/script_value.h"
#include "windows/renderer/win_extra_headers.h"
#include "windows/renderer/win_members.h"
#include "windows/renderer/win_texts.h"

namespace duvo3 {

namespace {

using A = ArgType;

inline constexpr int kMaxScriptArguments = 3;

// A branch of dwin: the window, the frame of the call and the window's record.
using WinBranch = void (*)(WinHost& win, CallFrame& frame, const Json::Value& record);

struct WinMethodRow {
  const char* name;
  ArgCheck check;
  WinBranch branch;
};

const std::vector<WinMethodRow>& WinMethodRows();

// The one body of every method: the record, the method's argument rule, its branch.
ScriptCallResult RunWinMethod(WinHost& win, const ScriptCall& call) {
  const Json::Value record = win.Record();
  if (record.isNull()) throw ScriptError(kWinMethodMissingText);
  for (const WinMethodRow& row : WinMethodRows()) {
    if (call.name != row.name) continue;
    if (auto failure = CheckArguments(row.check, call.arguments)) throw ScriptError(*failure);
    CallFrame frame(win.Address(), call, &WinHost::SendFailedText);
    row.branch(win, frame, record);
    return frame.Finish();
  }
  return {};
}

// A string argument as the script engine converts it; "" for any other value.
std::string TextArgument(const CallFrame& frame, std::size_t i) {
  return jsc_value_is_string(frame.Argument(i)) ? frame.StringArgument(i) : std::string();
}

// The truth of a value taken as JSON: null, false, 0, "", [] and {} are false.
bool JsonTruth(const Json::Value& value) {
  switch (value.type()) {
    case Json::nullValue: return false;
    case Json::booleanValue: return value.asBool();
    case Json::intValue:
    case Json::uintValue:
    case Json::realValue: return value.asDouble() != 0.0;
    case Json::stringValue: return !value.asString().empty();
    case Json::arrayValue:
    case Json::objectValue: return !value.empty();
  }
  return false;
}

// The decimal number at the start of the text (white space, an optional sign, digits), 0
// without digits; kept within an int.
int LeadingInteger(const std::string& text) {
  const long value = std::strtol(text.c_str(), nullptr, 10);
  if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

// A wait without time-out lasts while the window's record exists.
void WaitWithoutTimeout(WinHost& win, CallFrame& frame) {
  frame.timeout = kNoCallTimeout;
  frame.stillWanted = [name = win.name()] { return !RegistryGet(kObjectKindWin, name).isNull(); };
}

// ---- Branches ----

void Request(WinHost&, CallFrame& frame, const Json::Value&) {
  frame.send = true;
  frame.ReturnBool(true);
}

void RequestWithoutResult(WinHost&, CallFrame& frame, const Json::Value&) { frame.send = true; }

void RequestWithText(WinHost& win, CallFrame& frame, const Json::Value& record) {
  frame.Add(frame.StringArgument(0));
  Request(win, frame, record);
}

void AddListener(WinHost& win, CallFrame& frame, const Json::Value&) {
  AddListenerInFrame(frame, ObjectKind::kWin, win.name());
}

void RemoveListener(WinHost& win, CallFrame& frame, const Json::Value&) {
  RemoveListenerInFrame(frame, ObjectKind::kWin, win.name());
}

// The box is shown by the browser process; a call given up (the host or the window gone)
// reads 0, which is no button's code.
void Msg(WinHost& win, CallFrame& frame, const Json::Value&) {
  frame.Add(frame.StringArgument(0));
  frame.Add(frame.StringArgument(1));
  frame.Add(jsc_value_to_int32(frame.Argument(2)));
  WaitWithoutTimeout(win, frame);
  const Json::Value answer = frame.SendAndWait();
  frame.Return(GRef<JSCValue>(jsc_value_new_number(frame.context, answer.isInt() ? answer.asInt() : 0)));
}

// A dialog's answer: a call given up (the host or the window gone) reads "", as a cancel.
void ReturnDialogAnswer(WinHost& win, CallFrame& frame) {
  WaitWithoutTimeout(win, frame);
  const Json::Value answer = frame.SendAndWait();
  if (answer.isNull()) {
    frame.ReturnString("");
  } else {
    frame.Return(JsonToV8Value(frame.context, answer));
  }
}

void FileDialog(WinHost& win, CallFrame& frame, const Json::Value&) {
  frame.Add(static_cast<bool>(jsc_value_to_boolean(frame.Argument(0))));
  frame.Add(TextArgument(frame, 1));
  frame.Add(TextArgument(frame, 2));
  frame.Add(JsonTruth(V8ValueToJson(frame.Argument(3))));
  frame.Add(TextArgument(frame, 4));
  frame.Add(TextArgument(frame, 5));
  frame.Add(TextArgument(frame, 6));
  JSCValue* index = frame.Argument(7);
  frame.Add(jsc_value_is_string(index) ? LeadingInteger(frame.StringArgument(7)) : jsc_value_to_int32(index));
  ReturnDialogAnswer(win, frame);
}

void SelectDir(WinHost& win, CallFrame& frame, const Json::Value&) {
  for (std::size_t i = 0; i < 3; ++i) frame.Add(frame.StringArgument(i));
  ReturnDialogAnswer(win, frame);
}

// Pages inside windows come with the pages' own work: only the argument checks and the
// already-exists check are here so far.
template <const char* const& Kind, const char* const& ExistsText>
void CreatePageOfKind(WinHost& win, CallFrame& frame, const Json::Value&) {
  if (!RegistryGet(Kind, frame.StringArgument(0), win.name()).isNull()) throw ScriptError(ExistsText);
  frame.Return(GRef<JSCValue>(jsc_value_new_null(frame.context)));
}

void NoPageYet(WinHost&, CallFrame& frame, const Json::Value&) {
  // Pages inside windows come with the pages' own work.
  frame.Return(GRef<JSCValue>(jsc_value_new_null(frame.context)));
}

void NoPageRemoved(WinHost&, CallFrame& frame, const Json::Value&) {
  // Pages inside windows come with the pages' own work.
  frame.ReturnBool(false);
}

void NoPagesYet(WinHost&, CallFrame& frame, const Json::Value&) {
  // Pages inside windows come with the pages' own work.
  frame.ReturnString("[]");
}

void ExecuteJavaScript(WinHost& win, CallFrame& frame, const Json::Value& record) {
  const ScriptRunRequest request = ReadScriptRunRequest(frame, kMaxScriptArguments);
  if (IsOwnBrowser(record, frame.browserId)) {
    RunInThisBrowser(frame.browserId, request.Choice(), request.script);
    frame.ReturnBool(true);
    return;
  }
  request.AddItems(frame);
  Request(win, frame, record);
}

// Navigation of the window's own browser runs in its main frame here; from any other browser
// the browser process does it.
template <const char* Script>
void Navigate(WinHost& win, CallFrame& frame, const Json::Value& record) {
  if (IsOwnBrowser(record, frame.browserId)) {
    EvaluateIn(MainFrameContext(frame.browserId), Script);
    frame.ReturnBool(true);
    return;
  }
  Request(win, frame, record);
}

inline constexpr char kBackScript[] = "history.back()";
inline constexpr char kForwardScript[] = "history.forward()";
inline constexpr char kReloadScript[] = "location.reload()";
inline constexpr char kStopScript[] = "window.stop()";

void PrintToPdf(WinHost& win, CallFrame& frame, const Json::Value& record) {
  frame.Add(frame.StringArgument(0));
  if (frame.Count() == 2) frame.Add(JsonToText(V8ValueToJson(frame.Argument(1))));
  Request(win, frame, record);
}

// The engine builds a request during the script's fetch() or XMLHttpRequest call, before the
// browser process could echo the map back: this process takes the headers at once, and the
// browser process passes them on to the window's other browsers.
void SetHeaderMap(WinHost& win, CallFrame& frame, const Json::Value& record) {
  const Json::Value headers = V8ValueToJson(frame.Argument(0));
  SetWinExtraHeaders(win.name(), headers);
  frame.Add(JsonToText(headers));
  Request(win, frame, record);
}

void ClearHeaderMap(WinHost& win, CallFrame& frame, const Json::Value& record) {
  SetWinExtraHeaders(win.name(), Json::Value());
  Request(win, frame, record);
}

inline constexpr const char* kPageKind = kObjectKindPage;
inline constexpr const char* kIePageKind = kObjectKindIePage;
inline constexpr const char* kPageExists = kPageExistsText;
inline constexpr const char* kIePageExists = kIePageExistsText;

ArgCheck E(std::vector<ArgType> types) { return ArgCheck::Exactly(std::move(types)); }
ArgCheck None() { return ArgCheck::None(); }

const std::vector<WinMethodRow>& WinMethodRows() {
  static const std::vector<WinMethodRow> rows = {
      {"addTab", E({A::kString}), &RequestWithText},
      {"pin", None(), &Request},
      {"addListener", E({A::kString, A::kFunction}), &AddListener},
      {"removeListener", E({A::kString}), &RemoveListener},
      {"move", None(), &Request},
      {"msg", E({A::kString, A::kString, A::kInt}), &Msg},
      {"fileDialog", E({A::kBool, A::kAny, A::kAny, A::kAny, A::kAny, A::kAny, A::kAny, A::kAny}), &FileDialog},
      {"selectDir", E({A::kString, A::kString, A::kString}), &SelectDir},
      {"flash", None(), &RequestWithoutResult},
      {"showDevTools", None(), &Request},
      {"closeDevTools", None(), &Request},
      {"createPage", E({A::kString, A::kAny}), &CreatePageOfKind<kPageKind, kPageExists>},
      {"createIEPage", E({A::kString, A::kAny}), &CreatePageOfKind<kIePageKind, kIePageExists>},
      {"removePage", E({A::kString}), &NoPageRemoved},
      {"removeIEPage", E({A::kString}), &NoPageRemoved},
      {"getPage", E({A::kString}), &NoPageYet},
      {"getIEPage", E({A::kString}), &NoPageYet},
      {"getAllPage", None(), &NoPagesYet},
      {"getAllIEPage", None(), &NoPagesYet},
      {"setFocus", None(), &Request},
      // executeJavaScript checks its own mixed rule.
      {"executeJavaScript", None(), &ExecuteJavaScript},
      {"bringToFront", None(), &Request},
      {"goBack", None(), &Navigate<kBackScript>},
      {"goForward", None(), &Navigate<kForwardScript>},
      {"reload", None(), &Navigate<kReloadScript>},
      // A web process cannot bypass the cache: the browser process always reloads.
      {"reloadIgnoreCache", None(), &Request},
      {"stopLoad", None(), &Navigate<kStopScript>},
      {"print", None(), &Request},
      {"printToPDF", ArgCheck::Forms(ArgCheck::Op::kAtMost, 1, {{{A::kString}}, {{A::kString, A::kObject}}}),
       &PrintToPdf},
      {"close", None(), &Request},
      {"setHeaderMap", E({A::kObject}), &SetHeaderMap},
      {"clearHeaderMap", None(), &ClearHeaderMap},
  };
  return rows;
}

}  // namespace

std::vector<ScriptMethod<WinHost>> WinMethods() {
  std::vector<ScriptMethod<WinHost>> methods;
  // The rule is checked by RunWinMethod once the record is found.
  for (const WinMethodRow& row : WinMethodRows()) methods.push_back({row.name, ArgCheck::None(), &RunWinMethod});
  return methods;
}

}  // namespace duvo3
