// Which browser and frame each live script context of the render process belongs to.
//
// The engine layer announces a context when it puts the host's objects on it and withdraws it
// when the context goes; script methods ask here for "the caller's browser". Keeping this as
// a table rather than asking the engine lets the script objects run, and be tested, on any
// JavaScriptCore context.
//
// Used only on the render process's main thread; no lock.
#pragma once

#include <jsc/jsc.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace duvo3 {

struct ScriptContextInfo {
  int browserId = 0;
  std::uint64_t frameId = 0;
  bool mainFrame = true;
};

void RegisterScriptContext(JSCContext* context, const ScriptContextInfo& info);
void UnregisterScriptContext(JSCContext* context);
std::optional<ScriptContextInfo> FindScriptContext(JSCContext* context);
// The live contexts of one browser, in no particular order.
std::vector<std::pair<JSCContext*, ScriptContextInfo>> ScriptContextsOfBrowser(int browserId);

// The browser of the context. Throws an Error for a context nobody announced, so a
// script method fails (as an unexpected failure) rather than act for a browser it made up.
int ContextBrowserId(JSCContext* context);

}  // namespace duvo3
