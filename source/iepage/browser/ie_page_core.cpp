#include "iepage/browser/ie_page_core.h"

#include <gtk/gtk.h>

#include <memory>
#include <utility>

#include <json/json.h>

#include "engine/browser.h"
#include "engine/cookie_store.h"
#include "engine/web_context.h"
#include "host/browser/browser_client.h"
#include "host/browser/cookies.h"
#include "host/browser/event_routing.h"
#include "host/browser/listeners.h"
#include "host/browser/shutdown.h"
#include "host/browser/app_scheme.h"
#include "host/common/app_registry.h"
#include "host/common/extension_data.h"
#include "host/common/shared_state.h"
#include "iepage/browser/ie_content.h"
#include "iepage/browser/ie_context_menu.h"
#include "iepage/browser/ie_cookies.h"
#include "iepage/browser/ie_new_windows.h"
#include "iepage/browser/ie_page_events.h"
#include "iepage/browser/ie_page_executor.h"
#include "host/common/app_settings.h"
#include "host/browser/browser_process.h"
#include "lib/base/callback_guard.h"
#include "lib/base/json_members.h"
#include "lib/base/logs.h"
#include "lib/base/text.h"
#include "windows/browser/page_core.h"
#include "windows/browser/win_executor.h"
#include "windows/common/page_options.h"

