// The one client of every browser the host makes: it follows each browser from its creation
// to its end and hands every process message from a web process to the executor of the
// object kind the message names.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/browser.h"
#include "host/browser/kind_executor.h"
#include "lib/messaging/object_message.h"
#include "host/startup/browser_list.h"

namespace duvo3 {

class TrustedOrigins;

inline constexpr const char* kRouterErrorPrefix = "[ProcessMessageReceived Error]:";
inline constexpr const char* kRouterUnknownError = "Error!";

// A web process that ended is started again once per browser: a browser whose web process
// ends again within kWebProcessRestartWindow of its reload is given up.
inline constexpr std::chrono::seconds kWebProcessRestartWindow{10};
// The exit code of an application whose browser could not be brought back.
inline constexpr int kWebProcessLostExitCode = 1;

class WebProcessRestarts {
 public:
  using Clock = std::chrono::steady_clock;
  // True when the browser's page is to be loaded again; false when it is given up.
  bool Restart(int browserId, Clock::time_point now);
  void Forget(int browserId) { lastRestart_.erase(browserId); }

 private:
  std::map<int, Clock::time_point> lastRestart_;
};

// The steps of a listed browser that the owner of its type carries out.
enum class BrowserStep {
  kBeforeClose,   // the browser is going
  kCloseRequest,  // Alt+F4 in the browser: its window is asked to close
  kGotFocus,      // the browser took the keyboard focus
  // A browser of the type opened a popup that the engine made; the handler gets the opener's
  // entry and the popup's browser, before the engine hands the popup to its page.
  kPopupCreated,
};

class BrowserClient : public BrowserHandler {
 public:
  // A close request for a listed browser: true when the host took the close over.
  using CloseHandler = std::function<bool(const BrowserEntry&, const std::shared_ptr<Browser>&)>;
  using StepHandler = std::function<void(const BrowserEntry&, const std::shared_ptr<Browser>&)>;
  using BeforeCloseHandler = StepHandler;

  // Makes the client and keeps it in BrowserClientInstance, replacing the one held before.
  static std::shared_ptr<BrowserClient> Create();

  // Bindings by object kind and browser type, kept for the whole process so that they may be
  // made before the client exists. A null executor unbinds the kind.
  static void SetExecutor(ObjectKind kind, std::shared_ptr<KindExecutor> executor);
  static void SetCloseHandler(const std::string& type, CloseHandler handler);
  static void SetStepHandler(BrowserStep step, const std::string& type, StepHandler handler);
  static void SetBeforeCloseHandler(const std::string& type, BeforeCloseHandler handler);
  // Alt+F4 in a browser of the type (for windows: the window's close query). Without one,
  // Alt+F4 in the application browser is a close request of the hidden main window (the
  // application's OnWindowClosing); in any other browser it is consumed and nothing happens.
  static void SetAltF4Handler(const std::string& type, StepHandler handler);
  // What ends the message loop; gtk_main_quit unless replaced.
  void SetQuitLoop(std::function<void()> quit);
  // What ends the application when its browser's web process cannot be brought back (the
  // exit code); ShutdownApplication unless replaced.
  void SetFatalEnd(std::function<void(int)> end);
  // Called at the end of each main-frame load (the benchmark and tests watch it).
  static void SetLoadEndObserver(
      std::function<void(const std::shared_ptr<Browser>&, bool)> observer);

  // Routes one message to its kind's executor and releases a waiting sender by the message's
  // row: after a kNoReply or kAnsweredNow row, or when the kind or the name is unknown; never
  // after kAnsweredLater or kAnsweredElsewhere, whose answerer releases it. Never throws (an
  // executor's exception is written to the host log and a waiting sender is released at
  // once, with no answer filed).
  void RouteBrowserMessage(const MessageSource& source, const ObjectMessage& message,
                           bool fromRenderer);

  // Browser life span. A close or before-close handler that throws is logged; the browser
  // leaves OpenBrowsers and the list all the same, and the loop ends when it was the last.
  // Loads the URL waiting for the browser (TakeUrlToLoad) once it is made.
  void OnAfterCreated(const std::shared_ptr<Browser>& browser) override;
  // TabCreated.
  void OnNewTab(const std::shared_ptr<Browser>& source,
                const std::shared_ptr<Browser>& tab) override;
  bool DoClose(const std::shared_ptr<Browser>& browser) override;
  void OnBeforeClose(const std::shared_ptr<Browser>& browser) override;
  void OnProcessMessageReceived(const std::shared_ptr<Browser>& browser,
                                const ObjectMessage& message, bool fromRenderer) override;
  void OnLoadEnd(const std::shared_ptr<Browser>& browser, bool failed) override;

