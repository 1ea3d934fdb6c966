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
#include "host/renderer/api/stored_value.h"
#include "lib/base/error.h"
#include "lib/base/files.h"
#include "lib/base/text.h"
#include "lib/script/script_json.h"
#include "lib/script/script_value.h"
#include "windows/renderer/member_bodies.h"
#include "windows/renderer/win_members.h"
#include "windows/renderer/win_pages.h"
#include "windows/renderer/win_texts.h"

namespace duvo3 {

namespace {

using A = ArgType;
using Row = MethodRow<RendererWinHost>;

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
void WaitWithoutTimeout(RendererWinHost& win, CallFrame& frame) {
  frame.timeout = kNoCallTimeout;
  frame.stillWanted = [name = win.name()] { return !RegistryGet(kObjectKindWin, name).isNull(); };
}

void RequestWithText(RendererWinHost& win, CallFrame& frame, const Json::Value& record) {
  frame.Add(frame.StringArgument(0));
  Request(win, frame, record);
}

// The box is shown by the browser process; a call given up (the host or the window gone)
// reads 0, which is no button's code.
void Msg(RendererWinHost& win, CallFrame& frame, const Json::Value&) {
  frame.Add(frame.StringArgument(0));
  frame.Add(frame.StringArgument(1));
  frame.Add(jsc_value_to_int32(frame.Argument(2)));
  WaitWithoutTimeout(win, frame);
  const CallOutcome outcome = frame.SendAndWait();
  const int pressed = outcome.answered() && outcome.answer.isInt() ? outcome.answer.asInt() : 0;
  frame.Return(GRef<JSCValue>(jsc_value_new_number(frame.context, pressed)));
}

// A dialog's answer: a call given up (the host or the window gone) reads "", as a cancel.
void ReturnDialogAnswer(RendererWinHost& win, CallFrame& frame) {
  WaitWithoutTimeout(win, frame);
  const CallOutcome outcome = frame.SendAndWait();
  if (!outcome.answered() || outcome.answer.isNull()) {
    frame.ReturnString("");
  } else {
    frame.Return(JsonToJsValue(frame.context, outcome.answer));
  }
}

void FileDialog(RendererWinHost& win, CallFrame& frame, const Json::Value&) {
  frame.Add(static_cast<bool>(jsc_value_to_boolean(frame.Argument(0))));
  frame.Add(TextArgument(frame, 1));
  frame.Add(TextArgument(frame, 2));
  frame.Add(JsonTruth(ArgumentJson(frame.Argument(3))));
  frame.Add(TextArgument(frame, 4));
  frame.Add(TextArgument(frame, 5));
  frame.Add(TextArgument(frame, 6));
  JSCValue* index = frame.Argument(7);
  frame.Add(jsc_value_is_string(index) ? LeadingInteger(frame.StringArgument(7)) : jsc_value_to_int32(index));
  ReturnDialogAnswer(win, frame);
}

void SelectDir(RendererWinHost& win, CallFrame& frame, const Json::Value&) {
  for (std::size_t i = 0; i < 3; ++i) frame.Add(frame.StringArgument(i));
  ReturnDialogAnswer(win, frame);
}

// A row of the window's IE pages runs the body the IE page subsystem gave.
template <Branch<RendererWinHost> WinIePageBodies::*Body>
void IePageBody(RendererWinHost& win, CallFrame& frame, const Json::Value&) {
  const Branch<RendererWinHost> body = WinIePages().*Body;
  if (body == nullptr) throw Error("the window's IE pages were never registered");
  body(win, frame);
}

ArgCheck E(std::vector<ArgType> types) { return ArgCheck::Exactly(std::move(types)); }
ArgCheck None() { return ArgCheck::None(); }

}  // namespace

const std::vector<MethodRow<RendererWinHost>>& WinMethodRows() {
  static const std::vector<MethodRow<RendererWinHost>> rows = {
      {"addTab", E({A::kString}), &RequestWithText},
      {"pin", None(), &Request<RendererWinHost>},
      {"addListener", E({A::kString, A::kFunction}), &AddListener<RendererWinHost>},
      {"removeListener", E({A::kString}), &RemoveListener<RendererWinHost>},
      {"move", None(), &Request<RendererWinHost>},
      {"msg", E({A::kString, A::kString, A::kInt}), &Msg},
      {"fileDialog", E({A::kBool, A::kAny, A::kAny, A::kAny, A::kAny, A::kAny, A::kAny, A::kAny}), &FileDialog},
      {"selectDir", E({A::kString, A::kString, A::kString}), &SelectDir},
      {"flash", None(), &RequestWithoutResult<RendererWinHost>},
      {"showDevTools", None(), &Request<RendererWinHost>},
      {"closeDevTools", None(), &Request<RendererWinHost>},
      // Pages and IE pages: the window's two families.
      {"createPage", E({A::kString, A::kAny}), &WinFamilyBody<&CreateBody<kPageFamily>>},
      {"createIEPage", E({A::kString, A::kAny}), &IePageBody<&WinIePageBodies::create>},
      {"removePage", E({A::kString}), &WinFamilyBody<&RemoveBody<kPageFamily>>},
      {"removeIEPage", E({A::kString}), &IePageBody<&WinIePageBodies::remove>},
      {"getPage", E({A::kString}), &WinFamilyBody<&GetBody<kPageFamily>>},
      {"getIEPage", E({A::kString}), &IePageBody<&WinIePageBodies::get>},
      {"getAllPage", None(), &WinFamilyBody<&GetAllBody<kPageFamily>>},
      {"getAllIEPage", None(), &IePageBody<&WinIePageBodies::getAll>},
      {"setFocus", None(), &Request<RendererWinHost>},
      // executeJavaScript checks its own mixed rule.
      {"executeJavaScript", None(), &ExecuteJavaScript<RendererWinHost, 3>},
      {"bringToFront", None(), &Request<RendererWinHost>},
      {"goBack", None(), &Navigate<RendererWinHost, kBackScript>},
      {"goForward", None(), &Navigate<RendererWinHost, kForwardScript>},
      {"reload", None(), &Navigate<RendererWinHost, kReloadScript>},
      // A web process cannot bypass the cache: the browser process always reloads.
      {"reloadIgnoreCache", None(), &Request<RendererWinHost>},
      {"stopLoad", None(), &Navigate<RendererWinHost, kStopScript>},
      {"print", None(), &Request<RendererWinHost>},
      {"printToPDF", ArgCheck::Forms(ArgCheck::Op::kAtMost, 1, {{{A::kString}}, {{A::kString, A::kObject}}}),
       &PrintToPdf<RendererWinHost>},
      {"close", None(), &Request<RendererWinHost>},
      {"setHeaderMap", E({A::kObject}), &SetHeaderMap<RendererWinHost>},
      {"clearHeaderMap", None(), &ClearHeaderMap<RendererWinHost>},
  };
  return rows;
}

std::vector<ScriptMethod<RendererWinHost>> WinMethods() {
  return MethodsOf<RendererWinHost, &WinMethodRows>();
}

}  // namespace duvo3
