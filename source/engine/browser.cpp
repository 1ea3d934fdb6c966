#include "engine/browser.h"

#include <exception>
#include <map>

#include "engine/message_codec.h"
#include "engine/web_context.h"
#include "lib/base/logs.h"

namespace duvo3 {

namespace {

// Every live browser, by id. The map keeps each browser alive until its view is destroyed,
// whoever else still holds it.
std::map<int, std::shared_ptr<Browser>>& LiveBrowsers() {
  static std::map<int, std::shared_ptr<Browser>> browsers;
  return browsers;
}

// A hidden page would have its timers slowed to about one run a second; the application
// browser is never shown and runs the application's logic on them.
inline constexpr const char* kHiddenTimerThrottlingFeature = "HiddenPageDOMTimerThrottling";

void DisableFeature(WebKitSettings* settings, const char* identifier) {
  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    if (g_strcmp0(webkit_feature_get_identifier(feature), identifier) == 0) {
      webkit_settings_set_feature_enabled(settings, feature, FALSE);
    }
  }
  webkit_feature_list_unref(features);
}

template <typename Body>
void Guarded(const char* where, Body&& body) {
  // Engine callbacks come from C: an exception must end here, in the host log.
  try {
    body();
  } catch (const std::exception& error) {
    WriteHostLog(std::string("[") + where + " Error]:" + error.what());
  } catch (...) {
    WriteHostLog(std::string("[") + where + " Error]:Error!");
  }
}

std::shared_ptr<Browser> SharedFrom(gpointer self) {
  return static_cast<Browser*>(self)->shared_from_this();
}

}  // namespace

std::shared_ptr<Browser> Browser::Create(const BrowserOptions& options,
                                         std::shared_ptr<BrowserHandler> handler) {
  WebKitWebContext* context = WebContext::Get();
  if (context == nullptr) return nullptr;
  GRef<WebKitSettings> settings(webkit_settings_new());
  webkit_settings_set_enable_javascript(settings.get(), options.javascript);
  webkit_settings_set_javascript_can_access_clipboard(settings.get(),
                                                      options.javascriptAccessClipboard);
  webkit_settings_set_javascript_can_open_windows_automatically(settings.get(), TRUE);
  webkit_settings_set_enable_developer_extras(settings.get(), options.developerExtras);
  if (options.runHidden) DisableFeature(settings.get(), kHiddenTimerThrottlingFeature);

  std::shared_ptr<Browser> browser(new Browser());
  browser->view_ = GRef<WebKitWebView>::Sink(WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings.get(), nullptr)));
  browser->id_ = static_cast<int>(webkit_web_view_get_page_id(browser->view_.get()));
  browser->handler_ = std::move(handler);
  Browser* raw = browser.get();
  g_signal_connect(raw->view(), "close", G_CALLBACK(OnCloseSignal), raw);
  g_signal_connect(raw->view(), "destroy", G_CALLBACK(OnDestroySignal), raw);
  g_signal_connect(raw->view(), "user-message-received", G_CALLBACK(OnUserMessage), raw);
  g_signal_connect(raw->view(), "load-changed", G_CALLBACK(OnLoadChanged), raw);
  g_signal_connect(raw->view(), "load-failed", G_CALLBACK(OnLoadFailed), raw);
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
            Guarded("OnAfterCreated", [&] { created->handler_->OnAfterCreated(created); });
          }
        }
        return G_SOURCE_REMOVE;
      },
      pending, [](gpointer data) { delete static_cast<std::weak_ptr<Browser>*>(data); });
  return browser;
}

std::shared_ptr<Browser> Browser::FromId(int id) {
  auto found = LiveBrowsers().find(id);
  return found == LiveBrowsers().end() ? nullptr : found->second;
}

Browser::~Browser() {
  if (view_) g_signal_handlers_disconnect_by_data(view_.get(), this);
}

void Browser::LoadUrl(const std::string& url) {
  if (!closed_) webkit_web_view_load_uri(view(), url.c_str());
}

void Browser::RequestClose() {
  if (!closed_) webkit_web_view_try_close(view());
}

void Browser::Destroy() {
  if (!closed_) gtk_widget_destroy(widget());
}

bool Browser::SendProcessMessage(const ObjectMessage& message) {
  if (closed_) return false;
  WebKitUserMessage* userMessage =
      webkit_user_message_new(message.name.c_str(), ObjectMessageParameters(message));
  webkit_web_view_send_message_to_page(view(), userMessage, nullptr, nullptr, nullptr);
  return true;
}

void Browser::OnCloseSignal(WebKitWebView*, gpointer self) {
  Guarded("DoClose", [&] {
    std::shared_ptr<Browser> browser = SharedFrom(self);
    if (browser->closed_) return;
    if (browser->handler_ && browser->handler_->DoClose(browser)) return;
    browser->Destroy();
  });
}

void Browser::OnDestroySignal(GtkWidget*, gpointer self) {
  Guarded("OnBeforeClose", [&] {
    std::shared_ptr<Browser> browser = SharedFrom(self);
    if (browser->closed_) return;
    browser->closed_ = true;
    try {
      if (browser->handler_) browser->handler_->OnBeforeClose(browser);
    } catch (...) {
      // The view goes whatever the host made of it; it must leave the live list.
    }
    g_signal_handlers_disconnect_by_data(browser->view(), browser.get());
    LiveBrowsers().erase(browser->id_);
  });
}

gboolean Browser::OnUserMessage(WebKitWebView*, WebKitUserMessage* message, gpointer self) {
  Guarded("ProcessMessageReceived", [&] {
    std::shared_ptr<Browser> browser = SharedFrom(self);
    std::optional<ObjectMessage> decoded = ObjectMessageFromParameters(
        webkit_user_message_get_name(message), webkit_user_message_get_parameters(message));
    if (decoded && browser->handler_) {
      // A user message reaches a view only from that view's own web process.
      browser->handler_->OnProcessMessageReceived(browser, *decoded, true);
    }
  });
  // Answers to waiting calls go through the reply store, never as the message's reply.
  return TRUE;
}

void Browser::OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  Guarded("OnLoadEnd", [&] {
    std::shared_ptr<Browser> browser = SharedFrom(self);
    if (event == WEBKIT_LOAD_STARTED) browser->loadFailed_ = false;
    if (event != WEBKIT_LOAD_FINISHED) return;
    if (browser->handler_) browser->handler_->OnLoadEnd(browser, browser->loadFailed_);
  });
}

gboolean Browser::OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer self) {
  Guarded("OnLoadError", [&] { SharedFrom(self)->loadFailed_ = true; });
  return FALSE;
}

}  // namespace duvo3
