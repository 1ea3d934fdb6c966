// A browser: one WebKitWebView of the host, known by its id (the view's page id, which equals
// the id the web extension sees for the same page).
#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/browser_event_items.h"
#include "engine/form_encoding.h"
#include "engine/told_forms.h"
#include "engine/navigation_reports.h"
#include "engine/navigation_request.h"
#include "lib/base/print_setup.h"
#include "engine/view_documents.h"
#include "engine/web_context.h"
#include "lib/messaging/message_channel.h"
#include "lib/messaging/object_message.h"
#include "lib/script/gobject_ref.h"

namespace duvo3 {

class Browser;
class TabWindow;

// Who started a load of a view's main frame: the host itself (the application asked for it),
// or a document (by its URL; empty when it cannot be known).
struct LoadStarter {
  bool host = true;
  std::string document;
  // Where the request names no document that started it (the engine sends no referrer from
  // an application page, nor from a page that asks it not to): the other documents that could
  // have started it as well, the view's frames and the documents of the views related to it
  // by opening. The load is the document's only if it would be each of theirs as well.
  std::vector<std::string> mayAlsoBe;

  static LoadStarter Document(std::string url) { return LoadStarter{false, std::move(url), {}}; }
  bool operator==(const LoadStarter&) const = default;
};

// An HTTP header as the engine has it: its name and value, in the order received.
using HeaderList = std::vector<std::pair<std::string, std::string>>;

// The response of a main frame's main resource, before the engine shows, saves or drops it.
struct ResponseInfo {
  std::string url;
  int httpStatus = 0;
  std::string mimeType;
  // The engine can show the type in the view (otherwise it would not show it).
  bool canShow = true;
  HeaderList headers;
  // The request that the response answers: its method ("GET", "POST", ...) and headers.
  std::string requestMethod;
  HeaderList requestHeaders;
  // Its body, when it is the POST of a form whose body the page told (NavigationRequest).
  std::optional<std::string> requestBody;
};

// A navigation or response decision of the engine that the host keeps to decide later: the
// engine waits meanwhile. The first decision counts; a hold nobody decided is ignored when a
// newer load of its view starts, when the view goes, or when the last holder lets it go.
class PolicyHold {
 public:
  enum class State { kPending, kUsed, kIgnored, kDownloaded };

  ~PolicyHold();
  PolicyHold(const PolicyHold&) = delete;
  PolicyHold& operator=(const PolicyHold&) = delete;

  State state() const { return state_; }
  bool pending() const { return state_ == State::kPending; }
  // The navigation's URL, or the response's.
  const std::string& url() const { return url_; }
  // The held navigation's starter (starter_), on whose behalf a host makes it anew when the
  // hold itself is void.
  const std::optional<LoadStarter>& starter() const { return starter_; }
  // Goes on as the engine had it: a held navigation is made as its original request (a
  // form's POST stays a POST with its body), a held response is shown.
  void Use();
  void Ignore();
  // The engine saves the resource as a download.
  void Download();
  // What the engine does on its own with a decision nobody took.
  void Default();

 private:
  friend class Browser;
  PolicyHold(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
             std::string url);
  void Decide(State state);

