#include "host/renderer/page_transport.h"

#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <optional>

#include <gio/gunixfdlist.h>

#include "host/renderer/renderer_router.h"
#include "host/renderer/web_extension.h"
#include "lib/base/callback_guard.h"
#include "lib/base/error.h"
#include "lib/messaging/message_channel.h"
#include "lib/messaging/message_codec.h"

namespace duvo3 {

namespace {

// The channel of each page of this process, by page id; everything here runs on the main
// thread.
std::map<int, std::shared_ptr<MessageChannel>>& PageChannels() {
  static std::map<int, std::shared_ptr<MessageChannel>> channels;
  return channels;
}

// The page of this process with the id; null when there is none.
WebKitWebPage* PageOfId(int pageId) {
  WebKitWebExtension* extension = CurrentWebExtension();
  return extension != nullptr ? webkit_web_extension_get_page(extension, static_cast<guint64>(pageId)) : nullptr;
}

std::shared_ptr<MessageChannel> ChannelOf(int pageId) {
  auto found = PageChannels().find(pageId);
  return found == PageChannels().end() ? nullptr : found->second;
}

// A page's channel that is no longer its page's: closed and forgotten.
void ForgetChannel(int pageId, const std::shared_ptr<MessageChannel>& channel) {
  auto found = PageChannels().find(pageId);
  if (found == PageChannels().end() || found->second != channel) return;
  channel->Close();
  PageChannels().erase(found);
}

// The engine may have told the host something since the page's last message.
void MarkEngineAhead(int pageId) {
  if (std::shared_ptr<MessageChannel> channel = ChannelOf(pageId)) channel->OweBarrier();
}

// A committed document, a new address or a loaded document: the engine tells the host of each
// through its own messages, which a message through the channel could overtake.
void OnPageAddressChanged(WebKitWebPage* page, GParamSpec*, gpointer) {
  MarkEngineAhead(static_cast<int>(webkit_web_page_get_id(page)));
}

void OnDocumentLoaded(WebKitWebPage* page, gpointer) {
  MarkEngineAhead(static_cast<int>(webkit_web_page_get_id(page)));
}

void OnFrameCleared(WebKitScriptWorld*, WebKitWebPage* page, WebKitFrame*, gpointer) {
  MarkEngineAhead(static_cast<int>(webkit_web_page_get_id(page)));
}

// Sends through the page's channel and gives that channel; null when the page has none (the
// engine's messages serve), and throws when it broke.
std::shared_ptr<MessageChannel> SendThroughChannel(int pageId, const char* name, GVariant* parameters) {
  std::shared_ptr<MessageChannel> channel = ChannelOf(pageId);
  if (!channel) return nullptr;
  // Behind a barrier when owed: the host handles this message only after what the engine
  // carried before.
  const bool sent = channel->SendBehindBarrier(pageId, name, parameters, [pageId](GVariant* barrier) {
    WebKitWebPage* page = PageOfId(pageId);
    if (page == nullptr) {
      g_variant_unref(g_variant_ref_sink(barrier));
      return false;
    }
    webkit_web_page_send_message_to_view(page, webkit_user_message_new(kChannelBarrierName, barrier),
                                         nullptr, nullptr, nullptr);
    return true;
  });
  if (!sent) throw Error("the host's channel is closed");
  return channel;
}

// The engine's copy of a host's barrier: the channel reads on once the one it awaits came.
void OnHostBarrierThroughEngine(int pageId, std::uint64_t barrier) {
  if (std::shared_ptr<MessageChannel> channel = ChannelOf(pageId)) channel->BarrierArrived(barrier);
}

struct ChannelOfPage {
  int pageId = 0;
  std::weak_ptr<MessageChannel> channel;
};

void OnChannelPageGone(gpointer data, GObject*) {
  std::unique_ptr<ChannelOfPage> gone(static_cast<ChannelOfPage*>(data));
  GuardCallback("OnPageGone", [&] {
    if (std::shared_ptr<MessageChannel> channel = gone->channel.lock()) ForgetChannel(gone->pageId, channel);
  });
}

// The host's answer to the page's first message: from now on the host's messages come
// through the channel, behind everything it sent through the engine before.
void OnChannelAccepted(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<ChannelOfPage> pending(static_cast<ChannelOfPage*>(data));
  GError* error = nullptr;
  WebKitUserMessage* reply = webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, &error);
  GuardCallback("OnChannelAccepted", [&] {
    std::shared_ptr<MessageChannel> channel = pending->channel.lock();
    if (!channel) return;
    if (reply == nullptr) {
      // The host did not take it: the engine's messages serve this page.
      ForgetChannel(pending->pageId, channel);
      return;
    }
    const int pageId = pending->pageId;
    channel->StartReading(
        [pageId](int browserId, const char* name, GVariant* parameters) {
          if (browserId != pageId) return;
          if (g_strcmp0(name, kChannelBarrierName) == 0) {
            // What follows waits for the engine's copy (the host ran a script before it).
            if (std::shared_ptr<MessageChannel> own = ChannelOf(pageId)) {
              own->AwaitBarrier(ChannelBarrierNumber(parameters));
            }
            return;
          }
          if (WebKitWebPage* page = PageOfId(pageId)) ReceiveHostMessage(page, name, parameters);
        },
        // The host is gone or dropped the view: a waiting call asks Broken and gives up.
        nullptr);
  });
  if (error != nullptr) g_error_free(error);
  if (reply != nullptr) g_object_unref(reply);
}

void OpenPageChannel(WebKitWebPage* page) {
  const int pageId = static_cast<int>(webkit_web_page_get_id(page));
  int fds[2];
  // Without a socket the engine's messages serve the page.
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return;
  // The list owns the host's end from here and closes this process's copy with the message,
  // so that the host's end closing is seen here as the channel's end.
  GUnixFDList* list = g_unix_fd_list_new_from_array(&fds[1], 1);
  WebKitUserMessage* message = webkit_user_message_new_with_fd_list(kChannelMessageName, nullptr, list);
  g_object_unref(list);
  std::shared_ptr<MessageChannel> channel = MessageChannel::Adopt(fds[0]);
  if (std::shared_ptr<MessageChannel> old = ChannelOf(pageId)) ForgetChannel(pageId, old);
  PageChannels()[pageId] = channel;
  g_signal_connect(page, "notify::uri", G_CALLBACK(OnPageAddressChanged), nullptr);
  g_signal_connect(page, "document-loaded", G_CALLBACK(OnDocumentLoaded), nullptr);
  g_object_weak_ref(G_OBJECT(page), OnChannelPageGone, new ChannelOfPage{pageId, channel});
  webkit_web_page_send_message_to_view(page, message, nullptr, OnChannelAccepted,
                                       new ChannelOfPage{pageId, channel});
}

gboolean OnPageCreatedHook(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
  GuardCallback("OpenPageChannel", [&] {
    if (count >= 2 && G_VALUE_HOLDS(&values[1], WEBKIT_TYPE_WEB_PAGE)) {
      OpenPageChannel(WEBKIT_WEB_PAGE(g_value_get_object(&values[1])));
    }
  });
  return TRUE;  // stay for the next page
}

}  // namespace

