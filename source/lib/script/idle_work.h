// Work for the calling thread's main loop once it has nothing more urgent to do.
#pragma once

#include <glib.h>

#include <functional>

namespace duvo3 {

// Runs `work` once from the default main context at `priority` (G_PRIORITY_DEFAULT_IDLE: after
// every event and message that is waiting), inside GuardCallback: an exception is logged as
// `where`'s failure. Never at once, not even when called from the main loop's own thread.
void RunWhenIdle(const char* where, std::function<void()> work, int priority = G_PRIORITY_DEFAULT_IDLE);

}  // namespace duvo3
