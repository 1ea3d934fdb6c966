/*
 * Keeps one message table per object kind in a process-wide map and routes each host message
 * through it. The message's address picks its kind's table, FindRendererRow picks the row, and the
 * row's body runs under its own guard. For a waiting message, the call semaphore is then released
 * for the browser that WaitingBrowser chooses. SetRendererDispatcher must have filled a kind's
 * table before that kind's messages arrive; until then those messages run no body, and waiting
 * ones are only released.
 */
#include "host/renderer/renderer_router.h"

#include <map>
#include <optional>

#include "host/common/call_semaphore.h"
#include "lib/base/callback_guard.h"

namespace duvo3 {

namespace {

std::map<ObjectKind, RendererMessageTable>& Tables() {
  static std::map<ObjectKind, RendererMessageTable> tables;
  return tables;
}

bool StartsWith(const std::string& text, const std::string& start) {
  return text.size() >= start.size() && text.compare(0, start.size(), start) == 0;
}

// The browser whose caller waits for this message, by the row's rule; null for nobody.
std::optional<int> WaitingBrowser(int browserId, const RendererMessageRow* row,
                                  const ObjectMessage& message) {
  // With no row, the caller is released through the browser the message came through, so it is
  // never left waiting.
  if (row == nullptr) return browserId;
  switch (row->reply) {
    case ReplyRule::kAnsweredLater:
      return std::nullopt;
    case ReplyRule::kAnsweredElsewhere: {
      // Example: a Source row with argument 0 and a message whose first argument is 7 releases
      // browser 7's call, whatever browser carried the message; a string or a missing item there
      // releases nobody.
      const Json::Value& id = message.Argument(row->waitingBrowserArgument);
      if (!id.isInt()) return std::nullopt;
      return id.asInt();
    }
    case ReplyRule::kNoReply:
    case ReplyRule::kAnsweredNow:
      break;
  }
  return browserId;
}

}  // namespace

void SetRendererDispatcher(ObjectKind kind, RendererMessageTable rows) {
  if (rows.empty()) {
    Tables().erase(kind);
  } else {
    Tables()[kind] = std::move(rows);
  }
}

const RendererMessageRow* FindRendererRow(const RendererMessageTable& rows, const std::string& name) {
  for (const RendererMessageRow& row : rows) {
    if (!row.prefix && row.name == name) return &row;
  }
  for (const RendererMessageRow& row : rows) {
    if (row.prefix && StartsWith(name, row.name)) return &row;
  }
  return nullptr;
}

void RouteRendererMessage(int browserId, WebKitWebPage* page, const ObjectMessage& message) {
  GuardCallback("RouteRendererMessage", [&] {
    const RendererMessageRow* row = nullptr;
    if (std::optional<ObjectAddress> address = message.Address()) {
      auto table = Tables().find(address->kind);
      if (table != Tables().end()) row = FindRendererRow(table->second, message.name);
    }
    if (row != nullptr && row->body) {
      // A failing body must not leave its caller blocked until the time-out.
      GuardCallback("RouteRendererMessage body", [&] { row->body(browserId, page, message); });
    }
    if (!message.Waits()) return;
    if (std::optional<int> waiting = WaitingBrowser(browserId, row, message)) {
      ReleaseCallSemaphore(*waiting, message.sequence);
    }
  });
}

}  // namespace duvo3
