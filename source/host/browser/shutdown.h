// The end of the whole application at once, for the application's close and for a window
// closing without a listener: every window goes, the engine's processes that this process
// started are ended, and the process ends without running the engine's teardown.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace duvo3 {

// Releases the window and tray objects of the application (their native windows and icons).
// Set by the owners of windows and trays; empty until then.
using ShutdownObjectRelease = std::function<void()>;
void SetShutdownObjectRelease(ShutdownObjectRelease release);

// The children of `parent` under `procRoot` (normally "/proc") whose executable is this
// program (`programName`) or one of the engine's helper programs ("WebKit..."). Other
// programs that this process started, and other instances of this program, are not listed.
std::vector<pid_t> EngineChildProcesses(const std::string& procRoot, pid_t parent,
                                        const std::string& programName);

// The children of `parent` under `procRoot` that are ending: their executable no longer
// reads, but they are no zombie yet, or a zombie whose other threads still run. Until they
// have ended, they still hold their files and locks.
std::vector<pid_t> EndingChildProcesses(const std::string& procRoot, pid_t parent);

// Hides and destroys every window, releases the window and tray objects, ends the engine's
// processes, flushes the logs, leaves the shared state (the last process of the application
// unlinks its objects) and ends this process with `exitCode`. Returns only when called again
// while a shutdown is under way (true).
bool ShutdownApplication(int exitCode = 0);

// Ends the application at once (ShutdownApplication with exit code 1) for a browser whose
// shared state cannot be had, saying on stderr and in the host log which object stands in the
// way and whose it is: the calls of its pages would otherwise wait unanswered in silence.
void EndForRefusedSharedState();

// Opens the shared state of a browser made while the application runs (a window, a popup, an
// IE page): true when it is had. When another user's object stands in the way the application
// ends as EndForRefusedSharedState does; any other failure (no room left in /dev/shm, no
// descriptor or memory to be had) is that one browser's: it is logged with `what` (say "a new
// window"), false is returned and the caller refuses that browser alone.
bool OpenSharedStateForNewBrowser(int browserId, const std::string& what);

// From now on SIGINT, SIGTERM and SIGHUP end the application as its close does
// (ShutdownApplication with exit code 0), on the main loop; those the process was started with
// ignored stay ignored. A SIGINT or SIGTERM that comes while the end is under way ends the
// process at once, by that signal. Call once on the main thread, before the engine starts its
// processes.
void EndOnTerminationSignals();

// True once the application is ending: a shutdown has begun or an ending signal has come
// (before the main loop has run the shutdown).
bool ApplicationEnding();

}  // namespace duvo3
