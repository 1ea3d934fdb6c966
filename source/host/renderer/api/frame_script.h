// Running a page script's code in one frame of a browser that this web process shows, and the
// argument rule of the executeJavaScript methods of every kind that has one.
#pragma once

#include <jsc/jsc.h>

#include <string>

#include "host/common/browser_helpers.h"
#include "host/renderer/api/call_frame.h"
#include "lib/messaging/object_message.h"

namespace duvo3 {

// What an executeJavaScript call asks for: (code[, isMain[, frameName[, frameId]]]).
struct ScriptRunRequest {
  std::string script;
  bool main = true;
  std::string frameName;
  std::string frameId;

  // The frame the code runs in: the main frame, else the named frame, else the identified
  // one, else the focused one.
  ScriptFrameChoice Choice() const;
  // The message items: [code, isMain, frameName, frameId].
  void AddItems(CallFrame& frame) const;
};

// Reads the call's arguments: the first a string and, with two or more, the second a bool,
// else `ParamCountError` with > `maxCount`; further arguments are ignored. The caller decides
// what a call without arguments gives.
ScriptRunRequest ReadScriptRunRequest(const CallFrame& frame, int maxCount);

// The context of the browser's main frame in this process; null when it has none.
JSCContext* MainFrameContext(int browserId);

// Evaluates the script in the context; a failing script is the page's own business.
void EvaluateIn(JSCContext* context, const std::string& script);

// Runs the script in the chosen frame of a browser of this process: false when the name or
// identifier matches none of its frames, and nothing ran.
bool RunInThisBrowser(int browserId, const ScriptFrameChoice& choice, const std::string& script);

// The browser process's "ExecuteJavaScript" for a frame that only this process can find (by
// name or identifier), of the kind's object in the browser the message came through:
// [0] code, [1] main frame, [2] frame name, [3] frame id.
void RunScriptMessage(int browserId, const ObjectMessage& message);

}  // namespace duvo3
