#include "lib/archive/progress_relay.h"

#include <exception>
#include <thread>

#include "lib/base/callback_guard.h"

namespace duvo3 {

void ProgressRelay::Post(const std::string& item, std::uint64_t total, std::uint64_t completed) {
  if (!progress_) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    latest_ = Value{item, total, completed};
    pending_ = true;
  }
  changed_.notify_one();
}

void ProgressRelay::Deliver(const Value& value) {
  try {
    progress_(value.item, static_cast<double>(value.total), static_cast<double>(value.completed));
  } catch (...) {
    // A failing progress function does not stop the operation.
    LogCallbackFailure("progress", CurrentExceptionText());
  }
}

void ProgressRelay::Run(const std::function<void()>& work) {
  if (!progress_) {
    work();
    return;
  }
  std::exception_ptr failure;
  done_ = false;
  std::thread worker([&] {
    try {
      work();
    } catch (...) {
      failure = std::current_exception();
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    changed_.notify_one();
  });
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return pending_ || done_; });
    if (pending_) {
      Value value = latest_;
      pending_ = false;
      // Never hold the lock while script code runs: the worker must be able to post meanwhile.
      lock.unlock();
      Deliver(value);
      lock.lock();
      continue;
    }
    break;  // done, nothing pending
  }
  lock.unlock();
  worker.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace duvo3