  GRef<WebKitWebView> view_;
  GRef<WebKitPolicyDecision> decision_;
  WebKitPolicyDecisionType type_;
  std::string url_;
  // Who started the held navigation; unset for a redirect and for a response.
  std::optional<LoadStarter> starter_;
  State state_ = State::kPending;
};

// How a browser asks for a page in another place than its own frame (the engine's window
// open dispositions).
inline constexpr int kDispositionCurrentTab = 1;
inline constexpr int kDispositionNewForegroundTab = 3;
inline constexpr int kDispositionNewBackgroundTab = 4;
inline constexpr int kDispositionNewPopup = 5;

// A page asking for a new browser: a link with a target, a script's window.open.
struct PopupRequest {
  std::string url;
  // The name of the target (empty for "_blank" and for none).
  std::string frameName;
  int disposition = kDispositionNewForegroundTab;
  bool userGesture = false;
  // The position and size the features of the page's window.open asked for; the engine does
  // not tell them before the popup exists, the host fills them in (FillPopupFeatures). Unset
  // for a link's popup and for features that name none.
  std::optional<int> x;
  std::optional<int> y;
  std::optional<int> width;
  std::optional<int> height;
  // The frame that asked, as the engine names it; empty where the engine names none.
  std::string frameId;
  // The document that asked for the popup (its request's referrer; where there is none, the
  // opener's document with the other documents that could have asked): the host loads the
  // popup's URL on its behalf.
  LoadStarter starter;
};

// The engine's events of a browser, each with the items the engine makes of it
// (BrowserEvent::items holds the type named here).
enum class BrowserEventKind {
  kLoadStart,             // text: the URL the main frame committed
  kLoadComplete,          // LoadEnd: a main-frame load that succeeded
  kLoadError,             // FailedLoad: a main-frame load that failed
  kTitleChange,           // text
  kAddressChange,         // text
  kStatusMessage,         // text: the link under the pointer, or empty when it left the link
  kFaviconUrlChange,      // texts
  // NavigationRequest, at the engine's decision, which names no frame; taken cancels the
  // navigation.
  kBeforeBrowse,
  // DownloadEvent and its control. Taken: the host handles the download through the control
  // (one left undecided after its first update is cancelled); else the engine saves it its own
  // way, into UserDownloadFolder() under the suggested name or a free one beside it.
  kBeforeDownload,
  kDownloadUpdated,       // DownloadEvent and its control
  // PopupRequest: a navigation meant for a new browser (a link with a target); taken: the
  // host took it over and the navigation is dropped.
  kOpenUrlFromTab,
  // PopupRequest: the engine is about to make a new browser for it; taken cancels it (the
  // page's window.open gets null). Sent after FillPopupFeatures.
  kBeforePopup,
  // CertificateError and its decision: a load failed on the server's certificate; taken: the
  // host decides later through the decision, else the certificate is refused now.
  kCertificateError,
  kResourceLoadComplete,  // ResourceLoad: a resource of one of the pages finished or failed
  // LoadEnd: a document of one of the page's frames (not its main frame) finished loading, as
  // the page's web process tells.
  kFrameLoadComplete,
  // FailedLoad: the request of a frame's document failed (not cancelled); the failed URL is
  // the frame's URL too.
  kFrameLoadError,
  // NavigationRequest: a navigation that kBeforeBrowse let go, once the frame it went to
  // shows (mainFrame, frameId); each once, in the order they were decided (NavigationReports).
  kNavigationPlaced,
};

// A load that succeeded, with the HTTP status of its main resource (0 when it had none): the
// main frame's, or a frame's (kFrameLoadComplete).
struct LoadEnd {
  std::string url;
  int httpStatusCode = 0;
};

// A failed load: the error, the URL that failed and the URL the view showed then.
struct FailedLoad {
  LoadError error;
  std::string failedUrl;
  std::string frameUrl;
};

// A download at one moment, with the name the engine suggests for it.
struct DownloadEvent {
  DownloadItemInfo item;
  std::string suggestedName;
};

using BrowserEventItems = std::variant<std::string, std::vector<std::string>, LoadEnd, FailedLoad,
                                       NavigationRequest, DownloadEvent, PopupRequest,
                                       CertificateError, ResourceLoad>;

// One engine event as the host gets it: its kind, its items, the engine's action that the host
// answers through (a download's control, a refused certificate's decision) and the host's
// answer (`taken`, whose meaning each kind gives).
struct BrowserEvent {
  BrowserEvent(BrowserEventKind kind, BrowserEventItems items,
               std::shared_ptr<DownloadControl> download = nullptr,
               std::shared_ptr<CertificateDecision> certificate = nullptr)
      : kind(kind),
        items(std::move(items)),
        download(std::move(download)),
        certificate(std::move(certificate)) {}

  BrowserEventKind kind;
  BrowserEventItems items;
  std::shared_ptr<DownloadControl> download;
  std::shared_ptr<CertificateDecision> certificate;
  bool taken = false;

