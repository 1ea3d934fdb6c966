// The browser itself: its making, its loads and commands, its policy holds and the events it
// hands to its handler. Its signal handlers, downloads, authentication, load errors,
// certificates, printing and find bar are in the browser_*.cpp files beside it.
#include "engine/browser.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>

#include "engine/browser_parts.h"
#include "engine/web_context.h"
#include "engine/web_process_room.h"
#include "lib/base/callback_guard.h"
#include "lib/base/logs.h"
#include "lib/messaging/message_codec.h"
#include "lib/script/gchar_ptr.h"

namespace duvo3 {

namespace {

std::function<bool(const std::string&)>& ScriptClipboardRule() {
  static std::function<bool(const std::string&)> rule;
  return rule;
}

std::function<bool(const std::string&, const LoadStarter&)>& LoadRule() {
  static std::function<bool(const std::string&, const LoadStarter&)> rule;
  return rule;
}

inline constexpr double kZoomStep = 1.2;

// A popup's own window where its request tells no size.
inline constexpr int kOwnWindowWidth = 800;
inline constexpr int kOwnWindowHeight = 600;
// How long a refused load waits before its failure is told, and how often a load that waits
// for the X server's room asks again (MayStartWebProcess).
inline constexpr guint kRefusedLoadNoticeMs = 1000;
inline constexpr guint kRoomCheckMs = 100;
// A process that never told of itself within this time counts as connected (as it may be),
// so that one lost process does not hold every later first load back for good. A gone view's
// process never tells: it counts for this time.
inline constexpr gint64 kStartingAtMostUs = 10 * G_USEC_PER_SEC;

// The views whose first load waits for the X server's room, in the order they asked.
std::vector<std::weak_ptr<Browser>>& RoomQueue() {
  static std::vector<std::weak_ptr<Browser>> queue;
  return queue;
}

// A check of the queue runs or is due on a timer.
bool& RoomCheckPending() {
  static bool pending = false;
  return pending;
}

// When views that have gone asked for the web process of their first load, which never
// showed that it runs: the engine starts it all the same, and it holds its slot on the server
// until it finds it has no page.
std::vector<gint64>& GoneViewStarts() {
  static std::vector<gint64> starts;
  return starts;
}

// The engine looks a page's icon up in its favicon database, which is off until it has a
// folder; it must have one before anything loads in the context.
void EnableFavicons(WebKitWebContext* context) {
  if (webkit_web_context_get_favicon_database_directory(context) != nullptr) return;
  WebKitWebsiteDataManager* manager = webkit_web_context_get_website_data_manager(context);
  const char* base = manager != nullptr ? webkit_website_data_manager_get_base_data_directory(manager)
                                        : nullptr;
  if (base == nullptr) return;
  GCharPtr folder(g_build_filename(base, "icondatabase", nullptr));
  webkit_web_context_set_favicon_database_directory(context, folder.get());
}

}  // namespace

std::string HistoryUrl(WebKitBackForwardListItem* item) {
  return item != nullptr ? Text(webkit_back_forward_list_item_get_uri(item)) : std::string();
}

std::string EngineUrl(const std::string& url) {
  GRef<WebKitURIRequest> request(webkit_uri_request_new(url.c_str()));
  return Text(webkit_uri_request_get_uri(request.get()));
}

std::map<int, std::shared_ptr<Browser>>& LiveBrowsers() {
  static std::map<int, std::shared_ptr<Browser>> browsers;
  return browsers;
}

PolicyHold::PolicyHold(WebKitWebView* view, WebKitPolicyDecision* decision,
                       WebKitPolicyDecisionType type, std::string url)
    : view_(GRef<WebKitWebView>::Retain(view)),
      decision_(GRef<WebKitPolicyDecision>::Retain(decision)),
      type_(type),
      url_(std::move(url)) {}

// The engine would go on with a decision let go undecided: a hold that nobody decided stops it.
PolicyHold::~PolicyHold() { Ignore(); }

void PolicyHold::Use() { Decide(State::kUsed); }
void PolicyHold::Ignore() { Decide(State::kIgnored); }
void PolicyHold::Download() { Decide(State::kDownloaded); }

void PolicyHold::Default() {
  if (!pending()) return;
  // The engine lets every navigation go; a response it decides by its type.
  if (type_ != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    Use();
    return;
  }
  state_ = State::kUsed;
  // The view class's own handler of the signal is what the engine runs when no handler took
  // the decision.
  WEBKIT_WEB_VIEW_GET_CLASS(view_.get())->decide_policy(view_.get(), decision_.get(), type_);
}

void PolicyHold::Decide(State state) {
  if (!pending()) return;
  state_ = state;
  switch (state) {
    case State::kUsed:
      if (type_ == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        if (std::shared_ptr<Browser> browser = Browser::FromView(view_.get())) {
          if (starter_) browser->NoteDecided(url_, *starter_);
        }
      }
      webkit_policy_decision_use(decision_.get());
      break;
    case State::kDownloaded:
      webkit_policy_decision_download(decision_.get());
      break;
    default:
      webkit_policy_decision_ignore(decision_.get());
      break;
  }
}

std::shared_ptr<Browser> Browser::Create(const BrowserOptions& options,
                                         std::shared_ptr<BrowserHandler> handler) {
  WebKitWebContext* context = WebContext::Get(options.context);
  if (context == nullptr) return nullptr;
  EnableFavicons(context);
  GRef<WebKitSettings> settings(webkit_settings_new());
  webkit_settings_set_enable_javascript(settings.get(), options.javascript);
  // The clipboard stays closed to scripts until a document that may use it comes
  // (SetScriptClipboard).
  webkit_settings_set_javascript_can_open_windows_automatically(settings.get(), TRUE);
  webkit_settings_set_enable_developer_extras(settings.get(), options.developerExtras);
  // The application browser is never shown and runs the application's logic on its timers.
  if (options.runHidden) SetFeature(settings.get(), kHiddenTimerThrottlingFeature, false);
  // Every view of the host gets host objects, whose registration ends when a page is left: a
  // page restored from the back/forward cache would keep objects that no longer work. Going
  // back loads the page again instead.
  webkit_settings_set_enable_page_cache(settings.get(), FALSE);

  // The engine switches of the application are its own views' (the separate context's
  // views stand for another program).
  const ViewSettings& views = ViewSettingsOf(context);
  ApplyViewSettings(settings.get(), views);
  std::shared_ptr<Browser> browser =
      MakeLive(GRef<WebKitWebView>::Sink(WEBKIT_WEB_VIEW(g_object_new(
                   WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings.get(),
                   "website-policies", WebsitePoliciesOf(views).get(), nullptr))),
               std::move(handler));
  ApplyViewState(browser->view(), views);
  browser->ownProcess_ = true;
  return browser;
}

int Browser::WebProcessesStarting() {
  const gint64 now = g_get_monotonic_time();
  std::vector<gint64>& gone = GoneViewStarts();
  std::erase_if(gone, [now](gint64 askedAt) { return now - askedAt >= kStartingAtMostUs; });
  int starting = static_cast<int>(gone.size());
  for (const auto& [id, browser] : LiveBrowsers()) {
    if (browser->processAsked_ && !browser->processRuns_ && !browser->closed_ &&
        now - browser->processAskedAt_ < kStartingAtMostUs) {
      ++starting;
    }
  }
  return starting;
}

void Browser::LeaveLiveList() {
  if (ownProcess_ && processAsked_ && !processRuns_ &&
      g_get_monotonic_time() - processAskedAt_ < kStartingAtMostUs) {
    GoneViewStarts().push_back(processAskedAt_);
  }
  LiveBrowsers().erase(id_);
}

bool Browser::MayStartWebProcess(const std::string& url, std::function<void()> load) {
  // The engine starts a view's web process with its first load, not with the view.
  if (!ownProcess_ || processAsked_) return true;
  // A later load replaces one that waits, in its place.
  const bool queued = waitingLoad_.has_value();
  waitingLoad_ = WaitingLoad{url, std::move(load)};
  if (!queued) RoomQueue().push_back(weak_from_this());
  // While a check runs or the queue waits for its timer, a new load waits behind the others.
  if (!RoomCheckPending()) CheckWebProcessRooms();
  return false;
}

void Browser::CheckWebProcessRooms() {
  // A load asked while this runs (a load started here may lead to one) joins the queue that
  // this loop reads to its end.
  RoomCheckPending() = true;
  // Whatever ends this check, a queue with nothing due on a timer takes the next load's check.
  struct Unpend {
    bool due = false;
    ~Unpend() {
      if (!due) RoomCheckPending() = false;
    }
  } unpend;
  std::vector<std::weak_ptr<Browser>>& queue = RoomQueue();
  // One count for the whole queue: a burst of windows asks the server once per round.
  const std::optional<XClientCount> count = CountXClients();
  int starting = WebProcessesStarting();
  while (!queue.empty()) {
    std::shared_ptr<Browser> browser = queue.front().lock();
    if (!browser || browser->closed_ || !browser->waitingLoad_) {
      queue.erase(queue.begin());
      continue;
    }
    const WebProcessRoom room = RoomForWebProcess(count, starting);
    if (room == WebProcessRoom::kWait) break;
    queue.erase(queue.begin());
    if (room == WebProcessRoom::kRefuse) {
      browser->RefuseWaitingLoad(*count);
      continue;
    }
    browser->processAsked_ = true;
    browser->processAskedAt_ = g_get_monotonic_time();
    browser->processRefused_ = false;
    WaitingLoad load = std::move(*browser->waitingLoad_);
    browser->waitingLoad_.reset();
    ++starting;
    GuardCallback("Browser::CheckWebProcessRooms", [&] { load.load(); });
  }
  if (queue.empty()) return;
  unpend.due = true;
  g_timeout_add(kRoomCheckMs, [](gpointer) -> gboolean {
    GuardCallback("Browser::CheckWebProcessRooms", [] { CheckWebProcessRooms(); });
    return G_SOURCE_REMOVE;
  }, nullptr);
}

void Browser::RefuseWaitingLoad(const XClientCount& count) {
  const std::string url = waitingLoad_->url;
  waitingLoad_.reset();
  processRefused_ = true;
  WriteHostLog("[Engine Error]:no room on the X server for another web process (" +
               std::to_string(count.connected) + " of " + std::to_string(count.limit) +
               " clients connected): " + url + " not loaded");
  // Told a moment later: the page that made this window or page adds its listeners in the
  // same script turn, after the call that made it.
  After(kRefusedLoadNoticeMs, [url](Browser& browser) {
    // A later load that found room meanwhile has its own events.
    if (!browser.handler_ || browser.processAsked_) return;
    browser.loadFailed_ = true;
    browser.Emit({BrowserEventKind::kLoadError,
                  FailedLoad{LoadError{kNoRoomErrorCode, kNoRoomErrorText}, url, browser.Url()}});
  });
}

void Browser::After(guint milliseconds, std::function<void(Browser&)> work) {
  struct Later {
    std::weak_ptr<Browser> browser;
    std::function<void(Browser&)> work;
  };
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, milliseconds,
      [](gpointer data) -> gboolean {
        auto* later = static_cast<Later*>(data);
        if (std::shared_ptr<Browser> browser = later->browser.lock()) {
          GuardCallback("Browser::After", [&] {
            if (!browser->closed_) later->work(*browser);
          });
        }
        return G_SOURCE_REMOVE;
      },
      new Later{weak_from_this(), std::move(work)},
      [](gpointer data) { delete static_cast<Later*>(data); });
}

