// How the browser process carries out the messages of one object kind: a table of rows, each
// a message name, how its waiting caller is answered (ReplyRule) and the body that does the
// work on the kind's context object. The router (BrowserClient) finds the kind's executor by
// its ObjectKind and releases a waiting caller by the row, so it knows no message by name.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <json/json.h>

#include "engine/browser.h"
#include "host/common/browser_helpers.h"
#include "lib/messaging/object_message.h"
#include "lib/messaging/reply_rule.h"
#include "lib/messaging/request_schema.h"

namespace duvo3 {

struct MessageSource {
  int browserId = -1;
  std::shared_ptr<Browser> browser;  // null in tests without an engine
};

class KindExecutor {
 public:
  virtual ~KindExecutor() = default;
  // Carries out the message by its row and gives the row's rule; nothing (and nothing done)
  // for a name the kind does not know. Throws what the body throws.
  virtual std::optional<ReplyRule> Execute(const MessageSource& source,
                                           const ObjectMessage& message) = 0;
};

template <typename Context>
struct ExecutorRow {
  using Body = void (*)(Context& context, const MessageSource& source, const ObjectMessage& message);
  const char* name;  // compared exactly
  ReplyRule rule;
  Body body;
};

// The executor of a table over one context object; the table outlives the executor.
template <typename Context>
class TableExecutor : public KindExecutor {
 public:
  TableExecutor(Context& context, std::span<const ExecutorRow<Context>> rows)
      : context_(context), rows_(rows) {}

  std::optional<ReplyRule> Execute(const MessageSource& source,
                                   const ObjectMessage& message) override {
    for (const ExecutorRow<Context>& row : rows_) {
      if (message.name != std::string_view(row.name)) continue;
      if (row.body) row.body(context_, source, message);
      return row.rule;
    }
    return std::nullopt;
  }

 private:
  Context& context_;
  std::span<const ExecutorRow<Context>> rows_;
};

template <typename Context>
std::shared_ptr<KindExecutor> MakeTableExecutor(Context& context,
                                                std::span<const ExecutorRow<Context>> rows) {
  return std::make_shared<TableExecutor<Context>>(context, rows);
}

// Files the answer of a kAnsweredNow row for the waiting caller of `message`: {"data": data}
// under ReplyBaseKey(address, name) and the call's sequence. A null answer files nothing.
void FileAnswer(const MessageSource& source, const ObjectMessage& message, const Json::Value& data);

// The frame an "ExecuteJavaScript" message names, from its items (ScriptRequest): the main
// frame when "mainFrame" is set; else the frame "frameName"; else the frame "frameId"; else
// (both empty) the focused frame.
ScriptFrameChoice FrameChoiceOf(const ObjectMessage& message);
// Runs the script in the chosen frame of the browser (nothing without one).
void RunScriptInFrame(const std::shared_ptr<Browser>& browser, const ScriptFrameChoice& frame,
                      const std::string& script);
// Carries out an "ExecuteJavaScript" message on the browser: the main or focused frame from
// here; a frame by name or identifier is found by the browser's web process, which sees every
// frame of the page whatever its origin, so the message goes there unchanged.
void RunScriptMessage(const std::shared_ptr<Browser>& browser, const ObjectMessage& message);

}  // namespace duvo3
