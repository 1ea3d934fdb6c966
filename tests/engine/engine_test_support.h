// What the engine's tests on real views share: a handler that takes no part in a browser's
// life, and running the main loop until something has happened.
#pragma once

#include <glib.h>

#include <functional>
#include <memory>

#include "engine/browser.h"

namespace duvo3 {

class QuietHandler : public BrowserHandler {
 public:
  void OnAfterCreated(const std::shared_ptr<Browser>&) override {}
  bool DoClose(const std::shared_ptr<Browser>&) override { return false; }
  void OnBeforeClose(const std::shared_ptr<Browser>&) override {}
  void OnProcessMessageReceived(const std::shared_ptr<Browser>&, const ObjectMessage&,
                                bool) override {}
};

// False when `done` is still false after `seconds`.
inline bool RunUntil(const std::function<bool()>& done, int seconds) {
  const gint64 deadline = g_get_monotonic_time() + seconds * G_USEC_PER_SEC;
  while (!done()) {
    if (g_get_monotonic_time() > deadline) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(5000);
  }
  return true;
}

}  // namespace duvo3