  template <typename Items>
  const Items& Get() const {
    return std::get<Items>(items);
  }
  const std::string& Text() const { return Get<std::string>(); }
};

// Why a browser's web process ended.
enum class WebProcessEnd { kCrashed, kOutOfMemory, kEndedByHost };

// What the host does at the steps of a browser's life. Called on the main thread.
class BrowserHandler {
 public:
  virtual ~BrowserHandler() = default;
  // Once, from the main loop, after the browser was made.
  virtual void OnAfterCreated(const std::shared_ptr<Browser>& browser) = 0;
  // A close was asked for (a script's window.close() or Browser::RequestClose). True when the
  // host takes the close over; false lets the browser be destroyed now.
  virtual bool DoClose(const std::shared_ptr<Browser>& browser) = 0;
  // The view is being destroyed.
  virtual void OnBeforeClose(const std::shared_ptr<Browser>& browser) = 0;
  // A process message from the browser's web process.
  virtual void OnProcessMessageReceived(const std::shared_ptr<Browser>& browser,
                                        const ObjectMessage& message, bool fromRenderer) = 0;
  // The main frame finished loading (`failed` after an error page).
  virtual void OnLoadEnd(const std::shared_ptr<Browser>& browser, bool failed) {}

  // An engine event of the browser (BrowserEventKind).
  virtual void OnEvent(const std::shared_ptr<Browser>& browser, BrowserEvent& event) {}
  // Asked first for every navigation of the browser's frames: true when the host holds it and
  // decides later through `hold` (no kBeforeBrowse event is then sent).
  virtual bool HoldNavigation(const std::shared_ptr<Browser>& browser,
                              const NavigationRequest& request,
                              const std::shared_ptr<PolicyHold>& hold) {
    return false;
  }
  // The main frame's main resource answered: true when the host holds the response and decides
  // later through `hold`; false leaves it to the engine's own rule (PolicyHold::Default).
  virtual bool HoldResponse(const std::shared_ptr<Browser>& browser, const ResponseInfo& response,
                            const std::shared_ptr<PolicyHold>& hold) {
    return false;
  }
  // A load failed before it was committed and the engine is about to show its error page (a
  // cancelled load or one turned into a download shows none and is not asked). True: no
  // error page; the view keeps what it showed. Asked after the kLoadError event.
  virtual bool HideErrorPage(const std::shared_ptr<Browser>& browser, const LoadError& error,
                             const std::string& failedUrl) {
    return false;
  }
  // What the engine cannot tell of a page's popup request before the popup exists (the
  // position and size its window.open asked for): the host fills it in from its own sources.
  // Called first, before the kBeforePopup event.
  virtual void FillPopupFeatures(const std::shared_ptr<Browser>& opener, PopupRequest& request) {}
  // The engine made `popup` for the request of `opener` and has not handed it to the page
  // yet: the host registers it or puts it into a container now. OnAfterCreated follows as for
  // every browser. A popup that nobody put into a container is shown in a window of its own
  // once the engine has it ready (ShowInOwnWindow).
  virtual void OnPopupCreated(const std::shared_ptr<Browser>& opener,
                              const std::shared_ptr<Browser>& popup, const PopupRequest& request) {}
  // A new tab of a tab window was made for `source` (the tab whose command or button asked
  // for it). Called before the tab loads anything and before its OnAfterCreated, so the host
  // can say who the tab is before its web process asks.
  virtual void OnNewTab(const std::shared_ptr<Browser>& source,
                        const std::shared_ptr<Browser>& tab) {}
  // True when the host answers through `callback`; false refuses the challenge.
  virtual bool GetAuthCredentials(const std::shared_ptr<Browser>& browser,
                                  const AuthChallenge& challenge,
                                  const std::shared_ptr<AuthCallback>& callback) {
    return false;
  }
  // The browser's web process ended (it crashed, was killed or ran out of memory): the view
  // shows nothing until it loads again.
  virtual void OnWebProcessTerminated(const std::shared_ptr<Browser>& browser,
                                      WebProcessEnd reason) {}
  // A redirect of a navigation to `url`, whose scheme is not HTTP(S), was refused by the
  // engine; `starter` started the navigation. True when the host took the navigation over
  // (the refusal is then no load error).
  virtual bool OnRedirectRefused(const std::shared_ptr<Browser>& browser, const std::string& url,
                                 const LoadStarter& starter) {
    return false;
  }
  // True when the key is consumed: neither the page nor the engine sees it.
  virtual bool OnPreKeyEvent(const std::shared_ptr<Browser>& browser, const KeyEvent& event) {
    return false;
  }
  // The engine's context menu is about to be shown; `hitContext` holds the
  // WebKitHitTestResultContext flags of what was clicked. The menu may be changed in place.
  virtual void OnBeforeContextMenu(const std::shared_ptr<Browser>& browser,
                                   WebKitContextMenu* menu, unsigned hitContext) {}
  // The view took the keyboard focus.
  virtual void OnGotFocus(const std::shared_ptr<Browser>& browser) {}
  // A console message of one of the browser's pages, as its web process reported it.
  virtual bool OnConsoleMessage(const std::shared_ptr<Browser>& browser, int level,
                                const std::string& message, const std::string& source,
                                int line) {
    return false;
  }
};

struct BrowserOptions {
  bool javascript = true;
  // The view keeps its script timers at full rate while it is not shown.
  bool runHidden = false;
  bool developerExtras = false;
  // The context the view is made in.
  ContextKind context = ContextKind::kApplication;
};

// The commands of a tab window's own browser interface that the host runs for a tab.
enum class BrowserCommand {
  kNewTab,  // a new tab after this one, selected; it loads nothing of its own (OnNewTab)
  kPin,     // the tab becomes pinned: narrow, without a close button, before unpinned tabs
  kFind,    // the find bar over the view
};

// The X server's count of its clients (platform/xwindows/x_clients.h).
struct XClientCount;

class Browser : public std::enable_shared_from_this<Browser> {
 public:
  // Makes a view in the options' context; nothing is loaded yet, so the caller can record who
  // the browser is before its web process asks. Null without that context.
  static std::shared_ptr<Browser> Create(const BrowserOptions& options,
                                         std::shared_ptr<BrowserHandler> handler);
  // Which documents' scripts may read and write the clipboard without a user's gesture (by
  // the document's URL); without a rule none may. Each view's setting follows the document it
  // shows: it is off before a document that the rule does not name can run a script, and on
  // only while the view shows a document that the rule names.
  static void SetScriptClipboardRule(std::function<bool(const std::string& url)> rule);
  // The live browser with this id, or null.
  static std::shared_ptr<Browser> FromId(int id);
  // The live browser showing this view, or null.
  static std::shared_ptr<Browser> FromView(WebKitWebView* view);
  // The ids of every live browser, of every context, in ascending order.
  static std::vector<int> LiveIds();
  const std::shared_ptr<BrowserHandler>& handler() const { return handler_; }
  // The engine's later calls for this browser go to `handler`: a popup that is not of its
  // opener's kind gets its own handler in OnPopupCreated.
  void SetHandler(std::shared_ptr<BrowserHandler> handler) { handler_ = std::move(handler); }

