#include "lib/base/process_id.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>

namespace duvo3 {

namespace {

// 0 until known. Relaxed is enough: every thread that reads a remembered id reads this
// process's own, and a fork copies only the thread that forked.
std::atomic<pid_t> rememberedId{0};

void RenewInChild() { rememberedId.store(getpid(), std::memory_order_relaxed); }

}  // namespace

pid_t CurrentProcessId() {
  const pid_t remembered = rememberedId.load(std::memory_order_relaxed);
  if (remembered != 0) return remembered;
  // The handler is in place before an id is remembered: a fork after this point renews it in
  // the child; one before it leaves the child with nothing remembered, so it asks.
  static const bool renewing = pthread_atfork(nullptr, nullptr, &RenewInChild) == 0;
  const pid_t id = getpid();
  if (renewing) rememberedId.store(id, std::memory_order_relaxed);
  return id;
}

}  // namespace duvo3
