#include "widget_executor.h"

#include <memory>

#include "host/browser/browser_client.h"
#include "host/browser/listeners.h"
#include "widget_messages.h"
#include "widget_protocol.h"

namespace duvo3::testing {

namespace {

// A widget that has grown tells its listener, if it has one, the size it has now.
void Grow(EventSender& events, const MessageSource&, const ObjectMessage& message) {
  const RequestItems in(WidgetRequests(), message);
  events.Send(*message.Address(), kWidgetEventGrown, EventItems({in.Int("size")}));
}

constexpr ExecutorRow<EventSender> kWidgetMessages[] = {
    {kWidgetGrowMessage, ReplyRule::kNoReply, Grow},
};

// The rows run over a sender of the listener table of the browser process's context as it is
// when the message arrives.
class WidgetExecutor : public KindExecutor {
 public:
  std::optional<ReplyRule> Execute(const MessageSource& source, const ObjectMessage& message) override {
    EventSender events(Listeners());
    return TableExecutor<EventSender>(events, WidgetMessageTable()).Execute(source, message);
  }
};

}  // namespace

std::span<const ExecutorRow<EventSender>> WidgetMessageTable() { return kWidgetMessages; }

void RegisterWidgetExecutor() {
  RegisterKindEventSchemas(kWidgetKind, WidgetEventSchemas());
  BrowserClient::SetExecutor(kWidgetKind, std::make_shared<WidgetExecutor>());
}

void RouteToBrowserClient(int browserId, const ObjectMessage& message) {
  static const std::shared_ptr<BrowserClient> client = BrowserClient::Create();
  client->RouteBrowserMessage(MessageSource{browserId, nullptr}, message, true);
}

}  // namespace duvo3::testing
