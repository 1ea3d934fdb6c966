/*
 * Sets up each new script context of this web process by browser id. A host view or an untrusted
 * document gets nothing, and a process serving IE views gets only its external object. Otherwise
 * the system and app objects go in, followed by the window object, and for pages the page object.
 * Releasing a context undoes its installers, and a main frame's release closes its browser's call
 * semaphore.
 */
#include "host/renderer/process_app.h"

#include <memory>

#include "host/common/browser_types.h"
#include "host/common/call_semaphore.h"
#include "host/common/peer_messaging.h"
#include "host/common/shared_state.h"
#include "host/renderer/api/api_object.h"
#include "host/renderer/api/app_object.h"
#include "host/renderer/api/app_texts.h"
#include "host/renderer/api/js_object_cache.h"
#include "host/renderer/api/listener_map.h"
#include "host/renderer/api/script_contexts.h"
#include "host/renderer/context_installers.h"
#include "host/renderer/document_origin.h"
#include "host/renderer/web_process.h"

namespace duvo3 {

namespace {

// A slot with no install function is skipped.
void RunInstaller(ContextSlot slot, const ContextSetup& setup) {
  const ContextInstaller& installer = ContextInstallerAt(slot);
  if (installer.install) installer.install(setup);
}

}  // namespace

void ProcessApp::OnBrowserCreated(int browserId, const std::optional<BrowserIdentity>& identity) {
  identities_[browserId] = identity;
}

void ProcessApp::OnBrowserGone(int browserId) {
  identities_.erase(browserId);
  hostViews_.erase(browserId);
}

// From now on this browser's contexts are refused, and it keeps no identity and no call semaphore.
void ProcessApp::OnHostView(int browserId) {
  hostViews_.insert(browserId);
  identities_.erase(browserId);
  RemoveCallSemaphore(browserId);
}

// Gives nullopt both for an unknown id and for one created without an identity.
std::optional<BrowserIdentity> ProcessApp::Identity(int browserId) const {
  auto found = identities_.find(browserId);
  return found != identities_.end() ? found->second : std::nullopt;
}

bool ProcessApp::OnContextCreated(const std::string& url, const std::string& origin,
                                  WebKitWebPage* page, WebKitFrame* frame, JSCContext* context,
                                  int browserId, std::uint64_t frameId, bool mainFrame) {
  // Host views and refused documents return false before anything touches the context.
  if (hostViews_.count(browserId) != 0 || !trusted_.TrustsDocument(url, origin)) return false;
  RefuseDomainRelaxing(context);
  ContextSetup setup;
  setup.context = context;
  setup.page = page;
  setup.frame = frame;
  setup.browserId = browserId;
  setup.frameId = frameId;
  setup.mainFrame = mainFrame;
  // No script context is registered and no app object is made on this path.
  if (servesIeViews_) {
    RunInstaller(ContextSlot::kIeExternal, setup);
    return true;
  }

  // Only the first trusted context's browser opens the shared state and owns the app object.
  if (AppObjectInstance() == nullptr) {
    OpenSharedState(browserId);
    ReplaceAppObject(std::make_shared<AppObject>(browserId));
  }
  RegisterScriptContext(context, ScriptContextInfo{browserId, frameId, mainFrame});

  // The identity of the context's own browser: the process may hold several.
  if (std::optional<BrowserIdentity> identity = Identity(browserId)) {
    setup.type = identity->type;
    setup.name = identity->name;
    setup.pname = identity->pname;
  }

  RunInstaller(ContextSlot::kSystemObject, setup);
  RunInstaller(ContextSlot::kAppObject, setup);

  // The post function sends messages tagged with this context's browser and frame, through poster_
  // when set and otherwise to the browser process. The resolver may fill more of setup before the
  // window object's installer reads it.
  if (setup.type == kBrowserTypeWin || setup.type == kBrowserTypePage) {
    setup.post = [this, browserId, frameId](const ObjectMessage& message) {
      if (poster_) {
        poster_(browserId, frameId, message);
      } else {
        PostToPeerProcess(PeerProcess::kBrowser, browserId, frameId, message);
      }
    };
    if (const ContextHostResolver& resolve = CurrentContextHostResolver()) resolve(setup);
    RunInstaller(ContextSlot::kWinObject, setup);
    if (setup.type == kBrowserTypePage) RunInstaller(ContextSlot::kPageObject, setup);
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
  // The call semaphore closes even for an untrusted main frame.
  if (mainFrame) CloseCallSemaphore(browserId);
}

// Made on first use and kept in the web process's state, so every caller shares one instance.
ProcessApp& CurrentProcessApp() {
  std::shared_ptr<ProcessApp>& instance = WebProcess().process_app;
  if (!instance) instance = std::make_shared<ProcessApp>();
  return *instance;
}

// The global is set only if an app object exists when the context is set up, and nothing is undone
// on release.
void RegisterAppObjectInstaller() {
  SetContextInstaller(ContextSlot::kAppObject, ContextInstaller{
      [](const ContextSetup& setup) {
        if (AppObject* app = AppObjectInstance()) SetScriptGlobal(setup.context, kAppGlobalName, *app);
      },
      nullptr});
}

}  // namespace duvo3
