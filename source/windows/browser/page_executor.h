// The browser process's side of the page's messages: every ObjectMessage of kind "page" that a
// page's dpage (or a page object getPage gave) sends is carried out here on the page its items
// [2] (page) and [3] (window) name.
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

// The page's message table. "Continue_" stands for every name with that prefix.
std::span<const ExecutorRow<BrowserPageHost>> PageMessageTable();

// Carries out a "page" message on the page it names, by its row. A page this process does not
// know, or a name outside the table, does nothing (no rule: the router releases a waiting
// sender). Whatever the row throws is caught: a waiting sender is then released here when the
// row leaves the release to someone else, and the row's rule is returned all the same.
class PageExecutor : public KindExecutor {
 public:
  std::optional<ReplyRule> Execute(const MessageSource& source,
                                   const ObjectMessage& message) override;
};

// Takes the window `child` (an X11 window id) in as a child of the page's view. A handle the
// display does not know is ignored; the display's error never ends the process.
void AdoptChildWindow(BrowserPageHost& page, unsigned long child);

// Binds the executor for kind "page" of the browser client.
void InstallPageMessageExecutor();

}  // namespace duvo3