  // Engine events go to the owner of the browser (RouteEvent, event_routing.h).
  void OnEvent(const std::shared_ptr<Browser>& browser, BrowserEvent& event) override;
  // The features of the opener's window.open, as its web extension left them in the reply
  // store (popup_features.h), into the request.
  void FillPopupFeatures(const std::shared_ptr<Browser>& opener, PopupRequest& request) override;
  // The kPopupCreated step of the opener's type; a popup of an unlisted browser is left alone.
  void OnPopupCreated(const std::shared_ptr<Browser>& opener, const std::shared_ptr<Browser>& popup,
                      const PopupRequest& request) override;
  bool GetAuthCredentials(const std::shared_ptr<Browser>& browser, const AuthChallenge& challenge,
                          const std::shared_ptr<AuthCallback>& callback) override;
  bool OnConsoleMessage(const std::shared_ptr<Browser>& browser, int level,
                        const std::string& message, const std::string& source, int line) override;
  // Input: the context menu and keys follow input_handlers.h; the focus goes to the owner
  // of the browser's type.
  void OnBeforeContextMenu(const std::shared_ptr<Browser>& browser, WebKitContextMenu* menu,
                           unsigned hitContext) override;
  bool OnPreKeyEvent(const std::shared_ptr<Browser>& browser, const KeyEvent& event) override;
  void OnGotFocus(const std::shared_ptr<Browser>& browser) override;
  // Logs the end; reloads the page once, and gives the browser up when its process ends
  // again soon after: the application ends with kWebProcessLostExitCode when it is the
  // application browser; a window's or page's browser, left without a page, raises the
  // load error of its page (ERR_FAILED at the address it showed). Before the application
  // browser's page is loaded again, what its dead pages made goes (ReleaseWhatPagesMade).
  // While the application ends (ApplicationEnding) nothing is loaded again.
  void OnWebProcessTerminated(const std::shared_ptr<Browser>& browser,
                              WebProcessEnd reason) override;
  // Drops what the browser's pages made in this process and the shared state, without calling
  // any of their listeners: first every subscription they made, then the windows they made
  // (with the tabs that came from them), the trays whose records name the browser as their
  // owner, and the temporary custom objects of their custom-function calls. Values stored
  // with putStr and putObj stay. Databases, transfers, registry keys, text files and workbooks
  // live in the page's web process alone and have no records here.
  static void ReleaseWhatPagesMade(int browserId);
  // A server's redirect to the application's own pages is loaded in the same view when the
  // host, the application's own page or a page of a trusted origin started the load (a login
  // round trip): a page of any other origin must not choose an application page, and its
  // query, that runs with the host's objects.
  bool OnRedirectRefused(const std::shared_ptr<Browser>& browser, const std::string& url,
                         const LoadStarter& starter) override;
  // Whether the host loads a refused redirect's target `url` itself (OnRedirectRefused): an
  // application address that StarterMayLoad lets the starter reach.
  static bool TakesOverRedirect(const std::string& url, const LoadStarter& starter,
                                const TrustedOrigins& trusted);
  // The one rule for every load the host makes on a page's behalf (a popup in any form, a tab,
  // a window or page made from a kept popup, a navigation a listener lets go on, a load again
  // after an accepted certificate, a refused redirect): an address of the application
  // ("duvo-app:", any case) only for the host itself, the application's own documents and those
  // of trusted origins, as for TakesOverRedirect; any other address for anyone. WebKit keeps
  // other origins off the application's pages only for the loads it makes itself.
  static bool StarterMayLoad(const std::string& url, const LoadStarter& starter,
                             const TrustedOrigins& trusted);
  // StarterMayLoad with the application's trusted origins.
  static bool AppMayLoad(const std::string& url, const LoadStarter& starter);
  // AppMayLoad; a refusal goes to the host log.
  static bool MayLoadFor(const std::string& url, const LoadStarter& starter);
  // The document that asked, for the log: "an unknown document" when nobody is known.
  static std::string StarterText(const LoadStarter& starter);
  // The document a refusal of `starter` names in the log: the first of those that may have
  // asked that `trusted` does not trust, the starter's own first.
  static std::string RefusedStarterText(const LoadStarter& starter, const TrustedOrigins& trusted);

  // The steps of OnAfterCreated, OnBeforeClose, FillPopupFeatures and OnPopupCreated by
  // browser id, for browsers with or without a view. BrowserCreated is false, and the browser
  // not listed, when its shared state cannot be had (OpenSharedStateForNewBrowser).
  bool BrowserCreated(int browserId, const std::shared_ptr<Browser>& browser);
  void BrowserClosing(int browserId, const std::shared_ptr<Browser>& browser);
  static void ReadPopupFeatures(int openerId, PopupRequest& request);
  // A new tab of a window's tab window is that window's browser until it has a window of its
  // own: its web process reads the window's name from its identity. A tab of a browser that is
  // no window's (a bare tab window) is nobody's. The tab takes PendingTabUrl as its own, so
  // that no other browser made before it loads it.
  void TabCreated(int sourceId, int tabId);
  // Who PendingTabUrl is loaded for (the host unless told), until a tab or browser takes it.
  void SetPendingTabStarter(const LoadStarter& starter) { pendingTabStarter_ = starter; }
  struct UrlToLoad {
    std::string url;
    LoadStarter starter;
  };
  // What a made browser loads: the URL its tab took, else PendingTabUrl; either is taken.
  UrlToLoad TakeUrlToLoad(int browserId);
  static void PopupCreated(int openerId, const std::shared_ptr<Browser>& popup);

 private:
  BrowserClient() = default;

  static std::map<ObjectKind, std::shared_ptr<KindExecutor>>& Executors();
  static std::map<std::string, CloseHandler>& CloseHandlers();
  static std::map<std::pair<BrowserStep, std::string>, StepHandler>& StepHandlers();
  // Runs the handler of the step for the entry's type, if any; what it throws is logged.
  static void RunStep(BrowserStep step, const BrowserEntry& entry,
                      const std::shared_ptr<Browser>& browser);

  std::function<void()> quitLoop_;
  std::function<void(int)> fatalEnd_;
  WebProcessRestarts restarts_;
  // The URLs new tabs load once made, by tab id.
  std::map<int, UrlToLoad> tabUrls_;
  LoadStarter pendingTabStarter_;
  // The keys held down in the browsers, in the order they went down.
  std::vector<std::uint32_t> heldKeys_;
  static std::function<void(const std::shared_ptr<Browser>&, bool)>& LoadEndObserver();
};

}  // namespace duvo3
