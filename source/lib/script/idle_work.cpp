#include "lib/script/idle_work.h"

#include <utility>

#include "lib/base/callback_guard.h"

namespace duvo3 {

namespace {

struct IdleWork {
  const char* where;
  std::function<void()> work;
};

}  // namespace

void RunWhenIdle(const char* where, std::function<void()> work, int priority) {
  // An idle source, not g_main_context_invoke: that would run at once when the caller is the
  // main loop's own thread, inside whatever it is doing.
  g_idle_add_full(
      priority,
      [](gpointer data) -> gboolean {
        auto* idle = static_cast<IdleWork*>(data);
        GuardCallback(idle->where, [idle] { idle->work(); });
        return G_SOURCE_REMOVE;
      },
      new IdleWork{where, std::move(work)}, [](gpointer data) { delete static_cast<IdleWork*>(data); });
}

}  // namespace duvo3
