// The browser process's side of the IE page's messages: every ObjectMessage of kind "iepage"
// is carried out here on the IE page its items [2] (page) and [3] (window) name. The
// messages of its iepage object come from the application's pages; "RaiseEvent" comes from the
// IE page's own document (its window.external) and is taken from that view only. A listener's
// answer "Continue_" + event completes what the IE page's event held (ie_page_events.h):
//   "Continue_OnGetIEDownload"   [4] URL: the download is saved (also without the page's
//                                listener: the application's listener answers it too)
//   "Continue_OnNewWindow2"      [4] URL, [5] an IE page of this window: that page shows the URL
//   "Continue_OnBeforeNavigate2" [4] URL, [5] bool: the navigation goes on
//   "Continue_OnNavigateError"   [4] status code, [5] URL, [6] bool: the failed page is shown
// each of the last three only while the page's listener of its event exists.
//
// Used on the main thread only.
#pragma once

#include <optional>
#include <span>

#include "host/browser/kind_executor.h"
#include "lib/messaging/object_message.h"
#include "lib/messaging/reply_rule.h"

namespace duvo3 {

class BrowserPageHost;

// The IE page's message table, compared exactly and in order; one row takes every "Continue_"
// answer.
std::span<const ExecutorRow<BrowserPageHost>> IePageMessageTable();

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
