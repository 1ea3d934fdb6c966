/*
 * Turns an executeJavaScript call or the browser process's ExecuteJavaScript message into a
 * ScriptRunRequest, lets Choice pick the frame, and evaluates the code in that frame's context.
 * Frames named or identified are found through ProcessFrameContexts. The main and focused choices
 * instead use ScriptContextsOfBrowser and run the code as FrameScript builds it in the main frame.
 * Script exceptions are cleared and never reach the caller.
 */
#include "host/renderer/api/frame_script.h"

#include "host/common/protocol/shared_requests.h"
#include "host/renderer/api/frame_contexts.h"
#include "host/renderer/api/script_contexts.h"
#include "host/renderer/api/script_error.h"
#include "lib/base/files.h"
#include "lib/script/gchar_ptr.h"
#include "lib/script/gobject_ref.h"

namespace duvo3 {

namespace {

// Every frame of the page is looked at, whatever its document's origin: the script runs in
// the frame's own context, so no origin rule stands between the caller and the frame.
JSCContext* FrameContextById(int browserId, const std::string& identifier) {
  for (const FrameContext& entry : ProcessFrameContexts().OfBrowser(browserId)) {
    // The identifier is compared with the decimal text of the frame id, so "42" matches frame 42
    // but "042" matches none.
    if (std::to_string(entry.frameId) == identifier) return entry.context.get();
  }
  return nullptr;
}

// A frame's name is its window's name, which its own context reads.
JSCContext* FrameContextByName(int browserId, const std::string& name) {
  for (const FrameContext& entry : ProcessFrameContexts().OfBrowser(browserId)) {
    // The main frame is skipped, so a name is looked up among sub-frames only.
    if (entry.mainFrame) continue;
    GRef<JSCValue> value(jsc_context_evaluate(entry.context.get(), "window.name", -1));
    // Clears any exception left by reading window.name, so it does not stay pending in that
    // frame's context.
    jsc_context_clear_exception(entry.context.get());
    if (value && jsc_value_is_string(value.get()) && TakeGChar(jsc_value_to_string(value.get())) == name) {
      return entry.context.get();
    }
  }
  return nullptr;
}

}  // namespace

ScriptFrameChoice ScriptRunRequest::Choice() const {
  // Main wins even when a name or id is also given, and a name wins over an id.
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
    // An absent or non-string argument reads as empty, which Choice treats as not given.
    return count > i && jsc_value_is_string(frame.Argument(i)) ? frame.StringArgument(i) : std::string();
  };
  ScriptRunRequest request;
  request.script = frame.StringArgument(0);
  // With one argument main is true; otherwise it is the second argument, so ("x", false, "f")
  // gives a named choice of "f".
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
  // A null context, as when the browser has no main frame in this process, or empty code runs
  // nothing.
  if (context == nullptr || script.empty()) return;
  GRef<JSCValue> ignored(jsc_context_evaluate_with_source_uri(
      context, script.c_str(), static_cast<gssize>(script.size()), "", 0));
  // A failing script is the page's own business, not a failure of the call that ran it.
  jsc_context_clear_exception(context);
}

bool RunInThisBrowser(int browserId, const ScriptFrameChoice& choice, const std::string& script) {
  JSCContext* context = nullptr;
  switch (choice.kind) {
    case ScriptFrameChoice::Kind::kIdentified:
      context = FrameContextById(browserId, choice.identifier);
      break;
    case ScriptFrameChoice::Kind::kNamed:
      context = FrameContextByName(browserId, choice.name);
      break;
    case ScriptFrameChoice::Kind::kMain:
    case ScriptFrameChoice::Kind::kFocused:
      // Both choices run in the main frame and report true even when this process holds no main
      // frame for the browser.
      EvaluateIn(MainFrameContext(browserId), FrameScript(choice, script));
      return true;
  }
  // Reached only for named or identified choices: false when no frame matched.
  if (context == nullptr) return false;
  EvaluateIn(context, script);
  return true;
}

void RunScriptMessage(int browserId, const ObjectMessage& message) {
  static const RequestSchema row = ScriptRequest("ExecuteJavaScript");
  const RequestItems in(row, message);
  ScriptRunRequest request;
  request.script = in.Text("script");
  const Json::Value& main = in.Value("mainFrame");
  // A missing or non-boolean mainFrame item counts as true, as a call with only code does.
  request.main = !main.isBool() || main.asBool();
  request.frameName = in.Text("frameName");
  request.frameId = in.Text("frameId");
  RunInThisBrowser(browserId, request.Choice(), request.script);
}

}  // namespace duvo3
