// How a waiting call ends, said by each row of a message table on either side, so that the
// routers release a waiting caller by the row and know no message by name.
#pragma once

namespace duvo3 {

enum class ReplyRule {
  // Nobody waits for this message.
  kNoReply,
  // The body files its answer (if any) before it returns; the router then releases the caller.
  kAnsweredNow,
  // The body starts work that answers later (a callback of the engine); that callback files
  // the answer and releases the caller, never the router.
  kAnsweredLater,
  // The body passes the message on to another web process, which answers and releases the
  // caller named in the message.
  kAnsweredElsewhere,
};

}  // namespace duvo3
