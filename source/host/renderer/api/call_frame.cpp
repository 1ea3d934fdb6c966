/*
 * Runs the end of a script method's call. The constructor fixes the caller's browser and the
 * message name, and Message assembles the address, name, wait and added items and checks them
 * against the kind's rows. Send and SendAndWait deliver to the browser process, and Finish picks
 * between them from the flags.
 */
#include "host/renderer/api/call_frame.h"

#include "host/common/peer_messaging.h"
#include "host/common/reply_store.h"
#include "host/renderer/api/script_contexts.h"
#include "host/renderer/api/script_error.h"
#include "lib/script/script_json.h"
#include "lib/script/script_value.h"

namespace duvo3 {

CallFrame::CallFrame(ObjectAddress address, const ScriptCall& call, SendFailedText sendFailed,
                     std::span<const RequestSchema> requests)
    : address(std::move(address)),
      call(call),
      context(call.context),
      browserId(ContextBrowserId(call.context)),
      messageName(MethodMessageName(call.name)),
      sendFailed_(sendFailed),
      requests_(requests) {}

std::string CallFrame::StringArgument(std::size_t i) const { return ScriptStringToUtf8(Argument(i)); }

void CallFrame::ReturnBool(bool value) { result.reset(jsc_value_new_boolean(context, value)); }

void CallFrame::ReturnString(const std::string& value) { result = NewScriptString(context, value); }

ObjectMessage CallFrame::Message(bool waits) const {
  ObjectMessage message = ObjectMessage::To(address, messageName, waits);
  for (const Json::Value& item : items_) message.Add(item);
  CheckRequest(requests_, message);
  return message;
}

void CallFrame::Send(const ObjectMessage& message) {
  if (!SendToPeerProcess(PeerProcess::kBrowser, message.Waits(), browserId, message, timeout, stillWanted)) {
    // For the application, AppSendFailedText turns the call name "getCookie" into "App getCookie
    // failed."
    throw ScriptError(sendFailed_(call.name));
  }
}

CallOutcome CallFrame::SendAndWait() {
  const ObjectMessage message = Message(true);
  CallOutcome outcome = CallPeerProcess(PeerProcess::kBrowser, browserId, message, timeout, stillWanted);
  // Only an unsent message throws; a timed-out or unanswered call returns for the branch to check
  // answered().
  if (outcome.status == CallStatus::kNotSent) throw ScriptError(sendFailed_(call.name));
  return outcome;
}

ScriptCallResult CallFrame::Finish() {
  if (send) {
    // read waits whatever wait says and replaces any result the branch set; wait alone only marks
    // the sent message as waiting, and the branch's result stands.
    if (read) {
      // A read is always of a waited answer; without one the script reads null.
      const CallOutcome outcome = SendAndWait();
      result = JsonToJsValue(context, outcome.answered() ? outcome.answer : Json::Value());
    } else {
      Send(Message(wait));
    }
  }
  return ScriptCallResult::Return(std::move(result));
}

}  // namespace duvo3
