/*
 * Runs queued file work in order on one detached thread, which the first QueueFileWork call
 * starts. Producers append under the mutex and signal queued. The thread pops an item, marks it
 * running, runs it unlocked, then signals drained when nothing is left, which is what
 * AwaitFileWork waits on.
 */
#include "lib/base/file_work.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "lib/base/callback_guard.h"

namespace duvo3 {

namespace {

struct FileWorkQueue {
  std::mutex mutex;
  std::condition_variable queued;
  std::condition_variable drained;
  std::deque<std::function<void()>> work;
  bool running = false;
  bool started = false;
};

// Never destroyed: the thread may still run while the process's statics go.
FileWorkQueue& Queue() {
  static auto* queue = new FileWorkQueue;
  return *queue;
}

void RunQueue(FileWorkQueue& queue) {
  std::unique_lock<std::mutex> lock(queue.mutex);
  while (true) {
    queue.queued.wait(lock, [&] { return !queue.work.empty(); });
    std::function<void()> next = std::move(queue.work.front());
    queue.work.pop_front();
    queue.running = true;
    lock.unlock();
    GuardCallback("FileWork", next);
    // Destroying the function here frees its captures outside the lock and before the thread
    // reports itself idle.
    next = nullptr;
    lock.lock();
    queue.running = false;
    if (queue.work.empty()) queue.drained.notify_all();
  }
}

}  // namespace

void QueueFileWork(std::function<void()> work) {
  FileWorkQueue& queue = Queue();
  std::lock_guard<std::mutex> lock(queue.mutex);
  queue.work.push_back(std::move(work));
  if (!queue.started) {
    queue.started = true;
    std::thread(RunQueue, std::ref(queue)).detach();
  }
  queue.queued.notify_one();
}

bool AwaitFileWork(std::chrono::milliseconds limit) {
  FileWorkQueue& queue = Queue();
  std::unique_lock<std::mutex> lock(queue.mutex);
  // running covers an item that has been popped but is unfinished, and an idle queue returns true
  // without waiting.
  return queue.drained.wait_for(lock, limit, [&] { return queue.work.empty() && !queue.running; });
}

}  // namespace duvo3
