/*
 * Hands a message to a browser's renderer by looking the browser up by id and sending through it;
 * any failure is thrown as an Error.
 */
#include "engine/view_transport.h"

#include <stdexcept>

#include "engine/browser.h"
#include "lib/base/error.h"

namespace duvo3 {

void ViewMessageTransport::SendToPeer(PeerProcess target, int browserId,
                                      const ObjectMessage& message) {
  if (target != PeerProcess::kRenderer) throw Error("no such peer");
  std::shared_ptr<Browser> browser = Browser::FromId(browserId);
  // A browser that no longer exists and a send that the browser refuses raise the same error.
  if (!browser || !browser->SendProcessMessage(message)) {
    throw Error("browser not found");
  }
}

void ViewMessageTransport::PostToPeer(PeerProcess target, int browserId, std::uint64_t,
                                      const ObjectMessage& message) {
  SendToPeer(target, browserId, message);
}

}  // namespace duvo3
