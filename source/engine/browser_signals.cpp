// The browser's handlers of its view's signals: loads and their failures, the title, address,
// icon and status, navigation and popup decisions, resources, keys, focus, messages of its web
// process and its end.
#include <sys/socket.h>

#include <optional>
#include <string>

#include <gio/gunixfdlist.h>

#include "engine/browser.h"
#include "engine/browser_parts.h"
#include "lib/base/callback_guard.h"
#include "lib/messaging/console_message.h"
#include "lib/messaging/form_body_message.h"
#include "lib/messaging/frame_load_message.h"
#include "lib/base/logs.h"
#include "lib/messaging/message_codec.h"
#include "lib/script/gchar_ptr.h"

namespace duvo3 {

namespace {

bool IsHttpUrl(const std::string& url) {
  return g_ascii_strncasecmp(url.c_str(), "http://", 7) == 0 ||
         g_ascii_strncasecmp(url.c_str(), "https://", 8) == 0;
}

// A load of an HTTP(S) URL that commits as the empty page: the engine's answer to a port it
// refuses.
bool BlockedInPlace(const std::string& started, const std::string& committed) {
  return committed == "about:blank" && IsHttpUrl(started);
}

// A load that started on an HTTP(S) URL and failed at a URL of another scheme: the engine
// refused a redirect there.
bool RedirectedAwayFromHttp(const std::string& startUrl, const std::string& failedUrl) {
  if (!IsHttpUrl(startUrl) || failedUrl.empty() || IsHttpUrl(failedUrl)) return false;
  return g_uri_peek_scheme(failedUrl.c_str()) != nullptr;
}

// A middle click or a modifier opens behind the current page.
PopupRequest PopupOf(WebKitNavigationAction* action, const char* frameName, int disposition) {
  PopupRequest popup;
  popup.url = Text(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
  popup.frameName = Text(frameName);
  if (popup.frameName == "_blank") popup.frameName.clear();
  popup.userGesture = webkit_navigation_action_is_user_gesture(action);
  const guint button = webkit_navigation_action_get_mouse_button(action);
  const guint modifiers = webkit_navigation_action_get_modifiers(action);
  popup.disposition = button == GDK_BUTTON_MIDDLE || (modifiers & GDK_CONTROL_MASK) != 0
                          ? kDispositionNewBackgroundTab
                          : disposition;
  return popup;
}

// One resource load being watched until it finishes: numbered for the view's navigations
// (NavigationReports), and whether it is the main frame's document or a frame's.
struct WatchedResource {
  std::weak_ptr<Browser> browser;
  int status = kResourceLoadSuccess;
  int request = 0;
  bool mainDocument = false;
  bool frameDocument = false;
};

// A request that ended this way was let go by whoever asked for it (a newer navigation of its
// frame, the host's decision, a download): no failure of the load.
bool EndedQuietly(const GError* error) {
  return g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
         g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED) ||
         g_error_matches(error, WEBKIT_POLICY_ERROR,
                         WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE);
}

}  // namespace

gboolean Browser::OnKeySignal(GtkWidget*, GdkEventKey* event, gpointer self) {
  return GuardCallback(
      "OnPreKeyEvent",
      [&]() -> gboolean {
        std::shared_ptr<Browser> browser = SharedFrom(self);
        if (browser->closed_ || !browser->handler_) return FALSE;
        KeyEvent key;
        key.keysym = gdk_keyval_to_lower(event->keyval);
        key.keyDown = event->type == GDK_KEY_PRESS;
        key.inEditable = webkit_editor_state_is_paste_available(
                             webkit_web_view_get_editor_state(browser->view())) != FALSE;
        return browser->handler_->OnPreKeyEvent(browser, key) ? TRUE : FALSE;
      },
      FALSE);
}

gboolean Browser::OnContextMenuSignal(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*,
                                      WebKitHitTestResult* hit, gpointer self) {
  GuardCallback("OnBeforeContextMenu", [&] {
    std::shared_ptr<Browser> browser = SharedFrom(self);
    if (browser->closed_ || !browser->handler_) return;
    browser->handler_->OnBeforeContextMenu(browser, menu,
                                           hit != nullptr ? webkit_hit_test_result_get_context(hit) : 0);
  });
  // The menu is shown, changed or not.
  return FALSE;
}

gboolean Browser::OnFocusInSignal(GtkWidget*, GdkEventFocus*, gpointer self) {
  GuardCallback("OnGotFocus", [&] {
    std::shared_ptr<Browser> browser = SharedFrom(self);
    if (!browser->closed_ && browser->handler_) browser->handler_->OnGotFocus(browser);
  });
  // The view's own focus handling goes on.
  return FALSE;
}

void Browser::OnCloseSignal(WebKitWebView*, gpointer self) {
  GuardCallback("DoClose", [&] {
    std::shared_ptr<Browser> browser = SharedFrom(self);
    if (browser->closed_) return;
    if (browser->handler_ && browser->handler_->DoClose(browser)) return;
    browser->Destroy();
  });
}

void Browser::OnDestroySignal(GtkWidget*, gpointer self) {
  GuardCallback("OnBeforeClose", [&] {
    std::shared_ptr<Browser> browser = SharedFrom(self);
    if (browser->closed_) return;
    browser->closed_ = true;
    browser->IgnoreHolds();
    browser->DropChannel();
    // The view goes whatever the host made of it; it must leave the live list.
    GuardCallback("OnBeforeClose", [&] {
      if (browser->handler_) browser->handler_->OnBeforeClose(browser);
    });
    g_signal_handlers_disconnect_by_data(browser->view(), browser.get());
    LiveBrowsers().erase(browser->id_);
  });
}

gboolean Browser::OnUserMessage(WebKitWebView*, WebKitUserMessage* message, gpointer self) {
  GuardCallback("ProcessMessageReceived", [&] {
    std::shared_ptr<Browser> browser = SharedFrom(self);
    if (g_strcmp0(webkit_user_message_get_name(message), kChannelMessageName) == 0) {
      browser->AdoptChannel(message);
      return;
    }
    if (g_strcmp0(webkit_user_message_get_name(message), kPageLinkName) == 0) {
      browser->ForwardReadLink(message);
      return;
    }
    if (g_strcmp0(webkit_user_message_get_name(message), kFormBodyMessageName) == 0) {
      browser->TakeFormBody(webkit_user_message_get_parameters(message));
      return;
    }
    if (g_strcmp0(webkit_user_message_get_name(message), kChannelBarrierName) == 0) {
      if (browser->channel_) {
        browser->channel_->BarrierArrived(ChannelBarrierNumber(webkit_user_message_get_parameters(message)));
      }
      return;
    }
    // A user message reaches a view only from that view's own web process.
    browser->HandlePageMessage(webkit_user_message_get_name(message),
                               webkit_user_message_get_parameters(message));
  });
  // Answers to waiting calls go through the call slot, never as the message's reply.
  return TRUE;
}

void Browser::HandlePageMessage(const char* name, GVariant* parameters) {
  if (g_strcmp0(name, kConsoleMessageName) == 0) {
    GuardCallback("OnConsoleMessage", [&] { HandleConsoleMessage(parameters); });
    return;
  }
  if (g_strcmp0(name, kFrameLoadEndName) == 0) {
    GuardCallback("OnLoadEnd", [&] { HandleFrameLoad(parameters); });
    return;
  }
  if (g_strcmp0(name, kFrameDocumentName) == 0) {
    GuardCallback("OnBeforeBrowse", [&] { HandleFrameDocument(parameters); });
    return;
  }
  std::optional<ObjectMessage> decoded = ObjectMessageFromParameters(name, parameters);
  if (decoded && handler_) handler_->OnProcessMessageReceived(shared_from_this(), *decoded, true);
}

void Browser::AdoptChannel(WebKitUserMessage* message) {
  GUnixFDList* fds = webkit_user_message_get_fd_list(message);
  if (closed_ || fds == nullptr || g_unix_fd_list_get_length(fds) < 1) return;
  const int fd = g_unix_fd_list_get(fds, 0, nullptr);
  if (fd < 0) return;
  processRuns_ = true;
  DropChannel();
  // The socket came from this view's own page: whatever arrives on it speaks for this browser
  // alone. Nothing else can reach it: it has no name.
  std::shared_ptr<MessageChannel> channel = MessageChannel::Adopt(fd);
  std::weak_ptr<Browser> weakBrowser = weak_from_this();
  std::weak_ptr<MessageChannel> weakChannel = channel;
  channel->StartReading(
      [weakBrowser](int browserId, const char* name, GVariant* parameters) {
        GuardCallback("ProcessMessageReceived", [&] {
          if (std::shared_ptr<Browser> browser = weakBrowser.lock()) {
            browser->HandleChannelMessage(browserId, name, parameters);
          }
        });
      },
      [weakBrowser, weakChannel] {
        std::shared_ptr<Browser> browser = weakBrowser.lock();
        if (browser && browser->channel_ == weakChannel.lock()) browser->DropChannel();
      });
  channel_ = channel;
  // The page reads the channel once this reply arrives: whatever this process sent it through
  // the engine before comes first.
  webkit_user_message_send_reply(message, webkit_user_message_new(kChannelMessageName, nullptr));
}

void Browser::HandleChannelMessage(int browserId, const char* name, GVariant* parameters) {
  if (closed_) return;
  if (browserId != id_) {
    WriteHostLog(std::string(kChannelRefusedPrefix) + Text(name) + " for browser " +
                     std::to_string(browserId) + " came through the channel of browser " +
                     std::to_string(id_),
                 true);
    return;
  }
  if (g_strcmp0(name, kChannelBarrierName) == 0) {
    if (channel_) channel_->AwaitBarrier(ChannelBarrierNumber(parameters));
    return;
  }
  HandlePageMessage(name, parameters);
}

void Browser::ForwardReadLink(WebKitUserMessage* message) {
  const std::optional<int> targetId = PageLinkPeer(webkit_user_message_get_parameters(message));
  GUnixFDList* fds = webkit_user_message_get_fd_list(message);
  if (closed_ || !targetId || fds == nullptr || g_unix_fd_list_get_length(fds) < 1) return;
  std::shared_ptr<Browser> target = FromId(*targetId);
  if (!target || target.get() == this || target->closed_ || target->WithoutWebProcess()) return;
  // A copy of the descriptor, which the new list owns; the message closes its own.
  int fd = g_unix_fd_list_get(fds, 0, nullptr);
  if (fd < 0) return;
  GUnixFDList* list = g_unix_fd_list_new_from_array(&fd, 1);
  // The reader is the page whose view this came from: the link speaks for it alone.
  WebKitUserMessage* link = webkit_user_message_new_with_fd_list(kPageLinkName, PageLinkParameters(id_), list);
  g_object_unref(list);
  webkit_web_view_send_message_to_page(target->view(), link, nullptr, nullptr, nullptr);
}

void Browser::DropChannel() {
  if (!channel_) return;
  channel_->Close();
  channel_.reset();
}

void Browser::HandleConsoleMessage(GVariant* parameters) {
  if (parameters == nullptr || !g_variant_is_of_type(parameters, G_VARIANT_TYPE(kConsoleMessageParameterType))) {
    return;
  }
  gint32 level = 0;
  const gchar* text = nullptr;
  const gchar* source = nullptr;
  guint32 line = 0;
  g_variant_get(parameters, "(i&s&su)", &level, &text, &source, &line);
  if (handler_) {
    handler_->OnConsoleMessage(shared_from_this(), static_cast<int>(level),
                               Text(text), Text(source), static_cast<int>(line));
  }
}

void Browser::OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
  GuardCallback("OnLoadEnd", [&] {
    std::shared_ptr<Browser> browser = SharedFrom(self);
    if (event == WEBKIT_LOAD_STARTED) {
      // The engine's own error page for a failed load is no load of the page's: it ends as
      // the failure it shows.
      browser->loadFailed_ = browser->errorPagePending_;
      browser->errorPageLoading_ = browser->errorPagePending_;
      browser->errorPagePending_ = false;
    }
    if (event == WEBKIT_LOAD_STARTED) {
      browser->loadCommitted_ = false;
      browser->addressPending_ = true;
      ++browser->loadsStarted_;
      browser->loadStartedAt_ = Text(webkit_web_view_get_uri(view));
      // The engine's error page is no navigation: the failed load stays the last one started.
      // Which navigation the main frame started shows with its main resource.
      if (!browser->errorPageLoading_) {
        browser->mainStartPending_ = true;
        browser->loadStartUrl_ = browser->loadStartedAt_;
        browser->loadStarter_ = LoadStarter::Document(std::string());
      }
      // A newer load of the view: the decisions still held for earlier ones are void.
      browser->IgnoreHolds();
    }
    if (event == WEBKIT_LOAD_COMMITTED && !browser->errorPageLoading_ && browser->handler_ &&
        BlockedInPlace(browser->loadStartedAt_, Text(webkit_web_view_get_uri(view)))) {
      // The engine refuses a port it keeps closed (X11's, mail's, ...) without a request or a
      // failure: it shows an empty page instead. That is the failed load it really is.
      const GErrorHolder refused(g_error_new_literal(
          WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT, ""));
      const LoadError mapped = MapLoadError(refused.get());
      browser->loadFailed_ = true;
      browser->navigationReports_.TellAll();
      browser->TellNavigations();
      browser->Emit({BrowserEventKind::kLoadError,
                     FailedLoad{mapped, browser->loadStartedAt_, browser->Url()}});
      browser->handler_->HideErrorPage(browser, mapped, browser->loadStartedAt_);
    }
    if (event == WEBKIT_LOAD_COMMITTED && !browser->errorPageLoading_) {
      // The old document and its frames are gone: nothing more shows of their navigations.
      browser->navigationReports_.TellAll();
      browser->TellNavigations();
    }
    if (event == WEBKIT_LOAD_COMMITTED) {
      browser->processRuns_ = true;
      browser->clipboardClosedByFrame_ = false;
      browser->SetScriptClipboard(ScriptMayUseClipboard(Text(webkit_web_view_get_uri(view))));
      browser->retriedUrl_.clear();
      browser->loadCommitted_ = true;
      // The engine's error page shows a failure; the document before it is still the one
      // whose page the user saw last.
      if (!browser->errorPageLoading_) {
        browser->documentUrl_ = Text(webkit_web_view_get_uri(view));
        browser->frameDocuments_.clear();
        browser->frameDocumentsOverflowed_ = false;
      }
      browser->incomingDocument_.reset();
      browser->FollowCorsAllowlist();
      browser->addressPending_ = false;
    }
    if (event == WEBKIT_LOAD_FINISHED) browser->addressPending_ = false;
    // A load that never committed (a download, a failure) leaves the document that was shown.
    if (event == WEBKIT_LOAD_FINISHED && !browser->loadCommitted_) {
      browser->SetScriptClipboard(!browser->clipboardClosedByFrame_ &&
                                  ScriptMayUseClipboard(browser->documentUrl_));
      browser->incomingDocument_.reset();
      browser->FollowCorsAllowlist();
    }
    if (event == WEBKIT_LOAD_FINISHED && !browser->retryUrl_.empty()) {
      std::string url;
      url.swap(browser->retryUrl_);
      // Made again for whoever started it.
      browser->AskLoad(url, browser->loadStarter_);
      return;
    }
    // The page's URL is known once the load is committed (redirects are behind it).
    if (event == WEBKIT_LOAD_COMMITTED && browser->handler_) {
      // The address of the new document is told here, also to listeners added after the
      // load was asked for (the view's own notice of it came before they were there).
      browser->TellAddress();
      browser->Emit({BrowserEventKind::kLoadStart, Text(webkit_web_view_get_uri(view))});
    }
    if (event != WEBKIT_LOAD_FINISHED) return;
    if (browser->errorPageLoading_) {
      browser->errorPageLoading_ = false;
      if (!browser->deferredUrl_.empty()) {
        struct Deferred {
          std::weak_ptr<Browser> browser;
          std::string url;
          LoadStarter starter;
        };
        auto* deferred = new Deferred{browser, std::exchange(browser->deferredUrl_, std::string()),
                                      std::exchange(browser->deferredStarter_, LoadStarter())};
        g_idle_add_full(
            G_PRIORITY_DEFAULT_IDLE,
            [](gpointer data) -> gboolean {
              auto* waiting = static_cast<Deferred*>(data);
              GuardCallback("LoadUrl", [&] {
                if (std::shared_ptr<Browser> browser = waiting->browser.lock()) {
                  browser->LoadUrl(waiting->url, waiting->starter);
                }
              });
              return G_SOURCE_REMOVE;
            },
            deferred, [](gpointer data) { delete static_cast<Deferred*>(data); });
      }
    }
    if (!browser->handler_) return;
    if (!browser->loadFailed_) {
      int status = 0;
      // A committed load ends under its own URL: a load asked for meanwhile has already made the
      // view's address its own, before its navigation is even decided. A load held before its
      // commit (a certificate decision) ends on the page the view still shows.
      std::string url = Text(webkit_web_view_get_uri(view));
      if (WebKitWebResource* resource = webkit_web_view_get_main_resource(view)) {
        if (WebKitURIResponse* response = webkit_web_resource_get_response(resource)) {
          status = static_cast<int>(webkit_uri_response_get_status_code(response));
        }
        const char* loaded = webkit_web_resource_get_uri(resource);
        if (browser->loadCommitted_ && loaded && *loaded) url = loaded;
      }
      browser->Emit({BrowserEventKind::kLoadComplete, LoadEnd{url, status}});
    }
    browser->handler_->OnLoadEnd(browser, browser->loadFailed_);
  });
}

