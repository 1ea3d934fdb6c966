#include "host/renderer/api/script_contexts.h"
#include "lib/base/error.h"

#include <map>
#include <stdexcept>

#include "host/renderer/web_process.h"

namespace duvo3 {

namespace {

std::map<JSCContext*, ScriptContextInfo>& Contexts() {
  return WebProcess().script_contexts;
}

}  // namespace

void RegisterScriptContext(JSCContext* context, const ScriptContextInfo& info) {
  Contexts().insert_or_assign(context, info);
}

void UnregisterScriptContext(JSCContext* context) { Contexts().erase(context); }

std::optional<ScriptContextInfo> FindScriptContext(JSCContext* context) {
  auto it = Contexts().find(context);
  if (it == Contexts().end()) return std::nullopt;
  return it->second;
}

std::vector<std::pair<JSCContext*, ScriptContextInfo>> ScriptContextsOfBrowser(int browserId) {
  std::vector<std::pair<JSCContext*, ScriptContextInfo>> found;
  for (const auto& [context, info] : Contexts()) {
    if (info.browserId == browserId) found.emplace_back(context, info);
  }
  return found;
}

int ContextBrowserId(JSCContext* context) {
  std::optional<ScriptContextInfo> info = FindScriptContext(context);
  if (!info) throw Error("script context without a browser");
  return info->browserId;
}

}  // namespace duvo3
