#include "host/renderer/page_transport.h"

#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <gio/gunixfdlist.h>

#include "host/common/call_semaphore.h"
#include "host/renderer/direct_reads.h"
#include "host/renderer/renderer_router.h"
#include "host/renderer/web_extension.h"
#include "lib/base/callback_guard.h"
#include "lib/base/error.h"
#include "lib/base/logs.h"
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

std::shared_ptr<MessageChannel> ChannelOf(int pageId) {
  auto found = PageChannels().find(pageId);
  return found == PageChannels().end() ? nullptr : found->second;
}

// When this process's pages may read another page straight (direct_reads.h).
DirectReadRoutes& ReadRoutes() {
  static DirectReadRoutes routes;
  return routes;
}

// The links of this process's pages: as the caller, by (page, other page); as the page read,
// the links of its callers.
std::map<std::pair<int, int>, std::shared_ptr<MessageChannel>>& CallerLinks() {
  static std::map<std::pair<int, int>, std::shared_ptr<MessageChannel>> links;
  return links;
}

std::map<int, std::vector<std::shared_ptr<MessageChannel>>>& ReadLinks() {
  static std::map<int, std::vector<std::shared_ptr<MessageChannel>>> links;
  return links;
}

std::shared_ptr<MessageChannel> CallerLink(int pageId, int target) {
  auto found = CallerLinks().find({pageId, target});
  return found == CallerLinks().end() ? nullptr : found->second;
}

void ForgetCallerLink(int pageId, int target, const std::shared_ptr<MessageChannel>& link) {
  auto found = CallerLinks().find({pageId, target});
  if (found == CallerLinks().end() || (link && found->second != link)) return;
  found->second->Close();
  CallerLinks().erase(found);
}

void ForgetReadLink(int pageId, const std::shared_ptr<MessageChannel>& link) {
  auto found = ReadLinks().find(pageId);
  if (found == ReadLinks().end()) return;
  std::erase(found->second, link);
  link->Close();
  if (found->second.empty()) ReadLinks().erase(found);
}

// The page is gone: so are its links, either way, and what its reads went by.
void ForgetLinksOf(int pageId) {
  for (auto it = CallerLinks().begin(); it != CallerLinks().end();) {
    if (it->first.first == pageId || it->first.second == pageId) {
      it->second->Close();
      it = CallerLinks().erase(it);
    } else {
      ++it;
    }
  }
  if (auto found = ReadLinks().find(pageId); found != ReadLinks().end()) {
    for (const std::shared_ptr<MessageChannel>& link : found->second) link->Close();
    ReadLinks().erase(found);
  }
  ReadRoutes().ForgetPage(pageId);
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
    ForgetLinksOf(gone->pageId);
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

// A socket pair: this process's end as a channel, the other end in a new user message `name`
// (`parameters` floating, or null) that hands it over. The message's list owns the other end
// and closes this process's copy with the message, so that the other end closing is seen here
// as the channel's end. Null when no socket could be made.
std::shared_ptr<MessageChannel> NewHandedChannel(const char* name, GVariant* parameters,
                                                 WebKitUserMessage** message) {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
    if (parameters != nullptr) g_variant_unref(g_variant_ref_sink(parameters));
    return nullptr;
  }
  GUnixFDList* list = g_unix_fd_list_new_from_array(&fds[1], 1);
  *message = webkit_user_message_new_with_fd_list(name, parameters, list);
  g_object_unref(list);
  return MessageChannel::Adopt(fds[0]);
}

