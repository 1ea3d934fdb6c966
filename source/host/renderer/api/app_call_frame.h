// The frame every dapp method runs in: the caller's browser, the message that the call may
// send to the browser process and the three flags of the call (send, wait, read).
//
// A branch (one method's body) reads its arguments, sets the return value and the items of
// the message and raises the flags; the frame then sends and reads as they say. A branch that
// throws sends nothing.
#pragma once

#include <jsc/jsc.h>
#include <json/json.h>

#include <string>

#include "lib/script/gobject_ref.h"
#include "lib/script/script_function.h"

namespace duvo3 {

class AppObject;

class AppCallFrame {
 public:
  AppCallFrame(AppObject& app, const ScriptCall& call);

  AppObject& app;
  const ScriptCall& call;
  JSCContext* context;
  int browserId;            // the caller's browser
  std::string messageName;  // "createWin" -> "CreateWin"

  bool send = false;
  bool wait = false;
  bool read = false;
  GRef<JSCValue> result;    // empty: the script gets undefined

  std::size_t Count() const { return call.arguments.size(); }
  JSCValue* Argument(std::size_t i) const { return call.arguments[i]; }
  std::string StringArgument(std::size_t i) const;

  // Appends the next item of the message from [2] on.
  void Add(const Json::Value& item) { items_.append(item); }
  const Json::Value& items() const { return items_; }

  void Return(GRef<JSCValue> value) { result = std::move(value); }
  void ReturnBool(bool value);
  void ReturnString(const std::string& value);

  // Sends and reads as the flags say; what the script gets.
  ScriptCallResult Finish();

 private:
  Json::Value items_{Json::arrayValue};
};

using AppBranch = void (*)(AppCallFrame& frame);

// The body of a method-table entry: the branch inside the frame.
template <AppBranch Branch>
ScriptCallResult InAppFrame(AppObject& app, const ScriptCall& call) {
  AppCallFrame frame(app, call);
  Branch(frame);
  return frame.Finish();
}

}  // namespace duvo3