// How often an HTTPS load that the network layer cancelled by itself is made again.
constexpr int kCancelledLoadRetries = 3;

gboolean Browser::OnLoadFailed(WebKitWebView*, WebKitLoadEvent event, gchar* uri, GError* error,
                               gpointer self) {
  bool takenOver = false;
  GuardCallback("OnLoadError", [&] {
    std::shared_ptr<Browser> browser = SharedFrom(self);
    // With process swap off the engine refuses a server's redirect from HTTP(S) to any other
    // scheme, failing the load at the redirect's target; the host may load that target itself,
    // as it sees fit for whoever started the load.
    if (event == WEBKIT_LOAD_STARTED && browser->handler_ &&
        RedirectedAwayFromHttp(browser->loadStartUrl_, Text(uri)) &&
        browser->handler_->OnRedirectRefused(browser, Text(uri), browser->loadStarter_)) {
      takenOver = true;
      return;
    }
    // The network layer at times (about one in five, more on a busy machine) ends an HTTPS
    // request whose certificate it refused as cancelled, though nobody cancelled it, where it
    // should fail with the certificate's error (and raise it). Such a load is made again,
    // unseen by the host (no error, no error page, no end), a few times at most.
    if (event == WEBKIT_LOAD_STARTED && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED) &&
        g_str_has_prefix(Text(uri).c_str(), "https://")) {
      if (browser->retriedUrl_ != Text(uri)) browser->retries_ = 0;
      if (browser->retries_ < kCancelledLoadRetries) {
        ++browser->retries_;
        browser->retryUrl_ = browser->retriedUrl_ = Text(uri);
        takenOver = true;
        return;
      }
    }
    browser->retriedUrl_.clear();
    browser->loadFailed_ = true;
    browser->addressPending_ = false;
    // A load that failed before it was committed is followed by the engine's error page,
    // except when it was cancelled or turned into a download.
    const bool quiet =
        g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
        g_error_matches(error, WEBKIT_POLICY_ERROR,
                        WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE);
    browser->errorPagePending_ = event == WEBKIT_LOAD_STARTED && !quiet;
    if (!browser->handler_) return;
    // The failed navigation is told before its failure.
    browser->navigationReports_.TellAll();
    browser->TellNavigations();
    const LoadError mapped = MapLoadError(error);
    browser->Emit({BrowserEventKind::kLoadError, FailedLoad{mapped, Text(uri), browser->Url()}});
    if (browser->errorPagePending_ && browser->handler_->HideErrorPage(browser, mapped, Text(uri))) {
      browser->errorPagePending_ = false;
      takenOver = true;
    }
  });
  // A load taken over shows no error page.
  return takenOver ? TRUE : FALSE;
}

