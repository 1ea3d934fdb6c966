/*
 * Shared helpers for kind executors: filing an immediate answer for a waiting caller, and running
 * "ExecuteJavaScript" messages. RunScriptMessage reads the frame choice with FrameChoiceOf. Main
 * and focused frames are scripted here through FrameScript and EvaluateScript, while a frame named
 * or identified makes the whole message go to the browser's web process.
 */
#include "host/browser/kind_executor.h"

#include "host/common/call_semaphore.h"
#include "host/common/protocol/shared_requests.h"
#include "host/common/reply_store.h"
#include "host/common/shared_state.h"

namespace duvo3 {

void FileAnswer(const MessageSource& source, const ObjectMessage& message, const Json::Value& data) {
  const std::optional<ObjectAddress> address = message.Address();
  // A message whose address cannot be read is skipped, like a null answer.
  if (!address || data.isNull()) return;
  FileCallAnswer(source.browserId, message.sequence, ReplyBaseKey(*address, message.name), data);
}

namespace {

// Every kind's "ExecuteJavaScript" that chooses a frame has these items.
const RequestSchema& ScriptRow() {
  // Built once and shared by FrameChoiceOf and RunScriptMessage, so both read the same item names.
  static const RequestSchema row = ScriptRequest("ExecuteJavaScript");
  return row;
}

}  // namespace

ScriptFrameChoice FrameChoiceOf(const ObjectMessage& message) {
  const RequestItems in(ScriptRow(), message);
  ScriptFrameChoice choice;
  const std::string name = in.Text("frameName");
  const std::string identifier = in.Text("frameId");
  // Precedence is mainFrame, then name, then id: frameName "top" with frameId "7" picks the named
  // frame.
  if (in.Flag("mainFrame")) {
    choice.kind = ScriptFrameChoice::Kind::kMain;
  } else if (!name.empty()) {
    choice.kind = ScriptFrameChoice::Kind::kNamed;
    choice.name = name;
  } else if (!identifier.empty()) {
    choice.kind = ScriptFrameChoice::Kind::kIdentified;
    choice.identifier = identifier;
  } else {
    choice.kind = ScriptFrameChoice::Kind::kFocused;
  }
  return choice;
}

void RunScriptInFrame(const std::shared_ptr<Browser>& browser, const ScriptFrameChoice& frame,
                      const std::string& script) {
  const std::string text = FrameScript(frame, script);
  if (browser) browser->EvaluateScript(text);
}

void RunScriptMessage(const std::shared_ptr<Browser>& browser, const ObjectMessage& message) {
  const ScriptFrameChoice frame = FrameChoiceOf(message);
  if (frame.kind == ScriptFrameChoice::Kind::kNamed ||
      frame.kind == ScriptFrameChoice::Kind::kIdentified) {
    // A closed or missing browser drops the message; nothing is forwarded.
    if (browser && !browser->closed()) browser->SendProcessMessage(message);
    return;
  }
  // The items are read a second time here, this time for the script text.
  RunScriptInFrame(browser, frame, RequestItems(ScriptRow(), message).Text("script"));
}

}  // namespace duvo3
