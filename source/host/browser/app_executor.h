// The browser process's side of the application's messages: every ObjectMessage of kind
// "app" that a page's dapp sends is carried out here.
//
// The executor decides; what it does to the engine and the desktop goes through AppEffects,
// so the decisions can be tested without either. Windows, trays and IE cookies belong to their
// own subsystems, which register their operations (object_operations.h); until they do,
// those messages do nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include <json/json.h>

#include "host/browser/browser_app_object.h"
#include "host/common/browser_helpers.h"
#include "host/browser/kind_executor.h"
#include "lib/base/joined_requests.h"
#include "lib/messaging/object_message.h"

namespace duvo3 {

inline constexpr const char* kAppSourceOriginPrefix = "duvo-app://";
inline constexpr const char* kDefaultTargetProtocol = "http";
inline constexpr const char* kDetectIeFileDownloadMember = "isDetectIeFileDownload";

class AppEffects {
 public:
  virtual ~AppEffects() = default;
  virtual void ShowDevTools() = 0;
  virtual void CloseDevTools() = 0;
  virtual void Shutdown() = 0;
  virtual void ApplyCrossOriginWhitelist(const std::vector<CrossOriginEntry>& entries) = 0;
  // Every key down in order, then every key up in order.
  virtual void SendKeys(const std::vector<std::uint32_t>& virtualKeys) = 0;
  virtual void CollectCookies(const std::string& url, int browserId, std::uint64_t sequence) = 0;
  virtual void DeleteCookies(const std::string& url, const std::string& name) = 0;
  virtual void SendCopyData(const std::string& className, const std::string& title,
                            const std::string& text) = 0;
  // An "ExecuteJavaScript" message, for the application browser (RunScriptMessage).
  virtual void RunScriptInAppBrowser(const ObjectMessage& message) = 0;
  // The application browser's requests carry these headers from now on (null: none).
  virtual void PublishExtraHeaders(const Json::Value& headers) = 0;
  // Runs `work` once the main loop has nothing more urgent to do: the messages that came
  // meanwhile have been carried out.
  virtual void RunWhenIdle(std::function<void()> work) = 0;
  // This process and the web process of every view but the callers' (which gave their own
  // back already) give their free heap back.
  virtual void ReleaseMemory(const std::set<int>& callerBrowserIds) = 0;
};

// What the application's messages work on.
struct AppExecutorContext {
  AppEffects& effects;
  BrowserAppState& app;
  // The release of memory to come: every "ReleaseMemory" until it runs joins it.
  JoinedRequests memoryRelease{};
};

// The application's message table: every "app" message the browser process carries out, with
// how its waiting caller is answered. Operations of other subsystems go through their
// registered interfaces (object_operations.h) and do nothing while none is registered. The
// bodies throw what the operations throw: the router logs it.
std::span<const ExecutorRow<AppExecutorContext>> AppMessageTable();

// The executor of the table over `context`, which outlives it.
std::shared_ptr<KindExecutor> MakeAppExecutor(AppExecutorContext& context);

// The browser, among the open ones (ids in creation order), that owns the shared object
// `name` (compared upper-cased): the first whose id is the "browserId" of the object's record
// (0 for a record without one). Nothing when the name is not stored or its owner has closed.
std::optional<int> FindCustomObjectOwner(const std::string& name,
                                         const std::vector<int>& openBrowserIds);
// Sends a "CallCustomFunc" message, unchanged, to the web process of the owner of the object
// its item [2] names; gives the owner's id, or nothing when there is no owner to send to.
std::optional<int> ForwardCustomFunc(const ObjectMessage& message,
                                     const std::vector<int>& openBrowserIds);

// The white-list entry of an "AddCrossOriginWhitelist" or "RemoveCrossOriginWhitelist"
// message, with its defaults filled in.
CrossOriginEntry CrossOriginEntryOf(const ObjectMessage& message);

// Registers the executor, with its effects on the engine and the desktop, for the "app"
// messages of the browser client, and the application's event defaults: its shutdown for an
// unheard "OnWindowClosing", and texts sent to the hidden main window as its
// "OnProcessMessage". The program calls it before it starts; test programs that bind their
// own "app" executor leave it out.
void InstallAppMessageExecutor();

}  // namespace duvo3
