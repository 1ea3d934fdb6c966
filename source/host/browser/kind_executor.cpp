#include "host/browser/kind_executor.h"

#include "host/common/reply_store.h"
#include "host/common/shared_state.h"

namespace duvo3 {

void FileAnswer(const MessageSource& source, const ObjectMessage& message, const Json::Value& data) {
  const std::optional<ObjectAddress> address = message.Address();
  if (!address || data.isNull()) return;
  Json::Value answer(Json::objectValue);
  answer["data"] = data;
  ReplyStorePut(ReplyKey(ReplyBaseKey(*address, message.name), source.browserId, message.sequence),
                answer);
}

std::string ArgumentText(const ObjectMessage& message, Json::ArrayIndex n) {
  const Json::Value& item = message.Argument(n);
  return item.isString() ? item.asString() : std::string();
}

bool ArgumentFlag(const ObjectMessage& message, Json::ArrayIndex n) {
  const Json::Value& item = message.Argument(n);
  return item.isBool() ? item.asBool() : (item.isNumeric() && item.asDouble() != 0);
}

int ArgumentInt(const ObjectMessage& message, Json::ArrayIndex n) {
  const Json::Value& item = message.Argument(n);
  return item.isInt() ? item.asInt() : 0;
}

std::uint64_t ArgumentFrameId(const ObjectMessage& message, Json::ArrayIndex n) {
  const Json::Value& item = message.Argument(n);
  return item.isUInt64() ? item.asUInt64() : 0;
}

ScriptFrameChoice FrameChoiceOf(const ObjectMessage& message) {
  ScriptFrameChoice choice;
  const std::string name = ArgumentText(message, 2);
  const std::string identifier = ArgumentText(message, 3);
  if (ArgumentFlag(message, 1)) {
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
    if (browser && !browser->closed()) browser->SendProcessMessage(message);
    return;
  }
  RunScriptInFrame(browser, frame, ArgumentText(message, 0));
}

}  // namespace duvo3
