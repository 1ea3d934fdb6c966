#include "host/renderer/process_app.h"

#include <memory>

#include "host/common/call_semaphore.h"
#include "host/common/peer_messaging.h"
#include "host/common/shared_state.h"
#include "host/renderer/api/app_object.h"
#include "host/renderer/api/listener_map.h"
#include "host/renderer/api/script_contexts.h"
#include "host/renderer/api/v8_object_cache.h"
#include "host/renderer/context_hosts.h"
#include "host/renderer/context_installers.h"
#include "lib/base/app_values.h"

namespace duvo3 {

namespace {

inline constexpr const char* kTypeWin = "win";
inline constexpr const char* kTypePage = "page";

void RunInstaller(ContextSlot slot, const ContextSetup& setup) {
  const ContextInstaller& installer = ContextInstallerAt(slot);
  if (installer.install) installer.install(setup);
}

}  // namespace

void ProcessApp::OnBrowserCreated(const std::optional<BrowserIdentity>& identity) {
  type_ = identity ? identity->type : std::string();
  name_ = identity ? identity->name : std::string();
  pname_ = identity ? identity->pname : std::string();
}

bool ProcessApp::OnContextCreated(const std::string& url, WebKitWebPage* page, WebKitFrame* frame,
                                  JSCContext* context, int browserId, std::uint64_t frameId,
                                  bool mainFrame) {
  if (!trusted_.Trusts(url)) return false;

  if (AppObjectInstance() == nullptr) {
    OpenSharedState(browserId);
    ReplaceAppObject(std::make_shared<AppObject>(browserId));
  }
  AppObject& app = *AppObjectInstance();
  RegisterScriptContext(context, ScriptContextInfo{browserId, frameId, mainFrame});

  ContextSetup setup;
  setup.context = context;
  setup.page = page;
  setup.frame = frame;
  setup.browserId = browserId;
  setup.frameId = frameId;
  setup.mainFrame = mainFrame;
  setup.type = type_;
  setup.name = name_;
  setup.pname = pname_;

  RunInstaller(ContextSlot::kSystemObject, setup);
  RunInstaller(ContextSlot::kAppObject, setup);

  if (type_ == kTypeWin) {
    auto post = [this, browserId, frameId](const ObjectMessage& message) {
      if (poster_) {
        poster_(browserId, frameId, message);
      } else {
        PostToPeerProcess(PeerProcess::kBrowser, browserId, frameId, message);
      }
    };
    setup.win = WindowForWinBrowser(app, name_, browserId, post);
    RunInstaller(ContextSlot::kWinObject, setup);
  } else if (type_ == kTypePage) {
    setup.win = WindowForPageBrowser(app, pname_, browserId);
    RunInstaller(ContextSlot::kWinObject, setup);
    setup.pageHost = PageForPageBrowser(*setup.win, name_, pname_, browserId);
    RunInstaller(ContextSlot::kPageObject, setup);
  }
  return true;
}

void ProcessApp::OnContextReleased(JSCContext* context, int browserId, bool mainFrame,
                                   bool trusted) {
  if (trusted) {
    for (int slot = 0; slot < kContextSlotCount; ++slot) {
      const ContextInstaller& installer = ContextInstallerAt(static_cast<ContextSlot>(slot));
      if (installer.release) installer.release(context);
    }
    // Only this context's script objects and listeners go: those of the process's other
    // contexts stay valid.
    ScriptObjectCache().EraseContext(context);
    ScriptListeners().EraseContext(context);
    UnregisterScriptContext(context);
  }
  if (mainFrame) CloseCallSemaphore(browserId);
}

ProcessApp& CurrentProcessApp() {
  std::shared_ptr<ProcessApp>& instance = ProcessAppInstance();
  if (!instance) instance = std::make_shared<ProcessApp>();
  return *instance;
}

void InstallDefaultContextInstallers() {
  if (!ContextInstallerAt(ContextSlot::kAppObject).install) {
    SetContextInstaller(ContextSlot::kAppObject, ContextInstaller{
        [](const ContextSetup& setup) {
          if (AppObject* app = AppObjectInstance()) app->SetThisAppGlobal(setup.context);
        },
        nullptr});
  }
}

}  // namespace duvo3
