/*
 * Gives each dapp call a frame holding the caller's context, its browser id and the message name
 * taken from the method name. The branch fills in the result and the message items and sets the
 * flags; Finish then turns those flags into a message to the browser process. When the read flag
 * is set, the browser process's reply becomes what the script gets.
 */
#include "host/renderer/api/app_call_frame.h"

#include "lib/messaging/object_message.h"
#include "host/common/peer_messaging.h"
#include "host/renderer/api/app_object.h"
#include "host/renderer/api/app_texts.h"
#include "host/renderer/api/script_contexts.h"
#include "lib/base/app_values.h"
#include "lib/script/script_json.h"
#include "lib/script/script_value.h"

namespace duvo3 {

AppCallFrame::AppCallFrame(AppObject& app, const ScriptCall& call)
    : app(app),
      call(call),
      context(call.context),
      browserId(ContextBrowserId(call.context)),
      messageName(MethodMessageName(call.name)) {}

std::string AppCallFrame::StringArgument(std::size_t i) const { return ScriptStringToUtf8(Argument(i)); }

void AppCallFrame::ReturnBool(bool value) { result.reset(jsc_value_new_boolean(context, value)); }

void AppCallFrame::ReturnString(const std::string& value) { result = NewScriptString(context, value); }

ScriptCallResult AppCallFrame::Finish() {
  if (send) {
    ObjectMessage message = ObjectMessage::ForApp(messageName, wait);
    for (const Json::Value& item : items_) message.Add(item);
    // The message is sent only after the branch has run, so a branch that throws sends nothing; a
    // failed send throws a script error naming the method.
    if (!SendToPeerProcess(PeerProcess::kBrowser, wait, browserId, message, kCallTimeout)) {
      return ScriptCallResult::Throw(AppSendFailedText(call.name));
    }
    // A reply that is read replaces any result the branch set, and it is looked up by the
    // application's name plus the message name and the caller's browser.
    if (read) {
      result = JsonToV8Value(context, TakeCallReply(AppName() + messageName, browserId, message));
    }
  }
  return ScriptCallResult::Return(std::move(result));
}

}  // namespace duvo3