std::shared_ptr<Browser> Browser::MakeLive(GRef<WebKitWebView> view,
                                           std::shared_ptr<BrowserHandler> handler) {
  std::shared_ptr<Browser> browser(new Browser());
  browser->view_ = std::move(view);
  browser->id_ = static_cast<int>(webkit_web_view_get_page_id(browser->view_.get()));
  browser->handler_ = std::move(handler);
  Browser* raw = browser.get();
  g_signal_connect(raw->view(), "close", G_CALLBACK(OnCloseSignal), raw);
  g_signal_connect(raw->view(), "destroy", G_CALLBACK(OnDestroySignal), raw);
  g_signal_connect(raw->view(), "user-message-received", G_CALLBACK(OnUserMessage), raw);
  g_signal_connect(raw->view(), "load-changed", G_CALLBACK(OnLoadChanged), raw);
  g_signal_connect(raw->view(), "load-failed", G_CALLBACK(OnLoadFailed), raw);
  g_signal_connect(raw->view(), "notify::title", G_CALLBACK(OnTitleNotify), raw);
  g_signal_connect(raw->view(), "notify::uri", G_CALLBACK(OnUriNotify), raw);
  g_signal_connect(raw->view(), "notify::is-loading", G_CALLBACK(OnLoadingNotify), raw);
  g_signal_connect(raw->view(), "notify::favicon", G_CALLBACK(OnFaviconNotify), raw);
  g_signal_connect(raw->view(), "mouse-target-changed", G_CALLBACK(OnMouseTarget), raw);
  g_signal_connect(raw->view(), "decide-policy", G_CALLBACK(OnDecidePolicy), raw);
  g_signal_connect(raw->view(), "authenticate", G_CALLBACK(OnAuthenticate), raw);
  g_signal_connect(raw->view(), "key-press-event", G_CALLBACK(OnKeySignal), raw);
  g_signal_connect(raw->view(), "key-release-event", G_CALLBACK(OnKeySignal), raw);
  g_signal_connect(raw->view(), "context-menu", G_CALLBACK(OnContextMenuSignal), raw);
  g_signal_connect(raw->view(), "focus-in-event", G_CALLBACK(OnFocusInSignal), raw);
  g_signal_connect(raw->view(), "create", G_CALLBACK(OnCreate), raw);
  g_signal_connect(raw->view(), "ready-to-show", G_CALLBACK(OnReadyToShow), raw);
  g_signal_connect(raw->view(), "load-failed-with-tls-errors", G_CALLBACK(OnTlsErrors), raw);
  g_signal_connect(raw->view(), "resource-load-started", G_CALLBACK(OnResourceLoadStarted), raw);
  WatchDroppedLinks(raw->view());
  g_signal_connect(raw->view(), "web-process-terminated",
                   G_CALLBACK(OnWebProcessTerminatedSignal), raw);
  WatchDownloads(webkit_web_view_get_context(raw->view()));
  LiveBrowsers()[browser->id_] = browser;

  // As with a browser made synchronously, its first callback runs once the caller is back
  // in the main loop.
  auto* pending = new std::weak_ptr<Browser>(browser);
  g_idle_add_full(
      G_PRIORITY_HIGH_IDLE,
      [](gpointer data) -> gboolean {
        auto* weak = static_cast<std::weak_ptr<Browser>*>(data);
        if (std::shared_ptr<Browser> created = weak->lock()) {
          if (!created->closed_ && created->handler_) {
            GuardCallback("OnAfterCreated", [&] { created->handler_->OnAfterCreated(created); });
          }
        }
        return G_SOURCE_REMOVE;
      },
      pending, [](gpointer data) { delete static_cast<std::weak_ptr<Browser>*>(data); });
  return browser;
}

