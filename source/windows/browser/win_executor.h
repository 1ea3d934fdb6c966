// The browser process's side of the window's messages: every ObjectMessage of kind "win" that
// a page's dwin sends is carried out here on the window its item [2] names.
//
// Used on the main thread only.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>

#include "host/browser/kind_executor.h"
#include "lib/messaging/object_message.h"
#include "lib/messaging/reply_rule.h"

namespace duvo3 {

class BrowserWinHost;

// The window's message table. "Continue_" stands for every name with that prefix.
std::span<const ExecutorRow<BrowserWinHost>> WinMessageTable();

// Carries out a "win" message on the window it names, by its row. A window this process does
// not know, or a name outside the table, does nothing (no rule: the router releases a waiting
// sender). Whatever the row throws is caught: a waiting sender is then released here when the
// row leaves the release to someone else, and the row's rule is returned all the same.
class WinExecutor : public KindExecutor {
 public:
  std::optional<ReplyRule> Execute(const MessageSource& source,
                                   const ObjectMessage& message) override;
};

// What the window messages "CreateIEPage" and "RemoveIEPage" and the window's end do with IE
// pages. The IE pages' library, which builds on this one, sets them; unset, nothing happens.
struct IePageOperations {
  bool (*create)(BrowserWinHost& win, const std::string& name, const std::string& optionsText) = nullptr;
  bool (*remove)(BrowserWinHost& win, const std::string& name) = nullptr;
};
IePageOperations& WinIePageOperations();

// Binds the executor for kind "win" of the browser client.
void InstallWinMessageExecutor();

}  // namespace duvo3
