// The browser's handlers of its view's signals: keys, the context menu, focus, the close and
// end of the view, the messages of its web process (through the engine or the page's own
// channel) and that process's end. Its loads are in browser_loads.cpp, its navigation, popup
// and resource decisions in browser_decisions.cpp.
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

namespace duvo3 {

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
    browser->LeaveLiveList();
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
    if (g_strcmp0(webkit_user_message_get_name(message), kMainHistoryName) == 0) {
      browser->HandleMainHistory(webkit_user_message_get_parameters(message));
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
  if (g_strcmp0(name, kSilentFrameName) == 0) {
    GuardCallback("OnBeforeBrowse", [&] { HandleSilentFrame(parameters); });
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