void Browser::SetScriptClipboardRule(std::function<bool(const std::string& url)> rule) {
  ScriptClipboardRule() = std::move(rule);
}

bool Browser::ScriptMayUseClipboard(const std::string& url) {
  const auto& rule = ScriptClipboardRule();
  return rule && rule(url);
}

void Browser::CloseClipboardFor(const std::string& name) {
  if (ScriptMayUseClipboard(name)) return;
  clipboardClosedByFrame_ = true;
  SetScriptClipboard(false);
}

void Browser::SetScriptClipboard(bool allowed) {
  WebKitSettings* settings = webkit_web_view_get_settings(view());
  // The engine sends the web process every change of a setting; most loads change nothing.
  if (settings == nullptr ||
      static_cast<bool>(webkit_settings_get_javascript_can_access_clipboard(settings)) == allowed) {
    return;
  }
  webkit_settings_set_javascript_can_access_clipboard(settings, allowed);
}

std::shared_ptr<Browser> Browser::FromId(int id) {
  auto found = LiveBrowsers().find(id);
  return found == LiveBrowsers().end() ? nullptr : found->second;
}

std::vector<int> Browser::LiveIds() {
  std::vector<int> ids;
  for (const auto& [id, browser] : LiveBrowsers()) ids.push_back(id);
  return ids;
}

