// The web process's side of the process messages: to the host through the page's own channel
// (lib/messaging/message_channel.h), or through the page's view until the channel exists.
//
// Each page gets its channel when it is made: its first user message hands the host one end
// of a socket pair. The page's messages go through the socket from then on, waiting or posted,
// so they keep their order; the host's messages to the page come through it once the host has
// answered that first message, which it does after everything it had sent the page through
// the engine.
#pragma once

#include <glib.h>
#include <webkit2/webkit-web-extension.h>

#include "host/common/peer_messaging.h"

namespace duvo3 {

class PageMessageTransport : public PeerTransport {
 public:
  // Gives every page made from now on its channel.
  PageMessageTransport();
  // Throws when this process has no page with the id, the target is not the host, or the
  // page's channel broke (the host is gone).
  void SendToPeer(PeerProcess target, int browserId, const ObjectMessage& message) override;
  void PostToPeer(PeerProcess target, int browserId, std::uint64_t frameId,
                  const ObjectMessage& message) override;
  // The page's channel was closed by the host's side.
  bool PeerGone(PeerProcess target, int browserId) override;
  // Reads of another page's document through a link the host made (direct_reads.h).
  bool SendToPage(int browserId, int targetBrowserId, const ObjectMessage& message) override;
  bool PageGone(int browserId, int targetBrowserId) override;
  void PageReadEnded(int browserId, int targetBrowserId, bool straight, bool answered) override;
};

// Takes the end of a link (kPageLinkName) over which another page's reads of this one come,
// which the host handed over; false when the message is no link.
bool AdoptPageLink(WebKitWebPage* page, WebKitUserMessage* message);

// Sends a message of the page (`parameters` floating, sunk here) to the host, the way its
// process messages go. Nothing happens when the page is gone.
void SendPageMessageToHost(WebKitWebPage* page, const char* name, GVariant* parameters);

// A message of the host to the page, through the engine or the page's channel: routed to the
// objects of this process (RouteRendererMessage).
void ReceiveHostMessage(WebKitWebPage* page, const char* name, GVariant* parameters);

}  // namespace duvo3