namespace duvo3 {

namespace {

// What an IE view's engine events become: its document's steps as IE page events
// (ie_page_events.h), and its new windows (ie_new_windows.h): none once its window has gone,
// else a popup dialog or the temporary IE page, whose navigations are evaluated.
constexpr EventRow<const std::shared_ptr<Browser>> kIeViewEvents[] = {
    {BrowserEventKind::kLoadStart,
     [](const std::shared_ptr<Browser>& browser, BrowserEvent& event) {
       IeDocumentCommitted(browser, event.Text());
     }},
    {BrowserEventKind::kLoadComplete,
     [](const std::shared_ptr<Browser>& browser, BrowserEvent& event) {
       IeDocumentCompleted(browser, event.Get<LoadEnd>().url);
     }},
    {BrowserEventKind::kTitleChange,
     [](const std::shared_ptr<Browser>& browser, BrowserEvent& event) {
       IeTitleChanged(browser, event.Text());
     }},
    {BrowserEventKind::kBeforePopup,
     [](const std::shared_ptr<Browser>& browser, BrowserEvent& event) {
       event.taken = !AllowIeNewWindow(*browser);
     }},
    {BrowserEventKind::kBeforeBrowse,
     [](const std::shared_ptr<Browser>& browser, BrowserEvent& event) {
       EvaluateTempIePageNavigation(*browser, event.Get<NavigationRequest>());
     }},
};

// What an IE view does at the steps of its life. Its document's messages (window.external)
// go to the host's router; each completed navigation, failed or not, runs the error script; a
// close request of its document goes to its "OnWindowClosing" listener and keeps the view, and
// without one closes the view (the IE page itself ends with its removal or its window). What
// happens in the view becomes the IE page's events (ie_page_events.h).
class IeViewHandler : public BrowserHandler {
 public:
  void OnAfterCreated(const std::shared_ptr<Browser>&) override {}
  bool DoClose(const std::shared_ptr<Browser>& browser) override {
    return IeWindowClosing(browser);
  }
  void OnBeforeClose(const std::shared_ptr<Browser>& browser) override { IeViewGone(browser); }
  bool HoldNavigation(const std::shared_ptr<Browser>& browser, const NavigationRequest& request,
                      const std::shared_ptr<PolicyHold>& hold) override {
    return IeHoldNavigation(browser, request, hold);
  }
  bool HoldResponse(const std::shared_ptr<Browser>& browser, const ResponseInfo& response,
                    const std::shared_ptr<PolicyHold>& hold) override {
    return IeHoldResponse(browser, response, hold);
  }
  bool HideErrorPage(const std::shared_ptr<Browser>& browser, const LoadError& error,
                     const std::string& failedUrl) override {
    return IeHideErrorPage(browser, error, failedUrl);
  }
  void OnEvent(const std::shared_ptr<Browser>& browser, BrowserEvent& event) override {
    RunEventRow<const std::shared_ptr<Browser>>(kIeViewEvents, browser, event);
  }
  void OnProcessMessageReceived(const std::shared_ptr<Browser>& browser,
                                const ObjectMessage& message, bool fromRenderer) override {
    RouteIeViewMessage(browser, message, fromRenderer);
  }
  void OnLoadEnd(const std::shared_ptr<Browser>& browser, bool) override {
    browser->EvaluateScript(kIeErrorScript);
  }
  void OnPopupCreated(const std::shared_ptr<Browser>& opener, const std::shared_ptr<Browser>& popup,
                      const PopupRequest& request) override {
    PlaceIeNewWindow(*opener, popup, request);
  }
  void OnBeforeContextMenu(const std::shared_ptr<Browser>& browser, WebKitContextMenu* menu,
                           unsigned hitContext) override {
    ApplyIeContextMenu(*browser, menu, hitContext);
  }
};

std::shared_ptr<IeViewHandler> IeViewHandlerInstance() {
  static auto handler = std::make_shared<IeViewHandler>();
  return handler;
}

Recorded SetIeUrl(BrowserPageHost& page, const Json::Value& object, const char* name) {
  page.options().url = JsonGetString(object, name, "");
  LoadIePageUrl(page, page.options().url);
  return Recorded::kYes;
}

constexpr PagePropertyRow kIePageProperties[] = {
    {"url", SetIeUrl},
};

// The cookie option goes into the IE context's store first; the engine tells when it has it,
// and only then is the url loaded, so the first request already carries it.
void StartIePageLoad(const std::shared_ptr<BrowserPageHost>& page) {
  const PageOptions& options = page->options();
  const IeLoad load = IeLoadOf(options.url);
  if (load.kind == IeLoadKind::kNothing) return;
  if (options.cookie.empty()) {
    LoadIePageUrl(*page, options.url);
    return;
  }
  std::weak_ptr<BrowserPageHost> weak = page;
  const std::string url = options.url;
  // Also when nothing was stored, the answer comes at once and the url is loaded.
  SetIeCookie(ContextCookieManager(ContextKind::kSeparate), load.url, options.cookie,
              [weak, url](bool) {
                if (std::shared_ptr<BrowserPageHost> shown = weak.lock()) LoadIePageUrl(*shown, url);
              });
}

}  // namespace

void RouteIeViewMessage(const std::shared_ptr<Browser>& browser, const ObjectMessage& message,
                        bool fromRenderer) {
  if (BrowserProcess().client) {
    BrowserProcess().client->RouteBrowserMessage(MessageSource{browser->id(), browser}, message,
                                                 fromRenderer);
  }
}

bool EnsureIeContext() {
  if (WebContext::Get(ContextKind::kSeparate) != nullptr) return true;
  if (WebContext::Get() == nullptr) return false;
  WebContextOptions options = WebContext::ApplicationOptions();
  options.dataFolder += kIeDataSubfolder;
  Json::Value data = ParseJsonText(options.extensionData);
  if (!data.isObject()) data = Json::Value(Json::objectValue);
  data[kExtensionDataIeView] = true;
  options.extensionData = JsonToText(data);
  if (!WebContext::Initialize(options, ContextKind::kSeparate)) return false;
  KeepCookiesInFile(options.dataFolder + "/" + kCookieDatabaseFileName, ContextKind::kSeparate);
  return true;
}

bool CreateIePageObject(BrowserWinHost& win, const std::string& name, const std::string& optionsText) {
  if (name.empty() || optionsText.empty()) return false;
  Json::Value record = ParseJsonText(optionsText);
  PageOptions options = ParsePageOptions(record);
  options.type = kIePageRecordType;
  record["type"] = kIePageRecordType;
  if (!EnsureIeContext()) return false;

  BrowserOptions browserOptions;
  browserOptions.context = ContextKind::kSeparate;
  browserOptions.runHidden = !options.visible;
  browserOptions.developerExtras = ProcessSettings().dev_mode;
  std::shared_ptr<Browser> browser = Browser::Create(browserOptions, IeViewHandlerInstance());
  if (!browser) return false;
  if (win.iePages().count(name) != 0) RemoveIePageObject(win, name);
  const std::shared_ptr<BrowserPageHost> page =
      EnterIePage(win, name, std::move(record), options, browser);
  if (!page) {
    browser->Destroy();
    return false;
  }
  StartIePageLoad(page);
  return true;
}

std::shared_ptr<BrowserPageHost> EnterIePage(BrowserWinHost& win, const std::string& name, Json::Value record,
                                      const PageOptions& options,
                                      const std::shared_ptr<Browser>& browser) {
  // Its web process reads who it is before its document asks for anything.
  if (!OpenSharedStateForNewBrowser(browser->id(), "a new IE page")) return nullptr;
  return EnterPage(win, name, std::move(record), options, browser, ObjectKind::kIePage);
}

bool RemoveIePageObject(BrowserWinHost& win, const std::string& name) {
  if (name.empty()) return false;
  auto found = win.iePages().find(name);
  std::shared_ptr<BrowserPageHost> page = found != win.iePages().end() ? found->second : nullptr;
  if (page) win.iePages().erase(found);
  // The temporary page waiting for its decision is decided by its removal (a refusal asks for
  // it); only this process writes the waiting name, so a newer page's name is never cleared.
  ForgetRemovedTempIePage(name);
  Listeners().RemoveObject(ObjectAddress{ObjectKind::kIePage, name, win.name()});
  RegistryRemove(kRegistryKindIePage, name, win.name());
  if (page && page->browser() && !page->browser()->closed()) {
    page->browser()->Destroy();
    // The window's own view has to paint again where the IE page was.
    if (win.browser() && !win.browser()->closed()) gtk_widget_queue_draw(win.browser()->widget());
  }
  return true;
}

void LoadIePageUrl(BrowserPageHost& page, const std::string& url, const LoadStarter& starter) {
  if (!page.browser() || page.browser()->closed()) return;
  const IeLoad load = IeLoadOf(url);
  if (load.kind == IeLoadKind::kNothing) return;
  // The engine keeps other origins' documents off the application's pages only for the loads
  // they make themselves; one the host makes for them must keep them off as well.
  if (!BrowserClient::AppMayLoad(load.url, starter)) {
    WriteHostLog("[IePage Error]: " + load.url + " refused in the IE page \"" + page.name() +
                     "\": asked for by " + BrowserClient::StarterText(starter),
                 true);
    return;
  }
  if (load.kind == IeLoadKind::kAppContent) {
    LoadIePageContent(page, load.url);
  } else {
    page.browser()->LoadUrl(load.url, starter);
  }
}

void LoadIePageContent(BrowserPageHost& page, const std::string& url) {
  const std::shared_ptr<AppSchemeHandlerFactory>& files = BrowserProcess().scheme_factory;
  if (!files || !page.browser() || page.browser()->closed()) return;
  std::optional<AppResource> content = ReadIePageContent(*files, url, ProcessSettings().app_id);
  if (!content) return;
  page.browser()->LoadContent(content->body, content->contentType, url);
}

std::span<const PagePropertyRow> IePagePropertyRows() { return kIePageProperties; }

void InstallIePageOperations() {
  WinIePageOperations().create = CreateIePageObject;
  WinIePageOperations().remove = RemoveIePageObject;
  InstallIePageMessageExecutor();
}

}  // namespace duvo3