void Browser::OnTitleNotify(GObject* view, GParamSpec*, gpointer self) {
  GuardCallback("OnTitleChange", [&] {
    std::shared_ptr<Browser> browser = SharedFrom(self);
    browser->Emit(
        {BrowserEventKind::kTitleChange, Text(webkit_web_view_get_title(WEBKIT_WEB_VIEW(view)))});
  });
}

void Browser::OnUriNotify(GObject* view, GParamSpec*, gpointer self) {
  GuardCallback("OnAddressChange", [&] {
    std::shared_ptr<Browser> browser = SharedFrom(self);
    // A view that loads nothing changed its address within its document; a held mark of a
    // load is stale then (a load stopped before it started).
    if (!webkit_web_view_is_loading(WEBKIT_WEB_VIEW(view))) {
      browser->addressPending_ = false;
      browser->navigationReports_.MainFrameMovedWithin(Text(webkit_web_view_get_uri(WEBKIT_WEB_VIEW(view))));
      browser->TellNavigations();
      browser->TellAddress();
      return;
    }
    // The address of a load not committed yet: its commit tells the page's.
    if (browser->addressPending_) return;
    // Either a load the page started (its start follows at once, within this same dispatch)
    // or the loading document changed its own address: which one shows once the dispatch
    // is over.
    const unsigned started = browser->loadsStarted_;
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          auto* later = static_cast<std::pair<std::weak_ptr<Browser>, unsigned>*>(data);
          GuardCallback("OnAddressChange", [&] {
            std::shared_ptr<Browser> waiting = later->first.lock();
            if (waiting && !waiting->closed_ && !waiting->addressPending_ &&
                waiting->loadsStarted_ == later->second) {
              waiting->TellAddress();
            }
          });
          return G_SOURCE_REMOVE;
        },
        new std::pair<std::weak_ptr<Browser>, unsigned>(browser, started),
        [](gpointer data) { delete static_cast<std::pair<std::weak_ptr<Browser>, unsigned>*>(data); });
  });
}

