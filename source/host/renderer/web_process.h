// What only a web process keeps: its ProcessApp, whether it runs inside the engine's web
// process (not in a unit test of one piece), the extension's handle and its frames' contexts.
#pragma once

#include <map>
#include <memory>

#include "host/renderer/api/frame_contexts.h"
#include "host/renderer/api/script_contexts.h"
#include "lib/base/installed_record.h"

typedef struct _WebKitWebExtension WebKitWebExtension;

namespace duvo3 {

class ProcessApp;

struct WebProcessContext {
  std::shared_ptr<ProcessApp> process_app;
  bool in_renderer = false;
  WebKitWebExtension* extension = nullptr;              // the engine's handle of this extension
  FrameContexts frame_contexts;                         // each frame's script context
  std::map<JSCContext*, ScriptContextInfo> script_contexts;  // what each context shows
};

// The web process's context. The web extension's entry owns it and installs it; the engine
// calls back into the extension through plain C functions that carry no reference of ours, so
// they reach it through this one accessor. A program that installs none (the unit test of one
// piece) gets a context of defaults.
WebProcessContext& WebProcess();
// Makes `context` the process's context (null: back to the defaults); it must outlive its use.
void InstallWebProcess(WebProcessContext* context);

// A test's own context for one scope.
using ScopedWebProcess = ScopedRecord<WebProcessContext, WebProcess, InstallWebProcess>;

}  // namespace duvo3