  ~Browser();
  Browser(const Browser&) = delete;
  Browser& operator=(const Browser&) = delete;

  int id() const { return id_; }
  // Made by the engine for a page's popup (a script's window.open, a link with a target);
  // its view is related to the opener's, so the opener's script can reach its window.
  bool isPopup() const { return popup_; }
  WebKitWebView* view() const { return view_.get(); }
  GtkWidget* widget() const { return GTK_WIDGET(view_.get()); }
  bool closed() const { return closed_; }

  // Which loads the host may make on a document's behalf (`starter` names no host): a load the
  // rule refuses is not made, and the view keeps what it showed. Without a rule every load is
  // made.
  static void SetLoadRule(
      std::function<bool(const std::string& url, const LoadStarter& starter)> rule);
  // A load the host starts; a page's URL that the host loads on the page's behalf (a popup's)
  // names the page's document as its starter, and is made only where the load rule lets it.
  void LoadUrl(const std::string& url, const LoadStarter& starter = LoadStarter());
  // Shows `body` (of `mimeType`; empty: HTML) as the document of `baseUrl`, whose origin it
  // takes and against which its relative URLs resolve.
  void LoadContent(const std::string& body, const std::string& mimeType,
                   const std::string& baseUrl);
  // Loads the page again, in a new web process when the last one ended.
  void Reload();
  // Asks the page (its unload handlers) and then the host (DoClose) whether to close.
  void RequestClose();
  // Destroys the view without asking anyone; OnBeforeClose follows.
  void Destroy();
  // Sends a process message to the page's web process; false when the view is gone.
  bool SendProcessMessage(const ObjectMessage& message);
  // The page's URL as the view has it now.
  std::string Url() const;
  // The developer tools of the view.
  void ShowInspector();
  void CloseInspector();
  // Runs the script in the page's main frame; its result is not waited for.
  void EvaluateScript(const std::string& script);
  // Prints the page into a PDF file at `path` laid out by `setup`, without a dialog. False when
  // the view is gone or the path cannot be made a file URI. Prints of one view run one after the
  // other: the engine lays out a view for one print at a time, and a print asked for while
  // another runs would take over the first one's settings and file. The file at `path` is
  // replaced only by a whole PDF: a print that fails leaves it as it was.
  bool PrintToPdf(const std::string& path, const PdfPageSetup& setup);
  // Shows the engine's print dialog over `parent` (may be null) and prints as it is answered.
  void RunPrintDialog(GtkWindow* parent);
  // History and loading of the main frame.
  void GoBack();
  void GoForward();
  bool CanGoBack() const;
  bool CanGoForward() const;
  void StopLoad();
  // Shows a small find entry over the view; its text is searched in the page as it is typed
  // (Enter finds the next match, Escape or leaving the entry ends the search).
  void StartFind();
  // Loads the page again without the cache.
  void ReloadIgnoreCache();
  // The view takes the keyboard focus of its window.
  void Focus();
  // Shows the view in a top-level window of its own at the request's position and size (800
  // x 600 where it tells no size); nothing when the view already has a parent. The window
  // goes with the view, and closing it asks the browser to close (RequestClose).
  void ShowInOwnWindow(const PopupRequest& request);
  // Runs a command of the tab window this browser is a tab of; false (nothing done) for a
  // browser that is no tab, except kFind, which every browser has.
  bool RunCommand(BrowserCommand command);
  // The top-level window of the tab window this browser is a tab of, or null.
  GtkWindow* tabWindow() const;
  // Who asked for the navigation to `url` that an kOpenUrlFromTab event took over: a host that
  // lets it go on loads it on that document's behalf. Unknown (an empty document) when no such
  // request is kept; each is taken once.
  LoadStarter TakeOpenUrlStarter(const std::string& url);
  // Who started the main frame's latest load, before any redirect; an unknown document until
  // that load asked for its main resource. A host that makes a failed load again makes it on
  // that starter's behalf.
  const LoadStarter& loadStarter() const { return loadStarter_; }
  // Hands an engine event of this browser to its handler (the engine's signal handlers and
  // download tracker make them); the handler's answer (BrowserEvent::taken), false without one.
  bool Emit(BrowserEvent event);
  // Zoom level n stands for the zoom factor 1.2^n.
  double ZoomLevel() const;
  void SetZoomLevel(double level);