std::shared_ptr<Browser> Browser::FromView(WebKitWebView* view) {
  if (view == nullptr) return nullptr;
  for (const auto& [id, browser] : LiveBrowsers()) {
    if (browser->view() == view) return browser;
  }
  return nullptr;
}

Browser::~Browser() {
  if (view_) g_signal_handlers_disconnect_by_data(view_.get(), this);
}

void Browser::SetLoadRule(
    std::function<bool(const std::string& url, const LoadStarter& starter)> rule) {
  LoadRule() = std::move(rule);
}

bool LoadRuleLets(const std::string& url, const LoadStarter& starter) {
  return starter.host || !LoadRule() || LoadRule()(url, starter);
}

void Browser::LoadUrl(const std::string& url, const LoadStarter& starter) {
  if (closed_) return;
  if (!LoadRuleLets(url, starter)) return;
  if (errorPagePending_ || errorPageLoading_) {
    deferredUrl_ = url;
    deferredStarter_ = starter;
    return;
  }
  AskLoad(url, starter);
}

void Browser::AskLoad(const std::string& url, const LoadStarter& starter) {
  if (!MayStartWebProcess(url, [this, url, starter] { AskLoad(url, starter); })) return;
  askedLoad_ = AskedLoad{EngineUrl(url), starter};
  addressPending_ = true;
  webkit_web_view_load_uri(view(), url.c_str());
}

