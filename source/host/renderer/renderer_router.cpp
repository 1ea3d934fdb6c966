#include "host/renderer/renderer_router.h"

#include <map>
#include <optional>

#include "host/common/call_semaphore.h"

namespace duvo3 {

namespace {

std::map<std::string, RendererDispatcher>& Dispatchers() {
  static std::map<std::string, RendererDispatcher> dispatchers;
  return dispatchers;
}

// The browser whose caller waits for this message. A window's or page's text is asked for by
// another browser, whose id the message carries after the operation's own arguments; for
// everything else it is the browser the message came through. Null when a relayed message
// names no browser.
std::optional<int> WaitingBrowser(int browserId, const ObjectMessage& message) {
  const std::string kind = message.Kind();
  const bool relayed = (kind == kObjectKindWin || kind == kObjectKindPage) &&
                       (message.name == "Source" || message.name == "Text");
  if (!relayed) return browserId;
  const Json::Value& id = message.arguments[kind == kObjectKindWin ? 3u : 4u];
  if (!id.isInt()) return std::nullopt;
  return id.asInt();
}

}  // namespace

void SetRendererDispatcher(const std::string& kind, RendererDispatcher dispatcher) {
  if (dispatcher) {
    Dispatchers()[kind] = std::move(dispatcher);
  } else {
    Dispatchers().erase(kind);
  }
}

void RouteRendererMessage(int browserId, WebKitWebPage* page, const ObjectMessage& message) {
  try {
    auto dispatcher = Dispatchers().find(message.Kind());
    if (dispatcher != Dispatchers().end()) {
      // A failing dispatcher must not leave its caller blocked until the time-out.
      try {
        dispatcher->second(browserId, page, message);
      } catch (...) {
      }
    }
    if (!message.Waits()) return;
    if (std::optional<int> waiting = WaitingBrowser(browserId, message)) {
      ReleaseCallSemaphore(*waiting, message.sequence);
    }
  } catch (...) {
  }
}

}  // namespace duvo3