 private:
  // The tab window places its tabs and makes them known as its own.
  friend class TabWindow;
  // A held navigation that goes on is the view's latest start (loadStartUrl_).
  friend class PolicyHold;

  Browser() = default;
  // Takes `view` over as a live browser of the handler: its signals are wired and
  // OnAfterCreated is posted.
  static std::shared_ptr<Browser> MakeLive(GRef<WebKitWebView> view,
                                           std::shared_ptr<BrowserHandler> handler);
  static bool ScriptMayUseClipboard(const std::string& url);
  void SetScriptClipboard(bool allowed);
  // A frame's document `name` (ViewDocuments) that may not use the clipboard closes the view's.
  void CloseClipboardFor(const std::string& name);
  static void OnReadyToShow(WebKitWebView* view, gpointer self);
  static void OnCloseSignal(WebKitWebView* view, gpointer self);
  static void OnDestroySignal(GtkWidget* widget, gpointer self);
  static gboolean OnUserMessage(WebKitWebView* view, WebKitUserMessage* message, gpointer self);
  static void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean OnLoadFailed(WebKitWebView* view, WebKitLoadEvent event, gchar* uri,
                               GError* error, gpointer self);
  static void OnTitleNotify(GObject* view, GParamSpec*, gpointer self);
  static void OnUriNotify(GObject* view, GParamSpec*, gpointer self);
  static void OnLoadingNotify(GObject* view, GParamSpec*, gpointer self);
  // Tells the handler the view's address unless it was the last one told.
  void TellAddress();
  static void OnFaviconNotify(GObject* view, GParamSpec*, gpointer self);
  static void OnMouseTarget(WebKitWebView* view, WebKitHitTestResult* hit, guint modifiers,
                            gpointer self);
  static gboolean OnDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer self);
  static void OnWebProcessTerminatedSignal(WebKitWebView* view,
                                           WebKitWebProcessTerminationReason reason,
                                           gpointer self);
  static gboolean OnKeySignal(GtkWidget* widget, GdkEventKey* event, gpointer self);
  static gboolean OnContextMenuSignal(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent*,
                                      WebKitHitTestResult* hit, gpointer self);
  static gboolean OnFocusInSignal(GtkWidget* widget, GdkEventFocus*, gpointer self);
  static GtkWidget* OnCreate(WebKitWebView* view, WebKitNavigationAction* action, gpointer self);
  static gboolean OnTlsErrors(WebKitWebView* view, gchar* uri, GTlsCertificate* certificate,
                              GTlsCertificateFlags errors, gpointer self);
  static void OnResourceLoadStarted(WebKitWebView* view, WebKitWebResource* resource,
                                    WebKitURIRequest* request, gpointer self);
  static gboolean OnAuthenticate(WebKitWebView* view, WebKitAuthenticationRequest* request,
                                 gpointer self);
  void HandleConsoleMessage(GVariant* parameters);
  // A message of the page, through the engine or the page's channel.
  void HandlePageMessage(const char* name, GVariant* parameters);
  // Takes the page's channel out of its first message (replacing and closing an earlier
  // one: the page was made again in another web process) and reads it from now on.
  void AdoptChannel(WebKitUserMessage* message);
  // Hands the link (kPageLinkName) this page made for its reads of another page to that page;
  // a link for no live other page is dropped, which its maker sees as its end.
  void ForwardReadLink(WebKitUserMessage* message);
  void HandleChannelMessage(int browserId, const char* name, GVariant* parameters);
  void DropChannel();
  // Asks the handler (`ask`) whether it holds the decision; a held one is kept until a newer
  // load starts (IgnoreHolds) or the view goes. False leaves the decision to the engine.
  bool OfferHold(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                 const std::string& url,
                 const std::function<bool(const std::shared_ptr<PolicyHold>&)>& ask);
  void IgnoreHolds();
  // False when this load (of `url`, made by `load`) would start the view's own web process and
  // the X server has no room for it now (engine/web_process_room.h): it waits for the processes
  // still starting and is made then, or it is refused and its failure told a moment later.
  bool MayStartWebProcess(const std::string& url, std::function<void()> load);
  // Starts, refuses or leaves waiting the loads that wait for the X server's room, in the order
  // they asked, by one count of the server's clients; asks again a moment later while any
  // waits.
  static void CheckWebProcessRooms();
  void RefuseWaitingLoad(const XClientCount& count);
  // Runs `work` on this browser after `milliseconds` unless it is gone or closed by then.
  void After(guint milliseconds, std::function<void(Browser&)> work);
  // Web processes asked for that have not yet shown they run, of live views and of views
  // gone meanwhile.
  static int WebProcessesStarting();
  // Takes the view out of the live list; a web process it asked for that never showed it runs
  // is still counted as starting.
  void LeaveLiveList();
  // A view whose load was refused or waits for the X server's room: there is no page to
  // reach, and the engine would start a process for whatever is sent to it (a message, a
  // script, a print), past the room that kept the load back.
  bool WithoutWebProcess() const {
    return ownProcess_ && !processAsked_ && (processRefused_ || waitingLoad_.has_value());
  }

