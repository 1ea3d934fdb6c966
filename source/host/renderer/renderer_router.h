// How a message from the host reaches the objects of this web process.
//
// Every object kind has at most one table of message rows. A row names a message (or, with
// `prefix`, the start of the names it takes, "Callback_"), says how a waiting caller is
// released (ReplyRule) and has a body. The code that owns a kind's objects sets its table from
// the extension's registration list (RegisterRendererParts, renderer_parts.h):
//
//   SetRendererDispatcher(ObjectKind::kApp, {
//       {kSetHeaderMapMessage, false, ReplyRule::kAnsweredNow, 0, &ApplyHeaders},
//       {kCallbackPrefix, true, ReplyRule::kNoReply, 0, &DeliverEvent}});
//
// A body looks its object up itself (the kind's own look-up: FindWin, FindPage, FindTray) and
// drops a message for an object this process does not hold.
//
// The router runs the row's body and then, for a waiting message, releases the waiting caller
// as the row says: kNoReply and kAnsweredNow release the browser the message came through
// (a body that has an answer files it in the ReplyStore before it returns and must not release
// the call itself); kAnsweredElsewhere releases the browser whose id the row's item holds;
// kAnsweredLater releases nobody. A waiting message of no row (or no table) is still released.
//
// Everything here runs on the web process's main thread.
#pragma once

#include <webkit2/webkit-web-extension.h>

#include <functional>
#include <string>
#include <vector>

#include "lib/messaging/object_kind.h"
#include "lib/messaging/object_message.h"
#include "lib/messaging/reply_rule.h"

namespace duvo3 {

// `browserId` is the browser the message came through (the page's id); `page` is its page in
// this process. A body may throw: the router logs it and still releases a waiting caller.
using RendererMessageBody =
    std::function<void(int browserId, WebKitWebPage* page, const ObjectMessage& message)>;

struct RendererMessageRow {
  std::string name;     // the message's name, or the start of the names (prefix)
  bool prefix = false;
  ReplyRule reply = ReplyRule::kAnsweredNow;
  // kAnsweredElsewhere: which of the operation's own arguments (0 is the first, after the
  // address) holds the id of the browser whose caller waits. A message whose item is no
  // integer releases nobody.
  Json::ArrayIndex waitingBrowserArgument = 0;
  RendererMessageBody body;  // empty: nothing to do in this process
};

using RendererMessageTable = std::vector<RendererMessageRow>;

// Sets the table of a kind, replacing an earlier one; an empty table removes it.
void SetRendererDispatcher(ObjectKind kind, RendererMessageTable rows);

// The row of the table that takes the message: an exact name first, else the first prefix.
const RendererMessageRow* FindRendererRow(const RendererMessageTable& rows, const std::string& name);

// Routes one message from the host: the row of its kind's table, then, for a waiting message,
// the release of the waiting caller by the row's rule. Never throws.
void RouteRendererMessage(int browserId, WebKitWebPage* page, const ObjectMessage& message);

}  // namespace duvo3