// A load that ends without a commit of its own (one within the document, one that failed or
// was stopped) leaves the view where it is: whatever address it has then is the page's.
void Browser::OnLoadingNotify(GObject* view, GParamSpec*, gpointer self) {
  GuardCallback("OnAddressChange", [&] {
    std::shared_ptr<Browser> browser = SharedFrom(self);
    if (webkit_web_view_is_loading(WEBKIT_WEB_VIEW(view))) return;
    browser->addressPending_ = false;
    browser->TellAddress();
  });
}

void Browser::OnFaviconNotify(GObject* view, GParamSpec*, gpointer self) {
  GuardCallback("OnFaviconURLChange", [&] {
    std::shared_ptr<Browser> browser = SharedFrom(self);
    if (!browser->handler_) return;
    WebKitWebView* webView = WEBKIT_WEB_VIEW(view);
    std::vector<std::string> urls;
    WebKitFaviconDatabase* database =
        webkit_web_context_get_favicon_database(webkit_web_view_get_context(webView));
    const char* page = webkit_web_view_get_uri(webView);
    if (database != nullptr && page != nullptr &&
        webkit_web_view_get_favicon(webView) != nullptr) {
      GCharPtr icon(webkit_favicon_database_get_favicon_uri(database, page));
      if (icon) urls.emplace_back(icon.get());
    }
    browser->Emit({BrowserEventKind::kFaviconUrlChange, urls});
  });
}

