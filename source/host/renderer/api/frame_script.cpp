#include "host/renderer/api/frame_script.h"

#include "host/renderer/api/script_contexts.h"
#include "host/renderer/api/script_error.h"
#include "lib/base/files.h"
#include "lib/script/gobject_ref.h"

namespace duvo3 {

namespace {

JSCContext* FrameContextById(int browserId, const std::string& identifier) {
  for (const auto& [context, info] : ScriptContextsOfBrowser(browserId)) {
    if (std::to_string(info.frameId) == identifier) return context;
  }
  return nullptr;
}

}  // namespace

ScriptFrameChoice ScriptRunRequest::Choice() const {
  if (main) return {ScriptFrameChoice::Kind::kMain, {}, {}};
  if (!frameName.empty()) return {ScriptFrameChoice::Kind::kNamed, frameName, {}};
  if (!frameId.empty()) return {ScriptFrameChoice::Kind::kIdentified, {}, frameId};
  return {ScriptFrameChoice::Kind::kFocused, {}, {}};
}

void ScriptRunRequest::AddItems(CallFrame& frame) const {
  frame.Add(script);
  frame.Add(main);
  frame.Add(frameName);
  frame.Add(frameId);
}

ScriptRunRequest ReadScriptRunRequest(const CallFrame& frame, int maxCount) {
  const std::size_t count = frame.Count();
  if (count == 0 || !jsc_value_is_string(frame.Argument(0)) ||
      (count >= 2 && !jsc_value_is_boolean(frame.Argument(1)))) {
    throw ScriptError(ParamCountError(static_cast<int>(count), maxCount, ">"));
  }
  auto textAt = [&](std::size_t i) {
    return count > i && jsc_value_is_string(frame.Argument(i)) ? frame.StringArgument(i) : std::string();
  };
  ScriptRunRequest request;
  request.script = frame.StringArgument(0);
  request.main = count == 1 || jsc_value_to_boolean(frame.Argument(1));
  request.frameName = textAt(2);
  request.frameId = textAt(3);
  return request;
}

JSCContext* MainFrameContext(int browserId) {
  for (const auto& [context, info] : ScriptContextsOfBrowser(browserId)) {
    if (info.mainFrame) return context;
  }
  return nullptr;
}

void EvaluateIn(JSCContext* context, const std::string& script) {
  if (context == nullptr || script.empty()) return;
  GRef<JSCValue> ignored(jsc_context_evaluate_with_source_uri(
      context, script.c_str(), static_cast<gssize>(script.size()), "", 0));
  // A failing script is the page's own business, not a failure of the call that ran it.
  jsc_context_clear_exception(context);
}

void RunInThisBrowser(int browserId, const ScriptFrameChoice& choice, const std::string& script) {
  if (choice.kind == ScriptFrameChoice::Kind::kIdentified) {
    EvaluateIn(FrameContextById(browserId, choice.identifier), script);
  } else {
    EvaluateIn(MainFrameContext(browserId), FrameScript(choice, script));
  }
}

}  // namespace duvo3