  int id_ = -1;
  // Made by Create: its first load starts a web process of its own, which then holds an X
  // connection; a popup's view shares its opener's process.
  bool ownProcess_ = false;
  // Its web process was asked for; it runs once its page has spoken (its channel, a commit).
  bool processAsked_ = false;
  gint64 processAskedAt_ = 0;  // monotonic microseconds
  bool processRuns_ = false;
  bool processRefused_ = false;
  // The load that waits for the X server's room.
  struct WaitingLoad {
    std::string url;
    std::function<void()> load;
  };
  std::optional<WaitingLoad> waitingLoad_;
  bool closed_ = false;
  // The page's own channel, once its web process sent it: both ways of messages go through it
  // (see lib/messaging/message_channel.h).
  std::shared_ptr<MessageChannel> channel_;
  bool popup_ = false;
  // A popup's request, for the window it is shown in when nobody else places it.
  PopupRequest popupRequest_;
  bool loadFailed_ = false;
  // The current load has been committed: its main resource is what the view shows.
  bool loadCommitted_ = false;
  // A load of a new document was asked for or started and is not committed yet: the addresses
  // the view shows meanwhile (the one asked for, redirects) are not yet the page's; its commit
  // tells the address. `loadsStarted_` counts the starts, so that an address change judged
  // later knows whether a load started in between.
  bool addressPending_ = false;
  unsigned loadsStarted_ = 0;
  // The address last told to the handler.
  std::string toldAddress_;
  // The address the current load started for (the view's address at its start).
  std::string loadStartedAt_;
  bool errorPagePending_ = false;
  // The engine's error page is loading; a load asked for meanwhile waits for its end, since
  // the error page would cancel it.
  bool errorPageLoading_ = false;
  std::string deferredUrl_;
  LoadStarter deferredStarter_;
  // An HTTPS load that the network layer ended as cancelled, made again when its end has been
  // seen (`retryUrl_`); `retriedUrl_` counts the times in `retries_`, which are bounded.
  std::string retryUrl_;
  std::string retriedUrl_;
  int retries_ = 0;
  // The URL of the main frame's last load as it started, before any redirect, and who
  // started it.
  std::string loadStartUrl_;
  LoadStarter loadStarter_;
  // The document the view committed last (the engine's error page aside) and its frames', with
  // their origins: the view's navigations are theirs. A popup begins with its opener's document.
  ViewDocuments documents_;
  // A frame of that document is of an origin that may not use the clipboard: the setting is
  // the whole view's, so the clipboard stays closed until the view's next document.
  bool clipboardClosedByFrame_ = false;
  // A load asked of the engine whose navigation has not been decided yet: the navigation of
  // that URL (as the engine writes it) is started by `starter`, any other by the document.
  struct AskedLoad {
    std::string url;
    LoadStarter starter;
  };
  std::optional<AskedLoad> askedLoad_;
  // The last POST navigation the view decided, with the URL its form posted to and the Content-
  // Type naming a multipart body's boundary. A 307 or 308 redirect passes it on to `url`; a
  // popup made for it takes it (`openerForm_`) for its first navigation.
  struct PostedForm {
    std::string actionUrl;
    std::string url;
    std::string contentType;
    PostBody body;
  };
  std::optional<PostedForm> postedForm_;
  std::optional<PostedForm> openerForm_;
  // The fields of the forms the view's pages posted last, by action URL, told as a form goes:
  // a navigation decided twice and a resubmission find them too. A page may post large forms
  // as often as it likes: what the view keeps is bounded in bytes too.
  ToldForms toldForms_{8, kToldFormsBytes};
  // Gives a POST navigation a body that the page's form will tell.
  void AwaitFormBody(NavigationRequest& navigation);
  void TakeFormBody(GVariant* parameters);
  void FillFormBody(const PostedFormFields& form);
  // Starts the engine's load of `url` on behalf of `starter`.
  void AskLoad(const std::string& url, const LoadStarter& starter);
  // Who started a navigation that the view is asked to decide (`history`: into its history).
  LoadStarter StarterOf(const NavigationRequest& navigation, bool history);
  // Who started a request of one of this view's documents, by the request's referrer header
  // (unset when it has none).
  LoadStarter StarterByReferrer(const std::optional<std::string>& referrer) const;
  // The documents of this view's frames and of the views related to it by opening (its opener,
  // their popups, ...), but its own main document, as ViewDocuments names them.
  std::vector<std::string> ReachingDocuments() const;
  std::vector<const Browser*> RelatedViews() const;  // this view too
  // The view that opened this popup, while it lives.
  std::weak_ptr<Browser> opener_;
  // Navigations the view let go ahead, with who started them: the engine's decision names no
  // frame, so a navigation is the main frame's only once its load starts (TakeStartedLoad).
  struct DecidedNavigation {
    std::string url;
    LoadStarter starter;
  };
  std::deque<DecidedNavigation> decided_;
  void NoteDecided(const std::string& url, const LoadStarter& starter);
  // A frame's document finished loading (kFrameLoadEndName of the page).
  void HandleFrameLoad(GVariant* parameters);
  // The page's web process saw a frame's new document, or one that runs no script, or its main
  // document's script going into the view's history (kMainHistoryName, through the engine).
  void HandleFrameDocument(GVariant* parameters);
  void HandleSilentFrame(GVariant* parameters);
  void HandleMainHistory(GVariant* parameters);
  // The navigations let go, told as kNavigationPlaced once their frames show; the view's
  // requests are numbered for it (WatchedResource).
  NavigationReports navigationReports_;
  int requestsSeen_ = 0;
  bool tellingNavigations_ = false;
  void NoteLetGo(NavigationRequest navigation);
  // Tells the navigations that are due, in order, and then the events that waited for them.
  void TellNavigations();
  // Emits `event` once the navigation numbered `navigation` has been told (NavigationReports).
  void EmitAfterNavigation(std::uint64_t navigation, BrowserEvent event);
  std::deque<std::pair<std::uint64_t, BrowserEvent>> eventsAfterNavigations_;
  void KeepOpenUrlStarter(const std::string& url, const LoadStarter& starter);
  // The main frame started loading `url`: its navigation's starter becomes the load's.
  void TakeStartedLoad(const std::string& url);
  // The main frame started a load whose main resource has not been asked for yet.
  bool mainStartPending_ = false;
  // The starters of navigations meant for new browsers that a host took over, by URL.
  std::map<std::string, LoadStarter> openUrlStarters_;
  // The address of the link under the pointer (empty: none), as last told.
  std::string statusText_;
  // A tab shows the address of the link under the pointer at the bottom of its content
  // (TabWindow); a browser that is no tab shows it nowhere.
  void ShowStatusBubble() const;
  // Prints waiting for the running one (`printing_`) to finish; each starts its operation.
  std::deque<std::function<void()>> pendingPrints_;
  bool printing_ = false;
  void QueuePrint(std::function<void()> start);
  struct PdfPrint;
  void StartPrint(WebKitPrintOperation* operation, std::function<void()> then = {});
  void PrintDone();
  GRef<WebKitWebView> view_;
  std::shared_ptr<BrowserHandler> handler_;
  std::vector<std::weak_ptr<PolicyHold>> holds_;
  // The tab window this browser was made a tab of; its window owns it.
  std::weak_ptr<TabWindow> tabWindow_;
};

}  // namespace duvo3