void Browser::OnMouseTarget(WebKitWebView*, WebKitHitTestResult* hit, guint, gpointer self) {
  GuardCallback("OnStatusMessage", [&] {
    std::shared_ptr<Browser> browser = SharedFrom(self);
    std::string text = webkit_hit_test_result_context_is_link(hit)
                           ? Text(webkit_hit_test_result_get_link_uri(hit))
                           : std::string();
    // The pointer moving over the same link (or over no link) is no new status.
    if (text == browser->statusText_) return;
    browser->statusText_ = text;
    browser->Emit({BrowserEventKind::kStatusMessage, text});
  });
}

gboolean Browser::OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer self) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    bool held = false;
    GuardCallback("HoldResponse", [&] {
      std::shared_ptr<Browser> browser = SharedFrom(self);
      auto* responseDecision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      ResponseInfo response = ResponseOf(responseDecision);
      // Decided before the response's document can run a script. A frame's document shares
      // the view's setting with the page around it; a document of the view replaces one that
      // still runs meanwhile: the clipboard is open only while every one of them may use it.
      if (!webkit_response_policy_decision_is_main_frame_main_resource(responseDecision)) {
        if (!ScriptMayUseClipboard(response.url)) {
          browser->clipboardClosedByFrame_ = true;
          browser->SetScriptClipboard(false);
        }
        // A frame's new document: it may start loads of the view from now on.
        browser->NoteFrameDocument(response.url, response.httpStatus);
        browser->FollowCorsAllowlist();
        return;
      }
      browser->SetScriptClipboard(ScriptMayUseClipboard(response.url) &&
                                  !browser->clipboardClosedByFrame_ &&
                                  (browser->documentUrl_.empty() ||
                                   ScriptMayUseClipboard(browser->documentUrl_)));
      browser->incomingDocument_ = response.url;
      browser->FollowCorsAllowlist();
      if (!browser->handler_) return;
      WebKitURIRequest* request = webkit_response_policy_decision_get_request(responseDecision);
      if (response.requestMethod == "POST" && request != nullptr && browser->postedForm_ &&
          browser->postedForm_->body && browser->postedForm_->url == Text(webkit_uri_request_get_uri(request))) {
        response.requestBody = *browser->postedForm_->body;
      }
      held = browser->OfferHold(decision, type, response.url, [&](const auto& hold) {
        return browser->handler_->HoldResponse(browser, response, hold);
      });
    });
    return held ? TRUE : FALSE;
  }
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  bool cancel = false;
  bool held = false;
  GuardCallback("OnBeforeBrowse", [&] {
    std::shared_ptr<Browser> browser = SharedFrom(self);
    if (!browser->handler_) return;
    auto* navigationDecision = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(navigationDecision);
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      G_GNUC_BEGIN_IGNORE_DEPRECATIONS
      const char* frameName = webkit_navigation_policy_decision_get_frame_name(navigationDecision);
      G_GNUC_END_IGNORE_DEPRECATIONS
      PopupRequest request = PopupOf(action, frameName, kDispositionNewForegroundTab);
      request.starter = browser->StarterByReferrer(
          ReferrerOf(webkit_navigation_action_get_request(action)));
      cancel = browser->Emit({BrowserEventKind::kOpenUrlFromTab, request});
      if (cancel) browser->KeepOpenUrlStarter(request.url, request.starter);
      return;
    }
    NavigationRequest navigation = NavigationOf(action);
    browser->AwaitFormBody(navigation);
    // A redirect goes on for whoever started the navigation it redirects.
    std::optional<LoadStarter> starter;
    if (!navigation.redirect) starter = browser->StarterOf(navigation);
    held = browser->OfferHold(decision, type, navigation.url, [&](const auto& hold) {
      hold->starter_ = starter;
      return browser->handler_->HoldNavigation(browser, navigation, hold);
    });
    if (held) return;
    cancel = browser->Emit({BrowserEventKind::kBeforeBrowse, navigation});
    if (cancel) return;
    if (starter) browser->NoteDecided(navigation.url, *starter);
    browser->NoteLetGo(std::move(navigation));
  });
  if (held) return TRUE;
  if (!cancel) return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

