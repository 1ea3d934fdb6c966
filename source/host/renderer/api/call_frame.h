// The frame every method of a script object runs in, whatever the object's kind: the caller's
// browser, the message that the call may send to the browser process and the three flags of
// the call (send, wait, read).
//
// The frame is made for the object's address (kind, name, window name): the message goes to
// that address (ObjectMessage::To) and a waited answer is read from the address's reply key
// (ReplyBaseKey). A branch (one method's body) gets the native object and the frame, reads its
// arguments, sets the return value and the items of the message and raises the flags; the
// frame then sends and reads as they say. A branch that throws sends nothing.
//
// The message is one of the rows of the object's kind (RequestSchema): the frame refuses to
// send one that has no row, whose items do not fit it or whose wait differs from the row's
// reply rule (Error, a fault of the program).
//
// A native type served this way gives its address (`ObjectAddress Address() const`), the
// text of a call whose message could not be sent (`static std::string SendFailedText(method)`)
// and its kind's rows (`static std::span<const RequestSchema> Requests()`).
#pragma once

#include <jsc/jsc.h>
#include <json/json.h>

#include <chrono>
#include <span>
#include <string>

#include "host/common/peer_messaging.h"
#include "lib/messaging/object_kind.h"
#include "lib/messaging/object_message.h"
#include "lib/messaging/request_schema.h"
#include "lib/script/gobject_ref.h"
#include "lib/script/script_function.h"

namespace duvo3 {

class CallFrame {
 public:
  using SendFailedText = std::string (*)(const std::string& method);

  CallFrame(ObjectAddress address, const ScriptCall& call, SendFailedText sendFailed,
            std::span<const RequestSchema> requests);

  const ObjectAddress address;
  const ScriptCall& call;
  JSCContext* context;
  int browserId;            // the caller's browser
  std::string messageName;  // "createWin" -> "CreateWin"

  bool send = false;
  bool wait = false;
  bool read = false;
  // How long a waiting call waits (kNoCallTimeout: until answered or given up) and, for a
  // wait without time-out, whether it is still wanted.
  std::chrono::milliseconds timeout = kCallTimeout;
  CallStillWanted stillWanted;
  GRef<JSCValue> result;    // empty: the script gets undefined

  std::size_t Count() const { return call.arguments.size(); }
  JSCValue* Argument(std::size_t i) const { return call.arguments[i]; }
  std::string StringArgument(std::size_t i) const;

  // Appends the next of the operation's own items of the message, in the order of its row.
  void Add(const Json::Value& item) { items_.append(item); }
  const Json::Value& items() const { return items_; }

  void Return(GRef<JSCValue> value) { result = std::move(value); }
  void ReturnBool(bool value);
  void ReturnString(const std::string& value);

  // Sends the message with the items added so far and waits for its answer; a ScriptError with
  // the kind's text when the message cannot be sent. A call whose time-out passed comes back
  // unanswered, and the branch gives the method's failure value.
  CallOutcome SendAndWait();

  // Sends and reads as the flags say; what the script gets.
  ScriptCallResult Finish();

 private:
  ObjectMessage Message(bool waits) const;
  // Sends; a ScriptError when it cannot.
  void Send(const ObjectMessage& message);

  SendFailedText sendFailed_;
  std::span<const RequestSchema> requests_;
  Json::Value items_{Json::arrayValue};
};

template <typename Native>
using Branch = void (*)(Native& native, CallFrame& frame);

// The body of a method-table entry of any kind: the branch inside a frame of the object.
template <typename Native, Branch<Native> B>
ScriptCallResult InFrame(Native& native, const ScriptCall& call) {
  CallFrame frame(native.Address(), call, &Native::SendFailedText, Native::Requests());
  B(native, frame);
  return frame.Finish();
}

}  // namespace duvo3