LoadStarter Browser::StarterOf(const NavigationRequest& navigation, bool history) {
  // The engine decides the navigation of a load asked of it later, after any navigation its
  // page started meanwhile; only the navigation of the asked URL is the asker's.
  if (askedLoad_ && !navigation.redirect && askedLoad_->url == navigation.url) {
    LoadStarter starter = std::move(askedLoad_->starter);
    askedLoad_.reset();
    return starter;
  }
  // A history entry's request names who started it when it was made, not who goes back to it
  // now: the main document, when its own script world told so (no frame of another origin can
  // reach it), and otherwise any document of the view (or of a view that can reach it).
  if (history) {
    if (documents_.TakeMainHistory(navigation.url)) return LoadStarter::Document(documents_.MainName());
    return StarterByReferrer(std::nullopt);
  }
  auto referrer = std::find_if(navigation.headers.begin(), navigation.headers.end(),
                               [](const auto& header) {
                                 return g_ascii_strcasecmp(header.first.c_str(), "Referer") == 0;
                               });
  return StarterByReferrer(referrer == navigation.headers.end()
                               ? std::nullopt
                               : std::optional<std::string>(referrer->second));
}

LoadStarter Browser::StarterByReferrer(const std::optional<std::string>& referrer) const {
  // The engine names the document that made the request, whichever frame or view it is in,
  // unless that document is not a web page's (an application page) or asked for no referrer:
  // the header is then missing or empty. A referrer shows an address, not what runs there: the
  // documents of that address whose origin is another (a sandboxed one, a srcdoc frame naming
  // the page around it) may have sent it as well.
  if (referrer && !referrer->empty()) {
    LoadStarter starter = LoadStarter::Document(*referrer);
    for (const Browser* related : RelatedViews()) {
      for (std::string& name : related->documents_.OthersAtAddressOf(*referrer)) {
        starter.mayAlsoBe.push_back(std::move(name));
      }
    }
    return starter;
  }
  LoadStarter starter = LoadStarter::Document(documents_.MainName());
  starter.mayAlsoBe = ReachingDocuments();
  return starter;
}

std::vector<const Browser*> Browser::RelatedViews() const {
  // Openers form a tree; the bound only guards against a cycle that should not be.
  constexpr int kOpenerDepth = 64;
  const auto rootOf = [](const Browser* browser) {
    for (int depth = 0; depth < kOpenerDepth; ++depth) {
      std::shared_ptr<Browser> opener = browser->opener_.lock();
      if (!opener) break;
      browser = opener.get();
    }
    return browser;
  };
  const Browser* root = rootOf(this);
  std::vector<const Browser*> related;
  for (const auto& [id, other] : LiveBrowsers()) {
    if (!other->closed_ && rootOf(other.get()) == root) related.push_back(other.get());
  }
  return related;
}

std::vector<std::string> Browser::ReachingDocuments() const {
  std::vector<std::string> documents;
  for (const Browser* other : RelatedViews()) {
    if (other != this) documents.push_back(other->documents_.MainName());
    // Frames past the count kept come as a document nobody can name, which no origin trusts.
    for (std::string& name : other->documents_.FrameNames()) documents.push_back(std::move(name));
  }
  return documents;
}

// Navigations decided but never started by the main frame (its frames' own) are forgotten
// beyond this count.
constexpr std::size_t kDecidedNavigationsKept = 32;

void Browser::NoteDecided(const std::string& url, const LoadStarter& starter) {
  decided_.push_back({url, starter});
  while (decided_.size() > kDecidedNavigationsKept) decided_.pop_front();
}