void Browser::AwaitFormBody(NavigationRequest& navigation) {
  if (navigation.method != "POST") return;
  navigation.postData = PostBody::Awaited();
  postedForm_ = PostedForm{navigation.url, navigation.postData};
}

void Browser::TakeFormBody(GVariant* parameters) {
  if (parameters == nullptr || !g_variant_is_of_type(parameters, G_VARIANT_TYPE(kFormBodyParameterType))) return;
  const gchar* url = nullptr;
  const gchar* body = nullptr;
  g_variant_get(parameters, "(&s&s)", &url, &body);
  // The form's body belongs to the POST of its URL that the view let go last.
  if (postedForm_ && postedForm_->url == Text(url)) postedForm_->body.Fill(Text(body));
}

GtkWidget* Browser::OnCreate(WebKitWebView* view, WebKitNavigationAction* action, gpointer self) {
  GtkWidget* made = nullptr;
  GuardCallback("OnBeforePopup", [&] {
    std::shared_ptr<Browser> opener = SharedFrom(self);
    // Without a host to tell, no popup is made.
    if (opener->closed_ || !opener->handler_) return;
    // A script's window.open comes without a user's click: a popup; a link opens a tab.
    const int disposition = webkit_navigation_action_is_user_gesture(action)
                                ? kDispositionNewForegroundTab
                                : kDispositionNewPopup;
    PopupRequest request = PopupOf(action, nullptr, disposition);
    // The document that called window.open, which may be a frame's: not the opener's own.
    request.starter =
        opener->StarterByReferrer(ReferrerOf(webkit_navigation_action_get_request(action)));
    opener->handler_->FillPopupFeatures(opener, request);
    if (opener->Emit({BrowserEventKind::kBeforePopup, request})) return;
    // Related to the opener's view: the same web process, context, settings and content
    // manager, so that the opener's window.open returns the popup's window.
    std::shared_ptr<Browser> popup = MakeLive(
        GRef<WebKitWebView>::Sink(WEBKIT_WEB_VIEW(webkit_web_view_new_with_related_view(view))),
        opener->handler_);
    // The related view shares its opener's settings, whose clipboard setting follows the
    // opener's document: the popup's follows its own.
    webkit_web_view_set_settings(popup->view(),
                                 CopyOfSettings(webkit_web_view_get_settings(view)).get());
    popup->popup_ = true;
    popup->opener_ = opener;
    popup->popupRequest_ = request;
    // The popup's first load is its opener's: the engine gives it the opener's document. Its
    // first navigation is the request's, started by the document that asked for the popup.
    popup->documentUrl_ = opener->documentUrl_;
    popup->askedLoad_ = AskedLoad{request.url, request.starter};
    GuardCallback("OnPopupCreated",
                  [&] { opener->handler_->OnPopupCreated(opener, popup, request); });
    // The host may have let the popup go already; the page then gets none.
    if (!popup->closed_) made = popup->widget();
  });
  return made;
}

