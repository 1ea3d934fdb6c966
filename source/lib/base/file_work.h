// Work on files that the main loop hands off: a flush of a large file to slow media takes
// seconds, during which no window would answer. One thread runs the work in the order it was
// queued, so two pieces of work on one file (two prints into it) end in that order.
#pragma once

#include <chrono>
#include <functional>

namespace duvo3 {

// Runs `work` on the file-work thread after everything queued before it. What it throws is
// logged (GuardCallback) and the next piece runs.
void QueueFileWork(std::function<void()> work);

// Waits, at most `limit`, until the work queued so far is done; false when some is left. The
// host's end waits, so that a file whose work was queued takes its name before the process
// goes.
bool AwaitFileWork(std::chrono::milliseconds limit);

}  // namespace duvo3