void Browser::TakeStartedLoad(const std::string& url) {
  std::optional<DecidedNavigation> taken;
  bool ambiguous = false;
  for (auto it = decided_.begin(); it != decided_.end();) {
    if (it->url != url) {
      ++it;
      continue;
    }
    if (taken && !(taken->starter == it->starter)) ambiguous = true;
    if (!taken) taken = *it;
    it = decided_.erase(it);
  }
  loadStartUrl_ = taken ? taken->url : url;
  // A load whose navigation is not known, or that a frame asked for as well, was started by
  // nobody the host can name.
  loadStarter_ = taken && !ambiguous ? taken->starter : LoadStarter::Document(std::string());
}

// Requests taken over and never let go on are forgotten beyond this count.
constexpr std::size_t kOpenUrlStartersKept = 32;

void Browser::KeepOpenUrlStarter(const std::string& url, const LoadStarter& starter) {
  if (openUrlStarters_.size() >= kOpenUrlStartersKept) openUrlStarters_.erase(openUrlStarters_.begin());
  openUrlStarters_[url] = starter;
}

LoadStarter Browser::TakeOpenUrlStarter(const std::string& url) {
  auto found = openUrlStarters_.find(url);
  if (found == openUrlStarters_.end()) return LoadStarter::Document(std::string());
  LoadStarter starter = std::move(found->second);
  openUrlStarters_.erase(found);
  return starter;
}

void Browser::LoadContent(const std::string& body, const std::string& mimeType,
                          const std::string& baseUrl) {
  if (closed_ || !MayStartWebProcess(baseUrl, [this, body, mimeType, baseUrl] {
        LoadContent(body, mimeType, baseUrl);
      })) {
    return;
  }
  GBytes* bytes = g_bytes_new(body.data(), body.size());
  addressPending_ = true;
  webkit_web_view_load_bytes(view(), bytes, mimeType.empty() ? nullptr : mimeType.c_str(),
                             nullptr, baseUrl.c_str());
  g_bytes_unref(bytes);
}

void Browser::Reload() {
  if (!closed_ && !WithoutWebProcess()) webkit_web_view_reload(view());
}

void Browser::RequestClose() {
  if (!closed_) webkit_web_view_try_close(view());
}

void Browser::Destroy() {
  if (!closed_) gtk_widget_destroy(widget());
}

bool Browser::SendProcessMessage(const ObjectMessage& message) {
  if (closed_ || WithoutWebProcess()) return false;
  // Through the page's channel once there is one, so that nothing sent later overtakes it.
  // After a script this process asked the engine to run in the page, the page reads on in the
  // channel only once the engine's copy of the barrier came, behind the script.
  if (channel_ && channel_->SendBehindBarrier(id_, message.name.c_str(), ObjectMessageParameters(message),
                                              [this](GVariant* barrier) {
                                                webkit_web_view_send_message_to_page(
                                                    view(), webkit_user_message_new(kChannelBarrierName, barrier),
                                                    nullptr, nullptr, nullptr);
                                                return true;
                                              })) {
    return true;
  }
  WebKitUserMessage* userMessage =
      webkit_user_message_new(message.name.c_str(), ObjectMessageParameters(message));
  webkit_web_view_send_message_to_page(view(), userMessage, nullptr, nullptr, nullptr);
  return true;
}

std::string Browser::Url() const {
  return closed_ ? std::string() : Text(webkit_web_view_get_uri(view()));
}

double Browser::ZoomLevel() const {
  if (closed_) return 0;
  const double factor = webkit_web_view_get_zoom_level(view());
  return factor > 0 ? std::log(factor) / std::log(kZoomStep) : 0;
}

void Browser::SetZoomLevel(double level) {
  if (!closed_) webkit_web_view_set_zoom_level(view(), std::pow(kZoomStep, level));
}

