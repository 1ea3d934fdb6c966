// The tray's script object as data: its two properties and its fifteen methods in the order
// scripts see them. Every method only puts its arguments into a message for the browser
// process, which does the work without answering; listeners and menu callbacks are also kept
// here, where the tray's events arrive.
#include "services/renderer/tray_object.h"

#include <vector>

#include "host/common/peer_messaging.h"
#include "host/common/reply_store.h"
#include "host/renderer/api/call_frame.h"
#include "host/renderer/api/listener_map.h"
#include "host/renderer/api/script_contexts.h"
#include "host/renderer/api/stored_value.h"
#include "lib/base/text.h"
#include "lib/script/script_json.h"
#include "lib/script/script_value.h"

namespace duvo3 {

namespace {

using A = ArgType;

ArgCheck E(std::vector<ArgType> types) { return ArgCheck::Exactly(std::move(types)); }

// ---- Bodies: each adds the method's items from [3] on ----

void Send(TrayObject&, CallFrame& frame) {
  frame.send = true;
  frame.ReturnBool(true);
}

// Texts stay texts; unsigned numbers travel as 32-bit integers, so one above 2147483647
// arrives negative.
void AddArgument(CallFrame& frame, std::size_t i) {
  JSCValue* value = frame.Argument(i);
  if (jsc_value_is_string(value)) {
    frame.Add(frame.StringArgument(i));
  } else {
    frame.Add(jsc_value_to_int32(value));
  }
}

void SendArguments(TrayObject& tray, CallFrame& frame) {
  for (std::size_t i = 0; i < frame.Count(); ++i) AddArgument(frame, i);
  Send(tray, frame);
}

// A balloon's arguments that do not fit text, timeout, title, flags (or none at all) are
// dropped, and the browser process shows nothing for the bare message.
void ShowBalloon(TrayObject& tray, CallFrame& frame) {
  static const ArgType kForm[] = {A::kString, A::kUint, A::kString, A::kUint};
  bool fits = frame.Count() > 0;
  for (std::size_t i = 0; fits && i < frame.Count(); ++i) fits = ArgumentHasType(frame.Argument(i), kForm[i]);
  if (fits) {
    SendArguments(tray, frame);
  } else {
    Send(tray, frame);
  }
}

void KeepFunction(TrayObject& tray, const std::string& key, JSCValue* function) {
  ScriptListeners().Set({ObjectKind::kTray, tray.name(), key}, GRef<JSCValue>::Retain(function));
}

// With a callback the item's function is kept here, and the message says so by a third item.
void AddMenuItem(TrayObject& tray, CallFrame& frame) {
  frame.Add(frame.StringArgument(0));
  frame.Add(frame.StringArgument(1));
  if (frame.Count() == 3) {
    const std::string item = frame.StringArgument(0);
    KeepFunction(tray, item, frame.Argument(2));
    frame.Add(tray.name() + kTrayKeySeparator + item);
  }
  Send(tray, frame);
}

void SetMenuItem(TrayObject& tray, CallFrame& frame) {
  frame.Add(frame.StringArgument(0));
  frame.Add(JsonToText(ArgumentJson(frame.Argument(1))));
  Send(tray, frame);
}

// setMenuItemCallBack and addListener: the function under the item's or the event's key.
void KeepAndSend(TrayObject& tray, CallFrame& frame) {
  const std::string key = frame.StringArgument(0);
  KeepFunction(tray, key, frame.Argument(1));
  frame.Add(key);
  Send(tray, frame);
}

void RemoveListener(TrayObject& tray, CallFrame& frame) {
  const std::string event = frame.StringArgument(0);
  ScriptListeners().Erase({ObjectKind::kTray, tray.name(), event});
  frame.Add(event);
  Send(tray, frame);
}

template <Branch<TrayObject> B>
ScriptMethod<TrayObject> M(const char* name, ArgCheck check) {
  return {name, std::move(check), &InFrame<TrayObject, B>};
}

std::vector<ScriptMethod<TrayObject>> TrayMethods() {
  return {
      M<&Send>("show", ArgCheck::None()),
      M<&Send>("hide", ArgCheck::None()),
      M<&SendArguments>("addIcon", E({A::kString})),
      M<&SendArguments>("removeIcon", E({A::kUint})),
      M<&SendArguments>("activeIcon", E({A::kUint})),
      M<&SendArguments>("flashIcon", E({A::kUint, A::kUint})),
      M<&SendArguments>("cycleIcons", E({A::kUint})),
      M<&Send>("stop", ArgCheck::None()),
      M<&ShowBalloon>("showBalloon", ArgCheck::AtMost(4)),
      M<&AddMenuItem>("addMenuItem", ArgCheck::Forms(ArgCheck::Op::kAtMost, 3,
                                                     {{{A::kString, A::kString}},
                                                      {{A::kString, A::kString, A::kFunction}}})),
      M<&SendArguments>("delMenuItem", E({A::kString})),
      M<&SetMenuItem>("setMenuItem", E({A::kString, A::kObject})),
      M<&KeepAndSend>("setMenuItemCallBack", E({A::kString, A::kFunction})),
      M<&KeepAndSend>("addListener", E({A::kString, A::kFunction})),
      M<&RemoveListener>("removeListener", E({A::kString})),
  };
}

// ---- Properties ----

ScriptCallResult ReadName(TrayObject& tray, JSCContext* context, const std::string&) {
  return ScriptCallResult::Return(NewScriptString(context, tray.name()));
}

// The active icon's index as the browser process answers within the wait; null without an
// answer or when the question could not be sent.
ScriptCallResult ReadIconIndex(TrayObject& tray, JSCContext* context, const std::string&) {
  const int browserId = ContextBrowserId(context);
  const ObjectMessage message = ObjectMessage::To(tray.Address(), kTrayIconIndexMessage, true);
  CheckRequest(TrayRequests(), message);
  const CallOutcome outcome = CallPeerProcess(PeerProcess::kBrowser, browserId, message, kCallTimeout);
  return ScriptCallResult::Return(JsonToJsValue(context, outcome.answered() ? outcome.answer : Json::Value()));
}

}  // namespace

std::string TrayObject::SendFailedText(const std::string& method) { return "Tray " + method + " failed."; }

const ScriptObjectKind<TrayObject>& TrayObject::ScriptKind() {
  static const ScriptObjectKind<TrayObject> kind = [] {
    ScriptObjectKind<TrayObject> made = NewServiceKind<TrayObject>(kObjectKindTray);
    made.properties = {{"name", &ReadName, nullptr}, {"iconIndex", &ReadIconIndex, nullptr}};
    made.methods = TrayMethods();
    return made;
  }();
  return kind;
}

GRef<JSCValue> TrayObject::MakeJsObject(JSCContext* context) {
  return MakeScriptObject<TrayObject>(context, ScriptKind(), name(), ResolveStrongly(shared_from_this()));
}

}  // namespace duvo3
