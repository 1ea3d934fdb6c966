// Progress of an archive operation, delivered on the thread that started the operation.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace duvo3 {

// A progress function: the current item's path, the total and the completed amount (the
// library's own counts, as doubles). Its failures are ignored.
using ArchiveProgress = std::function<void(const std::string& item, double total, double completed)>;

// The archive library reports progress from its worker threads, but a progress function may
// call into script code, which is only allowed on the thread that called the archiver. So the
// operation runs on a worker thread of its own while the caller's thread waits here and calls
// the progress function with the latest value posted. Values posted faster than the caller can
// deliver them are coalesced to the latest; the last value posted is always delivered before
// Run returns.
class ProgressRelay {
 public:
  explicit ProgressRelay(ArchiveProgress progress) : progress_(std::move(progress)) {}

  bool active() const { return static_cast<bool>(progress_); }

  // Any thread.
  void Post(const std::string& item, std::uint64_t total, std::uint64_t completed);

  // Runs `work`; with a progress function on a worker thread, delivering posted values here
  // until it ends. Exceptions of `work` are thrown on here.
  void Run(const std::function<void()>& work);

 private:
  struct Value {
    std::string item;
    std::uint64_t total = 0;
    std::uint64_t completed = 0;
  };

  void Deliver(const Value& value);

  ArchiveProgress progress_;
  std::mutex mutex_;
  std::condition_variable changed_;
  Value latest_;
  bool pending_ = false;
  bool done_ = false;
};

}  // namespace duvo3
