#include "host/renderer/events/console_forwarder.h"

#include "lib/messaging/console_message.h"
#include "host/renderer/events/form_bodies.h"
#include "host/renderer/events/request_headers.h"
#include "host/renderer/page_transport.h"
#include "host/renderer/web_extension.h"
#include "host/common/app_settings.h"
#include "lib/base/callback_guard.h"
#include "lib/base/logs.h"

namespace duvo3 {

namespace {

void OnConsoleMessage(WebKitWebPage* page, WebKitConsoleMessage* message, gpointer) {
  GuardCallback("OnConsoleMessage", [&] {
    // Outside developer mode nobody logs them; they need not cross at all.
    if (!ProcessSettings().dev_mode || message == nullptr) return;
    const char* text = webkit_console_message_get_text(message);
    const char* source = webkit_console_message_get_source_id(message);
    // The log keeps no more of a message than this; a page's huge message need not cross.
    const std::string kept = CutLogMessage(text != nullptr ? text : "");
    GVariant* parameters = g_variant_new(
        kConsoleMessageParameterType,
        static_cast<gint32>(ConsoleLevelForHost(webkit_console_message_get_level(message))),
        kept.c_str(), source != nullptr ? source : "",
        static_cast<guint32>(webkit_console_message_get_line(message)));
    // The way of the page's calls, so that the host logs them in the order they were made.
    SendPageMessageToHost(page, kConsoleMessageName, parameters);
  });
}

void WatchPage(WebKitWebPage* page) {
  ForwardConsoleMessages(page);
  AddExtraHeadersToRequests(page);
}

}  // namespace

int ConsoleLevelForHost(WebKitConsoleMessageLevel level) {
  switch (level) {
    case WEBKIT_CONSOLE_MESSAGE_LEVEL_DEBUG: return kConsoleLevelDebug;
    case WEBKIT_CONSOLE_MESSAGE_LEVEL_WARNING: return kConsoleLevelWarning;
    case WEBKIT_CONSOLE_MESSAGE_LEVEL_ERROR: return kConsoleLevelError;
    default: return kConsoleLevelInfo;
  }
}

void ForwardConsoleMessages(WebKitWebPage* page) {
  if (page == nullptr) return;
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  g_signal_connect(page, "console-message-sent", G_CALLBACK(OnConsoleMessage), nullptr);
  G_GNUC_END_IGNORE_DEPRECATIONS
}

void WatchNewPages() {
  WatchEveryNewPage(&WatchPage);
  ReportFormBodies();
}

}  // namespace duvo3
