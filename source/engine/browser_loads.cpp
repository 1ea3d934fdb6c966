// The browser's handlers of its view's loads and their failures, and of the title, address,
// icon and status that its pages show.
#include <string>
#include <utility>
#include <vector>

#include "engine/browser.h"
#include "engine/browser_parts.h"
#include "lib/base/callback_guard.h"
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

}  // namespace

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
      browser->navigationReports_.TellAll(browser->loadStartedAt_);
      browser->TellNavigations();
      browser->Emit({BrowserEventKind::kLoadError,
                     FailedLoad{mapped, browser->loadStartedAt_, browser->Url()}});
      browser->handler_->HideErrorPage(browser, mapped, browser->loadStartedAt_);
    }
    if (event == WEBKIT_LOAD_COMMITTED && !browser->errorPageLoading_) {
      // The old document and its frames are gone: nothing more shows of their navigations.
      browser->navigationReports_.TellAll(Text(webkit_web_view_get_uri(view)));
      browser->TellNavigations();
    }
    if (event == WEBKIT_LOAD_COMMITTED) {
      browser->processRuns_ = true;
      browser->clipboardClosedByFrame_ = false;
      // The engine's error page shows a failure; the document before it is still the one
      // whose page the user saw last.
      const std::string committed = Text(webkit_web_view_get_uri(view));
      if (!browser->errorPageLoading_) browser->documents_.MainCommitted(committed);
      ForgetDroppedLinks(view);
      browser->SetScriptClipboard(ScriptMayUseClipboard(
          browser->errorPageLoading_ ? committed : browser->documents_.MainName()));
      browser->retriedUrl_.clear();
      browser->loadCommitted_ = true;
      browser->addressPending_ = false;
    }
    if (event == WEBKIT_LOAD_FINISHED) browser->addressPending_ = false;
    // A load that never committed (a download, a failure) leaves the document that was shown.
    if (event == WEBKIT_LOAD_FINISHED && !browser->loadCommitted_) {
      browser->SetScriptClipboard(!browser->clipboardClosedByFrame_ &&
                                  ScriptMayUseClipboard(browser->documents_.MainName()));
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
    browser->navigationReports_.TellAll(Text(uri));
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
    browser->ShowStatusBubble();
    browser->Emit({BrowserEventKind::kStatusMessage, text});
  });
}

}  // namespace duvo3
