#include "host/renderer/page_transport.h"

#include <stdexcept>

#include "lib/base/error.h"
#include "lib/messaging/message_codec.h"
#include "host/renderer/web_extension.h"

namespace duvo3 {

void PageMessageTransport::SendToPeer(PeerProcess target, int browserId,
                                      const ObjectMessage& message) {
  WebKitWebExtension* extension = CurrentWebExtension();
  if (target != PeerProcess::kBrowser || extension == nullptr || browserId < 0) {
    throw Error("no such peer");
  }
  WebKitWebPage* page = webkit_web_extension_get_page(extension, static_cast<guint64>(browserId));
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

}  // namespace duvo3
