// The browser process's side of the IE page's messages: every ObjectMessage of kind "iepage"
// is carried out here on the IE page its items [2] (page) and [3] (window) name. The
// messages of its iepage object come from the application's pages; "RaiseEvent" comes from the
// IE page's own document (its window.external) and is taken from that view only.
//
// Used on the main thread only.
#pragma once

#include <optional>
#include <span>

#include "host/browser/kind_executor.h"
#include "lib/messaging/object_message.h"
#include "lib/messaging/reply_rule.h"

namespace duvo3 {

class PageHost;

// The IE page's message table, compared exactly and in order.
std::span<const ExecutorRow<PageHost>> IePageMessageTable();

// Carries out an "iepage" message on the IE page it names, by its row. An IE page this process
// does not know, or a name outside the table, does nothing (no rule: the router releases a
// waiting sender).
class IePageExecutor : public KindExecutor {
 public:
  std::optional<ReplyRule> Execute(const MessageSource& source,
                                   const ObjectMessage& message) override;
};

// Binds the executor for kind "iepage" of the browser client.
void InstallIePageMessageExecutor();

}  // namespace duvo3