void Browser::OnReadyToShow(WebKitWebView*, gpointer self) {
  GuardCallback("ShowPopup", [&] {
    std::shared_ptr<Browser> browser = SharedFrom(self);
    // Only the request's geometry counts: the engine's window properties give a popup the
    // opener's window rectangle wherever its features name nothing.
    if (browser->popup_) browser->ShowInOwnWindow(browser->popupRequest_);
  });
}

void Browser::OnResourceLoadStarted(WebKitWebView* view, WebKitWebResource* resource,
                                    WebKitURIRequest* request, gpointer self) {
  GuardCallback("OnResourceLoadComplete", [&] {
    std::shared_ptr<Browser> browser = SharedFrom(self);
    const std::string url = Text(webkit_uri_request_get_uri(request));
    const bool mainDocument = webkit_web_view_get_main_resource(view) == resource;
    // The main frame's load asks for its document: the URL it started (the view's address
    // is still the old document's for a load that a page started).
    if (browser->mainStartPending_ && mainDocument) {
      browser->mainStartPending_ = false;
      browser->TakeStartedLoad(url);
    }
    auto* watched = new WatchedResource{browser, kResourceLoadSuccess, ++browser->requestsSeen_, mainDocument};
    // A request of a navigation's URL that is not the main frame's document is a frame's.
    watched->frameDocument =
        browser->navigationReports_.Requested(watched->request, url, mainDocument) && !mainDocument;
    browser->TellNavigations();
    if (mainDocument || watched->frameDocument) {
      g_signal_connect(resource, "sent-request",
                       G_CALLBACK(+[](WebKitWebResource*, WebKitURIRequest* sent,
                                      WebKitURIResponse* redirected, gpointer data) {
                         GuardCallback("OnBeforeBrowse", [&] {
                           auto* watched = static_cast<WatchedResource*>(data);
                           std::shared_ptr<Browser> browser = watched->browser.lock();
                           if (!browser || redirected == nullptr) return;
                           browser->navigationReports_.Redirected(
                               watched->request, Text(webkit_uri_request_get_uri(sent)),
                               watched->mainDocument);
                           browser->TellNavigations();
                         });
                       }),
                       watched);
    }
    g_signal_connect(resource, "failed", G_CALLBACK(+[](WebKitWebResource* failed, GError* error,
                                                       gpointer data) {
      auto* watched = static_cast<WatchedResource*>(data);
      watched->status = g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)
                            ? kResourceLoadCanceled
                            : kResourceLoadFailed;
      if (!watched->frameDocument) return;
      GuardCallback("OnLoadError", [&] {
        std::shared_ptr<Browser> browser = watched->browser.lock();
        if (!browser || browser->closed_) return;
        const std::uint64_t navigation = browser->navigationReports_.RequestEnded(watched->request);
        if (EndedQuietly(error)) {
          browser->TellNavigations();
          return;
        }
        // After the frame's navigation.
        const std::string url = Text(webkit_web_resource_get_uri(failed));
        browser->EmitAfterNavigation(
            navigation, {BrowserEventKind::kFrameLoadError, FailedLoad{MapLoadError(error), url, url}});
      });
    }), watched);
    // The engine follows a failure with the end of the load as well.
    g_signal_connect_data(
        resource, "finished", G_CALLBACK(+[](WebKitWebResource* done, gpointer data) {
          GuardCallback("OnResourceLoadComplete", [&] {
            auto* watched = static_cast<WatchedResource*>(data);
            std::shared_ptr<Browser> browser = watched->browser.lock();
            if (!browser || browser->closed_ || !browser->handler_) return;
            ResourceLoad load;
            load.url = Text(webkit_web_resource_get_uri(done));
            load.status = watched->status;
            if (WebKitURIResponse* response = webkit_web_resource_get_response(done)) {
              load.httpStatusCode = static_cast<int>(webkit_uri_response_get_status_code(response));
              load.contentLength =
                  static_cast<std::int64_t>(webkit_uri_response_get_content_length(response));
            }
            browser->Emit({BrowserEventKind::kResourceLoadComplete, load});
          });
        }),
        watched, [](gpointer data, GClosure*) { delete static_cast<WatchedResource*>(data); },
        GConnectFlags(0));
  });
}

void Browser::OnWebProcessTerminatedSignal(WebKitWebView*,
                                           WebKitWebProcessTerminationReason reason,
                                           gpointer self) {
  GuardCallback("OnWebProcessTerminated", [&] {
    std::shared_ptr<Browser> browser = SharedFrom(self);
    // A process that ended holds no connection any more.
    browser->processRuns_ = true;
    if (browser->closed_ || !browser->handler_) return;
    const WebProcessEnd end = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT
                                  ? WebProcessEnd::kOutOfMemory
                              : reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API
                                  ? WebProcessEnd::kEndedByHost
                                  : WebProcessEnd::kCrashed;
    browser->handler_->OnWebProcessTerminated(browser, end);
  });
}

}  // namespace duvo3
