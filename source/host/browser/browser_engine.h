// The engine steps of the host process: the engine's context, the "duvo-app" scheme, the
// hidden main window with the application browser, the message loop and the engine's end.
#pragma once

namespace duvo3 {

// Runs after a successful start-up, with the application values it filled, and returns the
// process's exit code once the application browser (or the last listed browser) has closed.
int RunBrowserEngine();

}  // namespace duvo3