PageMessageTransport::PageMessageTransport() {
  static bool hooked = false;
  if (hooked) return;
  hooked = true;
  // A hook runs before the handlers of the signal: the channel is the page's first message.
  const guint signal = g_signal_lookup("page-created", WEBKIT_TYPE_WEB_EXTENSION);
  if (signal != 0) g_signal_add_emission_hook(signal, 0, OnPageCreatedHook, nullptr, nullptr);
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(OnFrameCleared), nullptr);
}

void PageMessageTransport::SendToPeer(PeerProcess target, int browserId,
                                      const ObjectMessage& message) {
  WebKitWebExtension* extension = CurrentWebExtension();
  if (target != PeerProcess::kBrowser || extension == nullptr || browserId < 0) {
    throw Error("no such peer");
  }
  if (std::shared_ptr<MessageChannel> channel =
          SendThroughChannel(browserId, message.name.c_str(), ObjectMessageParameters(message))) {
    // The caller blocks this thread until the answer comes: what the socket did not take yet
    // has to leave now (a wait that runs out here ends as the call's time-out would).
    if (message.sequence != 0) channel->Flush(kCallTimeout);
    return;
  }
  WebKitWebPage* page = PageOfId(browserId);
  if (page == nullptr) throw Error("page not found");
  // The send leaves at once, even when the caller then blocks this thread on its call
  // semaphore: the engine's connection does not need this thread's main loop to write.
  WebKitUserMessage* userMessage =
      webkit_user_message_new(message.name.c_str(), ObjectMessageParameters(message));
  webkit_web_page_send_message_to_view(page, userMessage, nullptr, nullptr, nullptr);
}

void PageMessageTransport::PostToPeer(PeerProcess target, int browserId, std::uint64_t,
                                      const ObjectMessage& message) {
  // The host tells frames apart by the message's own arguments; the view is the same.
  SendToPeer(target, browserId, message);
}

bool PageMessageTransport::PeerGone(PeerProcess, int browserId) {
  std::shared_ptr<MessageChannel> channel = ChannelOf(browserId);
  return channel && channel->Broken();
}

void SendPageMessageToHost(WebKitWebPage* page, const char* name, GVariant* parameters) {
  const int pageId = static_cast<int>(webkit_web_page_get_id(page));
  try {
    if (SendThroughChannel(pageId, name, parameters)) return;
  } catch (...) {
    return;  // the host is gone
  }
  webkit_web_page_send_message_to_view(page, webkit_user_message_new(name, parameters), nullptr,
                                       nullptr, nullptr);
}

void ReceiveHostMessage(WebKitWebPage* page, const char* name, GVariant* parameters) {
  GuardCallback("OnPageMessage", [&] {
    if (g_strcmp0(name, kChannelBarrierName) == 0) {
      OnHostBarrierThroughEngine(static_cast<int>(webkit_web_page_get_id(page)),
                                 ChannelBarrierNumber(parameters));
      return;
    }
    std::optional<ObjectMessage> decoded = ObjectMessageFromParameters(name, parameters);
    if (decoded) RouteRendererMessage(static_cast<int>(webkit_web_page_get_id(page)), page, *decoded);
  });
}

}  // namespace duvo3
