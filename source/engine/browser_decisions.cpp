// The browser's handlers of its view's decisions: navigations, responses and popups, and the
// resource loads of its pages.
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "engine/browser.h"
#include "engine/browser_parts.h"
#include "engine/form_encoding.h"
#include "lib/base/callback_guard.h"

namespace duvo3 {

namespace {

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

// The length of what arrived for a finished resource: the engine no longer counts the bytes
// as they come (its received-data signal is never emitted), so the resource's data is asked of
// its web process. Where the web process no longer holds it, the length the response
// announced stands in.
std::function<void(std::function<void(std::int64_t)>)> ReceivedLengthOf(
    WebKitWebResource* resource, std::int64_t announced) {
  GRef<WebKitWebResource> kept = GRef<WebKitWebResource>::Retain(resource);
  return [kept, announced](std::function<void(std::int64_t)> done) {
    auto* pending = new std::pair<std::function<void(std::int64_t)>, std::int64_t>(
        std::move(done), announced);
    webkit_web_resource_get_data(
        kept.get(), nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<std::pair<std::function<void(std::int64_t)>, std::int64_t>> answer(
              static_cast<std::pair<std::function<void(std::int64_t)>, std::int64_t>*>(data));
          GuardCallback("OnResourceLoadComplete", [&] {
            gsize length = 0;
            GError* error = nullptr;
            guchar* bytes = webkit_web_resource_get_data_finish(WEBKIT_WEB_RESOURCE(source),
                                                                result, &length, &error);
            g_free(bytes);
            const std::int64_t received =
                error == nullptr ? static_cast<std::int64_t>(length) : answer->second;
            if (error != nullptr) g_error_free(error);
            answer->first(received);
          });
        },
        pending);
  };
}

// A request that ended this way was let go by whoever asked for it (a newer navigation of its
// frame, the host's decision, a download): no failure of the load.
bool EndedQuietly(const GError* error) {
  return g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
         g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED) ||
         g_error_matches(error, WEBKIT_POLICY_ERROR,
                         WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE);
}

}  // namespace

gboolean Browser::OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer self) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    bool held = false;
    GuardCallback("HoldResponse", [&] {
      std::shared_ptr<Browser> browser = SharedFrom(self);
      auto* responseDecision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      ResponseInfo response = ResponseOf(responseDecision);
      // A document its response sandboxes has an opaque origin, whoever serves it.
      const bool sandboxed = std::any_of(
          response.headers.begin(), response.headers.end(), [](const auto& header) {
            return g_ascii_strcasecmp(header.first.c_str(), "Content-Security-Policy") == 0 &&
                   ViewDocuments::Sandboxes(header.second);
          });
      const std::string name = sandboxed ? ViewDocuments::kOpaque : response.url;
      // Decided before the response's document can run a script. A frame's document shares
      // the view's setting with the page around it; a document of the view replaces one that
      // still runs meanwhile: the clipboard is open only while every one of them may use it.
      if (!webkit_response_policy_decision_is_main_frame_main_resource(responseDecision)) {
        // A frame's new document: it may start loads of the view from now on.
        browser->documents_.FrameResponse(response.url, sandboxed, response.httpStatus);
        browser->CloseClipboardFor(name);
        return;
      }
      browser->SetScriptClipboard(ScriptMayUseClipboard(name) &&
                                  !browser->clipboardClosedByFrame_ &&
                                  (browser->documents_.mainUrl().empty() ||
                                   ScriptMayUseClipboard(browser->documents_.MainName())));
      browser->documents_.MainResponse(response.url, sandboxed);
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
      // A form posted into a new window tells its fields to this view; the popup's first
      // navigation takes the body (OnCreate).
      NavigationRequest posted = NavigationOf(action);
      browser->AwaitFormBody(posted);
      cancel = browser->Emit({BrowserEventKind::kOpenUrlFromTab, request});
      if (cancel) browser->KeepOpenUrlStarter(request.url, request.starter);
      return;
    }
    NavigationRequest navigation = NavigationOf(action);
    browser->AwaitFormBody(navigation);
    // A redirect goes on for whoever started the navigation it redirects.
    std::optional<LoadStarter> starter;
    const bool history = webkit_navigation_action_get_navigation_type(action) ==
                         WEBKIT_NAVIGATION_TYPE_BACK_FORWARD;
    // A dropped link is nobody's of the view, though the engine loads it in the view's page.
    const bool dropped = !navigation.redirect && TakeDroppedLink(browser->view(), navigation.url);
    if (dropped) {
      starter = LoadStarter::Document(std::string());
    } else if (!navigation.redirect) {
      starter = browser->StarterOf(navigation, history);
    }
    // The engine lets a page go to any entry of the view's history, and takes any dropped
    // link, whatever the address: the host's rule for the loads it makes holds for these.
    if ((history || dropped) && starter && !LoadRuleLets(navigation.url, *starter)) {
      cancel = true;
      return;
    }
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
  std::optional<PostedForm> opened = std::exchange(openerForm_, std::nullopt);
  if (navigation.method != "POST") return;
  // The same POST going on: a redirect that kept the method, or a popup's first navigation.
  std::optional<PostedForm> same;
  if (navigation.redirect && postedForm_) {
    same = postedForm_;
  } else if (opened && opened->url == navigation.url) {
    same = std::move(opened);
  }
  if (same) {
    same->url = navigation.url;
    navigation.postData = same->body;
    postedForm_ = std::move(same);
    return;
  }
  std::string contentType;
  for (const auto& [name, value] : navigation.headers) {
    if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0) contentType = value;
  }
  navigation.postData = PostBody::Awaited();
  postedForm_ = PostedForm{navigation.url, navigation.url, contentType, navigation.postData};
  if (const PostedFormFields* told = toldForms_.Find(navigation.url)) FillFormBody(*told);
}

void Browser::FillFormBody(const PostedFormFields& form) {
  if (!postedForm_ || postedForm_->actionUrl != form.action) return;
  if (std::optional<std::string> text = FormBodyText(form, postedForm_->contentType)) {
    postedForm_->body.Fill(std::move(*text));
  }
}

void Browser::TakeFormBody(GVariant* parameters) {
  std::optional<PostedFormFields> form = ReadPostedForm(parameters);
  if (!form) return;
  // A POST of the form's URL that is decided already takes it; any later one finds it kept.
  FillFormBody(*form);
  toldForms_.Put(std::move(*form));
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
    ApplyViewState(popup->view(), ViewSettingsOf(webkit_web_view_get_context(view)));
    popup->popup_ = true;
    popup->opener_ = opener;
    popup->popupRequest_ = request;
    // The popup's first load is its opener's: the engine gives it the opener's document. Its
    // first navigation is the request's, started by the document that asked for the popup.
    popup->documents_.CopyMainFrom(opener->documents_);
    popup->askedLoad_ = AskedLoad{request.url, request.starter};
    // A form posted into the new window: its body is told to the opener.
    if (opener->postedForm_ && opener->postedForm_->url == request.url &&
        NavigationOf(action).method == "POST") {
      popup->openerForm_ = opener->postedForm_;
    }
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
              if (watched->status == kResourceLoadSuccess) {
                load.measureReceived = ReceivedLengthOf(done, load.contentLength);
              }
            }
            browser->Emit({BrowserEventKind::kResourceLoadComplete, load});
          });
        }),
        watched, [](gpointer data, GClosure*) { delete static_cast<WatchedResource*>(data); },
        GConnectFlags(0));
  });
}

}  // namespace duvo3