void Browser::ShowInOwnWindow(const PopupRequest& request) {
  if (closed_ || gtk_widget_get_parent(widget()) != nullptr) return;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  const auto positive = [](const std::optional<int>& size, int fallback) {
    return size && *size > 0 ? *size : fallback;
  };
  gtk_window_set_default_size(GTK_WINDOW(window), positive(request.width, kOwnWindowWidth),
                              positive(request.height, kOwnWindowHeight));
  if (request.x || request.y) {
    gtk_window_move(GTK_WINDOW(window), request.x.value_or(0), request.y.value_or(0));
  }
  gtk_container_add(GTK_CONTAINER(window), widget());
  // The page's window.close() takes the view; its window goes with it.
  g_signal_connect_object(widget(), "destroy", G_CALLBACK(+[](GtkWidget*, gpointer top) {
                            GuardCallback("PopupViewDestroy",
                                          [&] { gtk_widget_destroy(GTK_WIDGET(top)); });
                          }),
                          window, GConnectFlags(0));
  // Closing the window is a close request of the page, which may refuse it.
  g_signal_connect_data(
      window, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
        GuardCallback("DoClose", [&] {
          if (std::shared_ptr<Browser> browser = static_cast<std::weak_ptr<Browser>*>(data)->lock()) {
            browser->RequestClose();
          }
        });
        return TRUE;
      }),
      new std::weak_ptr<Browser>(weak_from_this()),
      [](gpointer data, GClosure*) { delete static_cast<std::weak_ptr<Browser>*>(data); },
      GConnectFlags(0));
  gtk_widget_show_all(window);
}

void Browser::ShowInspector() {
  if (!closed_) webkit_web_inspector_show(webkit_web_view_get_inspector(view()));
}

void Browser::CloseInspector() {
  if (!closed_) webkit_web_inspector_close(webkit_web_view_get_inspector(view()));
}

void Browser::EvaluateScript(const std::string& script) {
  if (closed_ || WithoutWebProcess() || script.empty()) return;
  // A message sent after this must not reach the page before the script ran.
  if (channel_) channel_->OweBarrier();
  webkit_web_view_evaluate_javascript(view(), script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

void Browser::GoBack() {
  if (closed_ || !webkit_web_view_can_go_back(view())) return;
  addressPending_ = true;
  // The entry's load is the host's own, as any load it asks for.
  askedLoad_ = AskedLoad{HistoryUrl(webkit_back_forward_list_get_back_item(
                             webkit_web_view_get_back_forward_list(view()))),
                         LoadStarter()};
  webkit_web_view_go_back(view());
}

void Browser::GoForward() {
  if (closed_ || !webkit_web_view_can_go_forward(view())) return;
  addressPending_ = true;
  askedLoad_ = AskedLoad{HistoryUrl(webkit_back_forward_list_get_forward_item(
                             webkit_web_view_get_back_forward_list(view()))),
                         LoadStarter()};
  webkit_web_view_go_forward(view());
}

bool Browser::CanGoBack() const { return !closed_ && webkit_web_view_can_go_back(view()); }

bool Browser::CanGoForward() const { return !closed_ && webkit_web_view_can_go_forward(view()); }

void Browser::StopLoad() {
  if (!closed_) webkit_web_view_stop_loading(view());
}

void Browser::ReloadIgnoreCache() {
  if (!closed_ && !WithoutWebProcess()) webkit_web_view_reload_bypass_cache(view());
}

void Browser::Focus() {
  if (!closed_) gtk_widget_grab_focus(widget());
}

bool Browser::Emit(BrowserEvent event) {
  if (!handler_) return false;
  handler_->OnEvent(shared_from_this(), event);
  return event.taken;
}

void Browser::TellAddress() {
  if (!handler_ || closed_) return;
  std::string address = Text(webkit_web_view_get_uri(view()));
  if (address == toldAddress_) return;
  toldAddress_ = address;
  Emit({BrowserEventKind::kAddressChange, address});
}

bool Browser::OfferHold(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                        const std::string& url,
                        const std::function<bool(const std::shared_ptr<PolicyHold>&)>& ask) {
  std::shared_ptr<PolicyHold> hold(new PolicyHold(view(), decision, type, url));
  if (!ask(hold)) {
    // Let go undecided: the engine goes on as it would without the host.
    hold->state_ = PolicyHold::State::kUsed;
    return false;
  }
  std::erase_if(holds_, [](const std::weak_ptr<PolicyHold>& held) {
    std::shared_ptr<PolicyHold> kept = held.lock();
    return !kept || !kept->pending();
  });
  holds_.push_back(hold);
  return true;
}

void Browser::IgnoreHolds() {
  std::vector<std::weak_ptr<PolicyHold>> holds;
  holds.swap(holds_);
  for (const std::weak_ptr<PolicyHold>& held : holds) {
    if (std::shared_ptr<PolicyHold> kept = held.lock()) kept->Ignore();
  }
}

}  // namespace duvo3