void OpenPageChannel(WebKitWebPage* page) {
  const int pageId = static_cast<int>(webkit_web_page_get_id(page));
  WebKitUserMessage* message = nullptr;
  std::shared_ptr<MessageChannel> channel = NewHandedChannel(kChannelMessageName, nullptr, &message);
  // Without a socket the engine's messages serve the page.
  if (!channel) return;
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
  ReadRoutes().HostSent(browserId);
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

namespace {

// Makes a link for the page's reads of `target`: this process keeps one end, the host hands the
// other to the page read. Until that page took it, what goes through waits in the socket.
void OfferLink(int pageId, int target) {
  WebKitWebPage* page = PageOfId(pageId);
  if (page == nullptr) return;
  // When the host drops the other end, this end sees the link's end.
  WebKitUserMessage* message = nullptr;
  std::shared_ptr<MessageChannel> link = NewHandedChannel(kPageLinkName, PageLinkParameters(target), &message);
  if (!link) return;
  CallerLinks()[{pageId, target}] = link;
  // Nothing comes this way; reading sees the other side's end.
  std::weak_ptr<MessageChannel> weakLink = link;
  link->StartReading([](int, const char*, GVariant*) {},
                     [pageId, target, weakLink] {
                       if (std::shared_ptr<MessageChannel> own = weakLink.lock()) ForgetCallerLink(pageId, target, own);
                     });
  webkit_web_page_send_message_to_view(page, message, nullptr, nullptr, nullptr);
}

}  // namespace

bool PageMessageTransport::SendToPage(int browserId, int targetBrowserId, const ObjectMessage& message) {
  if (!ReadRoutes().MayGoStraight(browserId, targetBrowserId)) return false;
  std::shared_ptr<MessageChannel> link = CallerLink(browserId, targetBrowserId);
  if (!link) {
    // This read goes through the host; the next may go straight.
    OfferLink(browserId, targetBrowserId);
    return false;
  }
  // The frame speaks for the page read; the message names its caller. The caller blocks this
  // thread until the answer comes: the whole frame leaves now.
  if (link->Send(targetBrowserId, message.name.c_str(), ObjectMessageParameters(message)) &&
      link->Flush(kCallTimeout)) {
    return true;
  }
  // Nothing half-sent is read as a message: the other side drops a link that broke.
  ForgetCallerLink(browserId, targetBrowserId, link);
  return false;
}

bool PageMessageTransport::PageGone(int browserId, int targetBrowserId) {
  std::shared_ptr<MessageChannel> link = CallerLink(browserId, targetBrowserId);
  return !link || link->Broken();
}

void PageMessageTransport::PageReadEnded(int browserId, int targetBrowserId, bool straight, bool answered) {
  if (!straight && answered) ReadRoutes().HostAnsweredRead(browserId, targetBrowserId);
  // A link whose read went unanswered is not trusted again; the next one is made afresh.
  if (straight && !answered) ForgetCallerLink(browserId, targetBrowserId, nullptr);
}

namespace {

// How many callers' links a page keeps: each is a descriptor in this process.
constexpr std::size_t kMaxReadLinks = 64;

// The page read keeps reading its end for as long as both sides are there.
void ReadLinkedReads(int pageId, int caller, const std::shared_ptr<MessageChannel>& link) {
  std::weak_ptr<MessageChannel> weakLink = link;
  link->StartReading(
      [pageId, caller, weakLink](int browserId, const char* name, GVariant* parameters) {
        GuardCallback("OnLinkedRead", [&] {
          std::optional<ObjectMessage> decoded = ObjectMessageFromParameters(name, parameters);
          if (!decoded || !IsLinkedRead(pageId, caller, browserId, *decoded)) {
            WriteHostLog(std::string(kChannelRefusedPrefix) + (name != nullptr ? name : "") + " for browser " +
                             std::to_string(browserId) + " came through a read link of browser " +
                             std::to_string(caller),
                         true);
            if (std::shared_ptr<MessageChannel> own = weakLink.lock()) ForgetReadLink(pageId, own);
            return;
          }
          WebKitWebPage* page = PageOfId(pageId);
          // The page went before the link did: the caller is let go without an answer.
          if (page == nullptr) {
            ReleaseCallSemaphore(caller, decoded->sequence);
            return;
          }
          RouteRendererMessage(pageId, page, *decoded);
        });
      },
      [pageId, weakLink] {
        if (std::shared_ptr<MessageChannel> own = weakLink.lock()) ForgetReadLink(pageId, own);
      });
}

}  // namespace

bool AdoptPageLink(WebKitWebPage* page, WebKitUserMessage* message) {
  if (g_strcmp0(webkit_user_message_get_name(message), kPageLinkName) != 0) return false;
  GuardCallback("AdoptPageLink", [&] {
    // Only the host sends this to a page: the caller it names is the page the link came from.
    const std::optional<int> caller = PageLinkPeer(webkit_user_message_get_parameters(message));
    GUnixFDList* fds = webkit_user_message_get_fd_list(message);
    if (!caller || fds == nullptr || g_unix_fd_list_get_length(fds) < 1) return;
    const int pageId = static_cast<int>(webkit_web_page_get_id(page));
    std::vector<std::shared_ptr<MessageChannel>>& links = ReadLinks()[pageId];
    if (links.size() >= kMaxReadLinks) return;
    // A copy of the message's descriptor: the message closes its own.
    const int fd = g_unix_fd_list_get(fds, 0, nullptr);
    if (fd < 0) return;
    std::shared_ptr<MessageChannel> link = MessageChannel::Adopt(fd);
    links.push_back(link);
    ReadLinkedReads(pageId, *caller, link);
  });
  return true;
}

void SendPageMessageToHost(WebKitWebPage* page, const char* name, GVariant* parameters) {
  const int pageId = static_cast<int>(webkit_web_page_get_id(page));
  ReadRoutes().HostSent(pageId);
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
